"""The import page against the real fx2fx, without a display: fixtures written by the field's own
libraries and the suite's generators, converted through the page's answers; the pair compared
with the source, the header words, the list file and the project file; Load after a restart; the
job scripts; Abort; and the refusals."""
import shutil
import stat
import struct
import subprocess
import sys
from pathlib import Path

import numpy as np
import pytest
from PIL import Image

import korvex_pair as kp
import kxgui

sys.path.insert(0, str(Path(__file__).parent))
sys.path.insert(0, str(kxgui.SOURCE / "tests" / "formats"))
import dm_fixtures as dm  # noqa: E402
import mrcfile  # noqa: E402
import tifffile  # noqa: E402
from mrcfam_util import mrc_header  # noqa: E402
import test_spider_files as sp  # noqa: E402
from import_driver import (LIST, OUTPUT, PROJECT, assert_imported, header_words, new_project,  # noqa: E402
                           project_lines, project_value, run)

RNG = np.random.default_rng(28)


def pair(work):
    return kp.read_pair(str(Path(work) / OUTPUT)).stack().astype(np.float64)


def grey(shape=(24, 32), lo=0, hi=255, dtype=np.uint8):
    return RNG.integers(lo, hi, shape, endpoint=True).astype(dtype)


# ---- fixtures: (file names written, the values fx2fx should import, page values) -----------------

def jpeg(work):
    a = grey()
    Image.fromarray(a).save(work / "m1.jpg", quality=95)
    return ["m1.jpg"], np.asarray(Image.open(work / "m1.jpg")).astype(np.float64)[None], {}


def pgm(work):
    a = grey()
    Image.fromarray(a).save(work / "m1.pgm")
    return ["m1.pgm"], a.astype(np.float64)[None], {}


def raw(dtype, offset=0, fmt=None, label="Data Only"):
    def make(work):
        info = np.iinfo(dtype)
        a = RNG.integers(max(info.min, -30000), min(info.max, 60000), (20, 28), endpoint=True).astype(dtype)
        (work / "r.raw").write_bytes(b"\x5a" * offset + a.astype(np.dtype(dtype).newbyteorder("<")).tobytes())
        values = {"length": 20, "width": 28, "type": fmt, "images": 1}
        if offset:
            values["offset"] = offset
        return ["r.raw"], a.astype(np.float64)[None], values
    make.label = label
    return make


def spider_set(work):
    # Two SPIDER stacks of 3 movie frames each: a set with frames.
    stacks, names = [], []
    for k in range(2):
        frames = RNG.normal(0, 100, (3, 16, 12)).astype(np.float32)
        name = "s%d.spi" % k
        sp.write_stack(work / name, frames, "<")
        stacks.append(frames)
        names.append(name)
    return names, np.concatenate(stacks).astype(np.float64), {"movie": 1, "frames": 3}


def dm_file(version, name, capital=False):
    def make(work):
        a = RNG.integers(-2000, 2000, (10, 14)).astype(np.int16)
        fname = name.upper() if capital else name
        (work / fname).write_bytes(dm.micrograph(version, a, 1))
        values = {"dm": {3: 2, 4: 3}[version]} if capital else {}
        return [fname], a.astype(np.float64)[None], values
    make.label = "Digital Micrograph"
    return make


def tia_file(work):
    a = RNG.normal(0, 50, (12, 18)).astype(np.float32)
    (work / "t1.ser").write_bytes(dm.tia([(a, 7)]))
    return ["t1.ser"], a.astype(np.float64)[None], {}


def em_file(work):
    a = RNG.normal(0, 50, (14, 10)).astype(np.float32)
    head = bytearray(512)
    head[0:4] = bytes((6, 0, 1, 5))  # PC, 4-byte reals
    struct.pack_into("<3i", head, 4, a.shape[1], a.shape[0], 1)
    (work / "e1.em").write_bytes(bytes(head) + a.astype("<f4").tobytes())
    return ["e1.em"], a.astype(np.float64)[None], {}


