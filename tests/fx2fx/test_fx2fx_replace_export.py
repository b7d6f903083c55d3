"""An export file that is already there is replaced only by a complete export: a run that fails
midway (a later image of the import damaged, or the file-size limit reached) leaves the old file as it
was and no temporary behind; a run that succeeds gives the new file."""
import os
import resource
import signal
import subprocess
import time

import mrcfile
import numpy as np
import pytest
import tifffile

import korvex_pair as kp
import kxtest
from fx2fx_run import FX2FX, KORVEX_STACK, TAG, fx2fx, logs

STACK = np.arange(3 * 4 * 5, dtype=np.float32).reshape(3, 4, 5) - 7.5

# (export, the answers that choose it, the files it writes)
EXPORTS = [
    ("pair", {"OUT2D_MULT_NO_EXTENSION": "out"}, ("out.hed", "out.img")),
    ("mrc", {"FORMAT_OUT": "MRC", "OUT2D_MULT_WITH_EXTENSION": "out.mrc"}, ("out.mrc",)),
    ("tiff", {"FORMAT_OUT": "TIFF", "TIFF_FORMAT_OUT": "GREY_SCALE_IMAGE",
              "SET_EXP_2D_MULT_FORMAT_2D_MULT": "STACKED_IMAGE_FILE", "OUT2D_MULT_WITH_EXTENSION": "out.tif"},
     ("out.tif",)),
    ("text", {"FORMAT_OUT": "FORMATTED", "FORMAT_STRING_OUT": "FREE", "OUT2D_MULT_WITH_EXTENSION": "out.txt"},
     ("out.txt",)),
]
IDS = [e[0] for e in EXPORTS]


def read_back(tmp_path, kind):
    """The images of the export as the field's own readers see them."""
    if kind == "pair":
        return kp.read_pair(tmp_path / "out").stack()
    if kind == "mrc":
        with mrcfile.open(tmp_path / "out.mrc", permissive=True) as m:
            return np.array(m.data)
    if kind == "tiff":
        with tifffile.TiffFile(tmp_path / "out.tif") as t:
            return np.stack([p.asarray() for p in t.pages])
    return np.loadtxt(tmp_path / "out.txt").reshape(STACK.shape)


def prepare(tmp_path, files, damaged=False):
    """The import stack (its last image cut short when damaged) and old files under the export's names."""
    kp.write_pair(tmp_path / "in", STACK)
    if damaged:
        data = (tmp_path / "in.img").read_bytes()
        (tmp_path / "in.img").write_bytes(data[:-8])
    old = {}
    for k, name in enumerate(files):
        old[name] = ("old file %d of the user\n" % k).encode() * 3
        (tmp_path / name).write_bytes(old[name])
        os.chmod(tmp_path / name, 0o640)
    return old


def leftovers(tmp_path):
    return sorted(p.name for p in tmp_path.iterdir() if "fx2fx-tmp" in p.name)


def assert_untouched(tmp_path, old):
    for name, data in old.items():
        assert (tmp_path / name).read_bytes() == data, name
    assert leftovers(tmp_path) == []


@pytest.mark.parametrize("kind, answers, files", EXPORTS, ids=IDS)
def test_a_run_that_fails_midway_keeps_the_old_export_file(tmp_path, kind, answers, files):
    old = prepare(tmp_path, files, damaged=True)
    r = fx2fx(tmp_path, {**KORVEX_STACK, **answers})
    assert r.status == 1, r.stdout[-2000:]
    assert " **ERROR: Cannot read input image loc # 3\n" in r.stdout
    assert_untouched(tmp_path, old)
    # the history log still tells what was done
    assert len(logs(tmp_path)) == 1


@pytest.mark.parametrize("kind, answers, files", EXPORTS, ids=IDS)
def test_a_successful_run_replaces_the_old_export_file(tmp_path, kind, answers, files):
    prepare(tmp_path, files)
    r = fx2fx(tmp_path, {**KORVEX_STACK, **answers})
    assert r.status == 0, r.stdout[-2000:] + r.stderr
    assert read_back(tmp_path, kind).size == STACK.size
    assert leftovers(tmp_path) == []
    # the replaced files keep their access rights; the print-out names them as always
    for name in files:
        assert os.stat(tmp_path / name).st_mode & 0o777 == 0o640, name
    assert "Converted images: " + ("out" if kind == "pair" else files[0]) in r.stdout
    # a new export is the very same file
    fresh = tmp_path / "fresh"
    fresh.mkdir()
    kp.write_pair(fresh / "in", STACK)
    assert fx2fx(fresh, {**KORVEX_STACK, **answers}).status == 0
    np.testing.assert_array_equal(read_back(fresh, kind), read_back(tmp_path, kind))


