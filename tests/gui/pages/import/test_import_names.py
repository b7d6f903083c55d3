"""File names as the outside world makes them, through the import page, the real runner and the real
fx2fx: names in any script are imported byte for byte, and no name, planted history or planted
answer text ever runs a command or recalls an earlier answer (fx2fx reads the typed answers as
plain lines)."""
import os

import mrcfile
import numpy as np
import pytest

import korvex_pair as kp
from import_driver import OUTPUT, new_project, run

RNG = np.random.default_rng(75)


def write_mrc(path):
    a = RNG.normal(0, 300, (12, 16)).astype(np.float32)
    with mrcfile.new(str(path)) as m:
        m.set_data(a)
    return a.astype(np.float64)


@pytest.mark.parametrize("name", ["café.mrc", "in–a.mrc", "μικρογραφία.mrc", "a’’b.mrc", "x ¼ y.mrc",
                                  "emoji 🔬.mrc"])
def test_names_in_any_script_are_imported(tmp_path, name):
    work = new_project(tmp_path / "work")
    want = write_mrc(work / name)
    out = run(work, input_text=name, format="MRC")
    assert out.ok, out
    assert "**ERROR" not in out.stdout, out
    got = kp.read_pair(str(work / OUTPUT)).stack().astype(np.float64)
    assert got.shape == (1,) + want.shape
    try:
        np.testing.assert_array_equal(got[0], want)
    except AssertionError:
        np.testing.assert_array_equal(got[0], want[::-1, :])


# Names that the line editor's Meta keys (bytes 0x80 to 0xff) once turned into a shell escape or
# a history recall: each would make the file "pwned" in the working directory.
HOSTILE = [
    b"touch pwned\xe2\xe2!.mrc",
    b"x\xff!touch pwned.mrc",
    b"\xe2!touch pwned.mrc",
    "touch pwned’’!.mrc".encode(),
    "X’’!touch pwned #.mrc".encode(),
    "¼ x.mrc".encode(),                 # Meta-< : the oldest history line
    "\U0001f52c x.mrc".encode(),        # 0xf0 is Meta-p: the previous history line
    b"?touch*\x96\xaa.mrc",             # vi mode, then file-name expansion
]


@pytest.mark.parametrize("name", HOSTILE, ids=range(len(HOSTILE)))
def test_hostile_names_run_nothing_and_recall_nothing(tmp_path, name):
    work = new_project(tmp_path / "work")
    # A planted history whose recall would run a command, and a file whose expanded name would.
    (work / ".korvex_history").write_text("# 1 0\n!touch pwned #\n# 2 0\n!touch pwned #\n")
    history = (work / ".korvex_history").read_bytes()
    (work / "!touch${IFS}pwned").write_bytes(b"")
    want = write_mrc(work / os.fsdecode(name))
    out = run(work, input_text=name, format="MRC")
    assert not (work / "pwned").exists(), out
    assert (work / ".korvex_history").read_bytes() == history
    if name.startswith(b"?"):
        return  # a leading "?" asks the dialogue for help: the name is not taken, and nothing ran
    # The name reaches fx2fx as it stands: the file is imported.
    assert out.ok, out
    got = kp.read_pair(str(work / OUTPUT)).stack().astype(np.float64)
    assert got.shape == (1,) + want.shape


def test_a_prefix_with_meta_bytes_is_typed_as_it_stands(tmp_path):
    # The prefix is typed in the head of every work-flow program: "¼" (0xbc, Meta-<) once recalled
    # the oldest history line.
    work = new_project(tmp_path / "work")
    (work / ".korvex_history").write_text("# 1 0\n!touch pwned #\n")
    write_mrc(work / "m.mrc")
    out = run(work, input_text="m.mrc", format="MRC", prefix="p¼")
    assert out.ok, out
    assert not (work / "pwned").exists()
    assert (work / "p¼_mic.hed").exists() and (work / "p¼_mic.img").exists()