def mrc(dtype, frames=0, name="m.mrc"):
    def make(work):
        n = 2 * frames if frames else 1
        a = RNG.normal(0, 300, (n, 12, 16)).astype(dtype)
        with mrcfile.new(work / name) as m:
            m.set_data(a if frames else a[0])
            if frames:
                m.header.ispg = 0  # an image stack
        values = {"movie": 1, "frames": frames} if frames else {}
        return [name], a.astype(np.float64), values
    return make


def epu_mrc(work):
    nx, ny, nz = 8, 4, 2
    ext = bytearray(131072)
    for i in range(nz):
        v = [0.0] * 32
        v[7], v[11], v[13] = -1.5e-6, 1.1e-10, 300000.0
        ext[128 * i:128 * (i + 1)] = struct.pack("<32f", *v)
    data = (np.arange(nx * ny * nz, dtype="<f4") - 3).reshape(nz, ny, nx)
    head = mrc_header(nx, ny, nz, 2, cell=(0.0, 0.0, 0.0), fei_words=(0, 32, 131072), label=b"Fei Company",
                      map_stamp=False)
    (work / "epu.mrc").write_bytes(head + bytes(ext) + data.tobytes())
    return ["epu.mrc"], data.astype(np.float64), {}


def tiff_grey(work):
    a = RNG.integers(0, 65535, (18, 22), endpoint=True).astype(np.uint16)
    tifffile.imwrite(work / "g.tif", a)
    return ["g.tif"], a.astype(np.float64)[None], {}


def tiff_rgb(work):
    rgb = RNG.integers(0, 255, (10, 12, 3), endpoint=True).astype(np.uint8)
    tifffile.imwrite(work / "c.tif", rgb, photometric="rgb")
    want = 0.114 * rgb[..., 2] + (0.299 * rgb[..., 0] + 0.587 * rgb[..., 1])
    return ["c.tif"], want[None], {"close": 1}


CASES = [
    ("JPEG", jpeg),
    ("PGM", pgm),
    ("Data Only", raw(np.int16, fmt=2)),
    ("Offset", raw(np.int16, offset=1024, fmt=2)),
    ("Raw Image", raw(np.uint8, fmt=1)),
    ("Raw Image", raw(np.int8, fmt=5)),
    ("Raw Image", raw(np.int32, fmt=3)),
    ("Raw Image", raw(np.uint16, fmt=6)),
    ("Spider", spider_set),
    ("Digital Micrograph", dm_file(3, "m.dm3")),
    ("Digital Micrograph", dm_file(4, "m.dm4")),
    ("Digital Micrograph", dm_file(3, "m.dm3", capital=True)),
    ("Digital Micrograph", dm_file(4, "m.dm4", capital=True)),
    ("TIA EMI SER", tia_file),
    ("EM", em_file),
    ("MRC", mrc(np.float32)),
    ("MRC", mrc(np.int16)),
    ("MRC", mrc(np.float32, frames=3)),
    ("CCP4", mrc(np.float32, name="m.map")),
    ("MRC", epu_mrc),
    ("FEI", epu_mrc),
    ("FEI", mrc(np.float32)),
    ("TIFF", tiff_grey),
    ("TIFF", tiff_rgb),
]


def case_id(c):
    return "%s-%s" % (c[0], getattr(c[1], "__name__", ""))


@pytest.mark.parametrize("label, make", CASES, ids=[c[0] + "-" + str(i) for i, c in enumerate(CASES)])
def test_import_through_fx2fx(tmp_path, label, make):
    work = new_project(tmp_path / "work")
    names, want, values = make(work)
    close = values.pop("close", None)
    text = "\n".join(names)
    multiple = 1 if len(names) > 1 else 0
    out = run(work, input_text=text, format=label, multiple=multiple, **values)
    assert_imported(work, out, text)
    got = pair(work)
    h = header_words(work / OUTPUT)
    if want is not None:
        assert got.shape == want.shape
        # fx2fx's standard coordinate conversion turns some formats upside down
        compare = (lambda a, b: np.testing.assert_allclose(a, b, atol=1e-3)) if close else np.testing.assert_array_equal
        try:
            compare(got, want)
        except AssertionError:
            compare(got, want[:, ::-1, :])
        assert h["IFOL"] == want.shape[0] - 1
        assert (h["IXLP"], h["IYLP"]) == want.shape[1:]
    if values.get("movie"):
        assert h["NUMFRAME"] == values["frames"]