def _file_size_limit(limit):
    def apply():
        # blocked rather than ignored: the program's own terminal handlers take over ignored signals;
        # a write beyond the limit then fails with EFBIG
        signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGXFSZ])
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return apply


@pytest.mark.parametrize("kind, answers, files", EXPORTS, ids=IDS)
def test_a_run_stopped_by_the_file_size_limit_keeps_the_old_export_file(tmp_path, kind, answers, files):
    big = np.random.default_rng(5).normal(size=(2, 64, 64)).astype(np.float32)
    kp.write_pair(tmp_path / "in", big)
    old = {}
    for name in files:
        old[name] = b"old\n" * 4
        (tmp_path / name).write_bytes(old[name])
    text = "".join("%s: %s\n" % (k, v) for k, v in {**KORVEX_STACK, **answers}.items() if v is not None)
    (tmp_path / "answers.txt").write_text(text)
    # room for the history log and one image, not for the whole export
    p = subprocess.run([str(FX2FX), "ZUNO_INP", "answers.txt"], cwd=str(tmp_path), stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60,
                       env=kxtest.base_env({"KORVEX_PID": TAG}, unset=("KORVEX_BATCH",)),
                       preexec_fn=_file_size_limit(10000))
    out = p.stdout.decode("latin-1")
    assert p.returncode == 1, out[-2000:]
    assert "**ERROR" in out
    assert_untouched(tmp_path, old)


def test_a_replaced_export_behind_a_link_keeps_the_link(tmp_path):
    prepare(tmp_path, ())
    (tmp_path / "real.mrc").write_bytes(b"old")
    os.symlink("real.mrc", tmp_path / "out.mrc")
    assert fx2fx(tmp_path, {**KORVEX_STACK, **EXPORTS[1][1]}).status == 0
    assert os.readlink(tmp_path / "out.mrc") == "real.mrc"
    assert read_back(tmp_path, "mrc").size == STACK.size
    assert leftovers(tmp_path) == []


def test_a_pair_of_which_only_the_data_file_exists_keeps_it_on_failure(tmp_path):
    old = prepare(tmp_path, ("out.img",), damaged=True)
    r = fx2fx(tmp_path, KORVEX_STACK)
    assert r.status == 1
    assert_untouched(tmp_path, old)
    assert not (tmp_path / "out.hed").exists()


def test_a_history_log_of_another_run_is_neither_overwritten_nor_deleted(tmp_path):
    prepare(tmp_path, ())
    # another run's logs for every second this run may start in
    now = time.time()
    others = {}
    for dt in range(-1, 6):
        for stamp in (time.gmtime(now + dt), time.localtime(now + dt)):
            name = time.strftime("fx2fx_%Y%m%d_%H%M%S.log", stamp)
            others[name] = b"another run's record\n"
            (tmp_path / name).write_bytes(others[name])
    r = fx2fx(tmp_path, KORVEX_STACK)
    assert r.status == 0, r.stdout[-2000:]
    assert_untouched(tmp_path, others)
    assert logs(tmp_path) == sorted(others)


def test_a_numbered_set_replaces_the_files_it_completed_and_keeps_the_rest(tmp_path):
    names = ("out_1.mrcs", "out_2.mrcs", "out_3.mrcs")
    old = prepare(tmp_path, names, damaged=True)
    r = fx2fx(tmp_path, {**KORVEX_STACK, "FORMAT_OUT": "MRC", "SET_EXP_2D_MULT_FORMAT_2D_MULT": "SET_OF_MANY_IMAGE_FILES",
                         "OUT2D_MULT_ROOTNAME": "out_"})
    assert r.status == 1
    # the two files written before the damaged image are new and whole; the third is the old one
    for k, name in enumerate(names[:2]):
        with mrcfile.open(tmp_path / name) as m:
            assert m.data.size == STACK[k].size
    assert_untouched(tmp_path, {names[2]: old[names[2]]})