# ---- MRC headers that state a pixel size: fx2fx takes it and asks none ---------------------------

def vax_reals(values):
    """VAX F-floating words: four times the IEEE single, its two half words swapped."""
    b = np.asarray(values, "<f4").astype("<f4") * np.float32(4)
    return b.view("<u2").reshape(-1, 2)[:, ::-1].tobytes()


def sized_mrc(name="s.mrc", order="<", cell=(25.6, 19.2), sampling=(16, 12), axes=(1, 2, 3), map_stamp=True):
    """A float32 stack of 3 images of 16 x 12 whose header cell and sampling give the pixel size
    (order "<", ">" or "vax")."""
    def make(work):
        a = RNG.normal(0, 30, (3, 12, 16)).astype(np.float32)
        stamp = {">": (0x11, 0x11, 0, 0), "<": (0x44, 0x44, 0, 0), "vax": (0x44, 0x22, 0, 0)}[order]
        words = ">" if order == ">" else "<"
        head = bytearray(mrc_header(16, 12, 3, 2, order=words, cell=(cell[0], cell[1], 3.0), map_stamp=map_stamp,
                                    stamp=stamp if map_stamp else (64, 64, 0, 0)))
        struct.pack_into(words + "2i", head, 28, *sampling)
        struct.pack_into(words + "3i", head, 64, *axes)
        if order == "vax":
            head[40:64] = vax_reals([cell[0], cell[1], 3.0, 90.0, 90.0, 90.0])
            data = vax_reals(a.ravel())
        else:
            data = a.astype(words + "f4").tobytes()
        (work / name).write_bytes(bytes(head) + data)
        return name
    return make


def mrcfile_stack(work):
    with mrcfile.new(work / "v.mrc") as m:
        m.set_data(RNG.normal(0, 30, (4, 12, 16)).astype(np.float32))
        m.header.ispg = 0
        m.voxel_size = 1.6
    return "v.mrc"


@pytest.mark.parametrize("label, make, values, pixel", [
    ("MRC", mrcfile_stack, {"movie": 1, "frames": 2}, 1.6),
    ("MRC", sized_mrc(), {}, 1.6),
    ("MRC", sized_mrc(order=">"), {}, 1.6),
    ("MRC", sized_mrc(order="vax"), {}, 1.6),
    ("MRC", sized_mrc(sampling=(0, 0)), {}, 1.6),         # the cell over the image's size
    ("MRC", sized_mrc(map_stamp=False), {}, 1.6),          # the old layout
    ("MRC", sized_mrc(axes=(2, 1, 3), cell=(19.2, 25.6), sampling=(12, 16)), {}, 1.6),
    ("FEI", sized_mrc(), {}, 1.6),                          # FEI answered as MRC 2000/2014
    ("MRC", sized_mrc(cell=(25.6, 24.0)), {}, 0.0),         # two sizes: fx2fx asks, "0" answers
    ("MRC", sized_mrc(cell=(0.0, 0.0)), {}, 0.0),
], ids=["mrcfile", "little", "big", "vax", "no-sampling", "old", "axes", "fei", "anisotropic", "no-cell"])
def test_mrc_pixel_size_from_the_header(tmp_path, label, make, values, pixel):
    work = new_project(tmp_path / "work")
    name = make(work)
    out = run(work, input_text=name, format=label, **values)
    assert_imported(work, out, name)
    assert ("0" in out.answers) == (pixel == 0.0), out.answers
    sizes = {h["PIXSIZE"] for h in kp.read_pair(str(work / OUTPUT)).headers}
    assert sizes == {np.float32(pixel)}


@pytest.mark.parametrize("cells, pixel", [
    (((25.6, 19.2), (25.6, 19.2)), 1.6),       # the size both headers state
    (((25.6, 19.2), (32.0, 24.0)), 0.0),       # two sizes: none rather than one for both
], ids=["same", "different"])
def test_a_set_of_sized_mrc_files_keeps_their_pixel_size(tmp_path, cells, pixel):
    # fx2fx asks a set the pixel size and writes the answer into every record: the page answers
    # the size the files' headers state
    work = new_project(tmp_path / "work")
    names = [sized_mrc(name, cell=cell)(work) for name, cell in zip(("a.mrc", "b.mrc"), cells)]
    text = "\n".join(names)
    out = run(work, input_text=text, format="MRC", multiple=1)
    assert_imported(work, out, text)
    assert ("%g" % pixel) in out.answers, out.answers
    sizes = [h["PIXSIZE"] for h in kp.read_pair(str(work / OUTPUT)).headers]
    assert sizes == [np.float32(pixel)] * 6


@pytest.mark.parametrize("label, make, message", [
    ("MRC", lambda w: (w / "i.mrc").write_bytes(b"IMOD" + bytes(2000) + b"IEOF") and "i.mrc",
     "\nUnsupported MRC FILE FORMAT.\n\n"),
    ("TIFF", lambda w: Image.new("P", (8, 6)).save(w / "pal.tif") or "pal.tif",
     "**ERROR: Neither grey scale nor colour TIFF image)."),
])
def test_files_the_classifiers_refuse(tmp_path, label, make, message):
    work = new_project(tmp_path / "work")
    name = make(work)
    out = run(work, input_text=name, format=label)
    assert not out.ok and out.answers == []
    assert out.alerts == ["\n* * * * * ERROR * * * * *\n\nInput file: %s\n\nFile format: %s\n\nError message: %s\n\n"
                          % (name, label, message)]
    assert not (work / LIST).exists()


def test_a_truncated_mrc_file_fails_in_fx2fx(tmp_path):
    work = new_project(tmp_path / "work")
    mrc(np.float32)(work)
    data = (work / "m.mrc").read_bytes()
    (work / "m.mrc").write_bytes(data[:-100])
    out = run(work, input_text="m.mrc", format="MRC")
    assert not out.ok
    assert out.alerts and out.alerts[-1].startswith("An KORVEX error has occurred."), out
    assert out.label == "Import Micrograph(s)"
    assert not any(l.startswith("PAGE_") for l in project_lines(work))


# ---- Load after a restart, job scripts, Abort -------------------------------------------------

def jpeg_import(work, root=kxgui.ROOT):
    names, want, _ = jpeg(work)
    out = run(work, root=root, input_text=names[0], format="JPEG")
    assert_imported(work, out, names[0])
    return want


def test_load_after_a_restart_shows_the_pair_without_fx2fx(tmp_path):
    root = kxgui.TestRoot(tmp_path / "root")
    starts = root.wrap("fx2fx/fx2fx.e")
    work = new_project(tmp_path / "work")
    want = jpeg_import(work, root.path)
    assert len(starts()) == 1
    before = (work / PROJECT).read_bytes()
    out = run(work, "load", root=root.path)
    assert out.ok and "SHOW: " + OUTPUT in out.lines, out
    assert out.answers == [], "nothing is typed on a load"
    assert len(starts()) == 1
    assert (work / PROJECT).read_bytes() == before
    np.testing.assert_array_equal(pair(work), want)


@pytest.mark.parametrize("what, change, failed_at", [
    ("no frames entry", lambda w: drop_key(w, "PAGE_01_010_movieFramesSpinner"), 10),
    ("formatted without format string", lambda w: set_key(w, "PAGE_01_002_fileFormat", "Formatted"), 18),
    ("no list file", lambda w: (w / LIST).unlink(), 1),
    ("no menu entry", lambda w: set_key(w, "PAGE_01_002_fileFormat", "Polaroid"), None),
])
def test_load_failures(tmp_path, what, change, failed_at):
    work = new_project(tmp_path / "work")
    jpeg_import(work)
    change(work)
    out = run(work, "load")
    assert not out.ok, out
    if failed_at is not None:
        assert "LOAD FAILED AT: %d" % failed_at in out.lines, out


def drop_key(work, key):
    p = work / PROJECT
    p.write_text("".join(l + "\n" for l in project_lines(work) if l.split(":")[0] != key))


def set_key(work, key, value):
    drop_key(work, key)
    with open(work / PROJECT, "a") as f:
        f.write("%s: %s\n" % (key, value))


@pytest.mark.parametrize("shell", ["dash", "bash"])
def test_script_mode_records_the_answers_and_the_script_converts(tmp_path, shell):
    if not shutil.which(shell):
        pytest.skip("no " + shell)
    work = new_project(tmp_path / "work")
    names, want, _ = jpeg(work)
    out = run(work, input_text=names[0], format="JPEG", mode="script")
    assert out.ok, out
    scripts = sorted(work.glob("acc_*.b"))
    assert len(scripts) == 1, list(work.iterdir())
    text = scripts[0].read_text()
    # the here-document of fx2fx holds exactly the page's answers
    body = text.split("<<'")[1]
    marker = body.split("'")[0]
    doc = body.split("\n", 1)[1].split("\n" + marker + "\n")[0].splitlines()
    assert doc == out.answers[:-1], text  # fx2fx records the answers its questions took
    assert not (work / (OUTPUT + ".hed")).exists(), "nothing converted before the script runs"
    assert project_value(work, "PAGE_01_037_runButtonName") == "importMicrograph"
    r = subprocess.run([shell, str(scripts[0])], cwd=work, capture_output=True, text=True, timeout=120,
                       env={"PATH": "/usr/bin:/bin", "KORVEX_ROOT": str(kxgui.ROOT), "HOME": str(tmp_path)})
    assert r.returncode == 0, r.stdout + r.stderr
    assert project_value(work, "0020_MICROGRAPH_IMPORT") == OUTPUT
    assert project_value(work, "0010_MICROGRAPH_FILE_OF_FILENAMES") == LIST
    np.testing.assert_array_equal(pair(work), want)
    out = run(work, "load")
    assert out.ok and "SHOW: " + OUTPUT in out.lines, out


def test_spawn_mode_runs_the_job_in_the_background_and_load_shows_it(tmp_path):
    work = new_project(tmp_path / "work")
    names, want, _ = jpeg(work)
    out = run(work, input_text=names[0], format="JPEG", mode="spawn")
    assert out.ok, out
    # the job's end: its status, then the script removes itself
    kxgui.poll(lambda: project_value(work, "PAGE_01_777_jobStatus") == "completed" and not list(work.glob("acc_*.b")),
               60, "the spawned job's end")
    assert project_value(work, "0020_MICROGRAPH_IMPORT") == OUTPUT
    np.testing.assert_array_equal(pair(work), want)
    out = run(work, "load")
    assert out.ok and "SHOW: " + OUTPUT in out.lines, out


def test_abort_stops_fx2fx_and_stores_nothing(tmp_path):
    work = new_project(tmp_path / "work")
    jpeg_import(work)  # an earlier good import
    root = kxgui.TestRoot(tmp_path / "root")
    root.add_standin("fx2fx/fx2fx.e")
    # the stand-in takes the page's ten answers (the closing "*" stays unread) and is held
    kxgui.standin_control(work, "fx2fx", "QUESTIONS: 10", "WAIT: 30")
    out = run(work, root=root.path, input_text="m1.jpg", format="JPEG", abort_on="QUESTION_10: ", timeout=60)
    assert not out.ok
    assert out.label == "Import Micrograph(s)"
    assert "PRESS: Abort" in out.lines
    assert project_value(work, "PAGE_01_037_runButtonName") is None
    runs = kxgui.transcript(work, "fx2fx")
    assert len(runs) == 1 and runs[0].end is None, runs  # ended by the signal, not by itself
    assert [a for _, a in runs[0].answers] == out.answers[:-1]
    # the abort line says it; no alert calls the abort an error
    assert not any(a.startswith("An KORVEX error has occurred.") for a in out.alerts), out
    assert run(work, "load").ok is False


# ---- refusals ----------------------------------------------------------------------------------

def test_refusals_by_pop_up_leave_the_last_list_file(tmp_path):
    work = new_project(tmp_path / "work")
    jpeg_import(work)
    last = (work / LIST).read_bytes()
    keys = (work / PROJECT).read_bytes()
    (work / "s1.PIF").write_bytes(b"x" * 2048)
    (work / "a.dm3").write_bytes(b"x")
    (work / "b.dm4").write_bytes(b"x")
    cases = [
        (dict(input_text="m1.jpg\n\nm1.jpg", format="JPEG", multiple=1),
         "\nBlank input file names are not allowed.\n\n"),
        (dict(input_text="m1.jpg\nm2.jpg", format="JPEG", multiple=1), "\nInput file does not exist:\nm2.jpg\n\n"),
        (dict(input_text="s1.PIF", format="PIF"), "\nThe input file must end in \".pif\":\ns1.PIF\n\n"),
        (dict(input_text="m1.jpg", format="Formatted", fmt="$x"), None),
    ]
    for values, popup in cases:
        out = run(work, **values)
        assert not out.ok and out.answers == [], out
        assert len(out.popups) == 1, out
        if popup:
            assert out.popups[0] == popup
        else:
            assert out.popups[0].startswith("\nThe value\n\n   $x\n"), out.popups
        assert (work / LIST).read_bytes() == last
        assert (work / PROJECT).read_bytes() == keys
    out = run(work, input_text="a.dm3\nb.dm4", format="Digital Micrograph", multiple=1)
    assert out.alerts == ["**ERROR: Different Digital Micrograph formats detected"] and not out.ok
    assert (work / LIST).read_bytes() == last


def test_unwritable_project_file_fails_in_fx2fx_and_stores_nothing(tmp_path):
    import os
    work = new_project(tmp_path / "work")
    names, _, _ = jpeg(work)
    if os.geteuid() == 0:
        # root writes every file: a directory of the project file's name cannot be rewritten
        (work / PROJECT).unlink()
        (work / PROJECT).mkdir()
    else:
        (work / PROJECT).chmod(0o444)
    out = run(work, input_text=names[0], format="JPEG")
    assert not out.ok
    assert out.alerts and out.alerts[-1].startswith("An KORVEX error has occurred."), out
    assert "**ERROR: Cannot update project file" in out.stdout or out.alerts, out
    assert out.label == "Import Micrograph(s)"
    if (work / PROJECT).is_dir():
        assert list((work / PROJECT).iterdir()) == []
    else:
        assert project_lines(work) == ["0000_SINGLE_PARTICLES_ANALYIS:"]


def test_missing_defaults_file_ends_with_status_1(tmp_path):
    root = kxgui.TestRoot(tmp_path / "root")
    root.remove("zuno/fx2fx.auto")
    work = new_project(tmp_path / "work")
    import os
    r = subprocess.run([str(kxgui.DRIVERS / "kx_importdrv"), "run", PROJECT, "p"], cwd=work, capture_output=True,
                       text=True, env=dict(os.environ, KORVEX_ROOT=str(root.path)), timeout=60)
    assert r.returncode == 1
    assert "ALERT: **ERROR: ZUNO parameter file not found: %s/zuno/fx2fx.auto\\n" % root.path in r.stdout
