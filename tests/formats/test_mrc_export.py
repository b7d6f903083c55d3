"""MRC and CCP4 files written by the export header writer and the closing statistics pass, checked
with mrcfile's validator and reader and word by word; MRC files read and written again keep their
carried header values."""
import io
import struct
import sys
from pathlib import Path

import mrcfile
import numpy as np
import pytest

sys.path.insert(0, str(Path(__file__).parent))
import mrcfam_util as mu  # noqa: E402


def validate(path):
    report = io.StringIO()
    ok = mrcfile.validate(str(path), print_file=report)
    assert ok, report.getvalue()


def words(path, fmt, offset):
    with open(path, "rb") as fh:
        fh.seek(offset)
        return struct.unpack(fmt, fh.read(struct.calcsize(fmt)))


# (kind, IXLP, IYLP, IZLP, I4LP, IFOL, expected NZ, MZ, ISPG)
SHAPES = [("image", 6, 10, 1, 1, 0, 1, 1, 0), ("stack", 6, 10, 1, 10, 9, 10, 1, 0),
          ("volume", 6, 10, 4, 1, 3, 4, 4, 1), ("volstack", 6, 10, 2, 3, 5, 6, 2, 401)]
TYPES = {"PACK": (0, np.int8), "INTG": (1, np.int16), "REAL": (2, np.float32)}


def values_for(etype, n, seed=5):
    rng = np.random.default_rng(seed)
    if etype == "REAL":
        return (rng.standard_normal(n) * 50).astype(np.float32).astype("f8")
    lo, hi = (-128, 127) if etype == "PACK" else (-32768, 32767)
    v = rng.integers(lo, hi, n, endpoint=True).astype("f8")
    v[0], v[-1] = lo, hi
    return v



@pytest.mark.parametrize("etype", list(TYPES))
def test_statistics_gathered_while_writing_are_those_read_back(tmp_path, etype):
    """Statistics handed over with the values as they are written, in uneven portions, are those
    of the file's data bit for bit (values rounded or cut to the file's type); a write out of order
    makes the closing step read the file back."""
    rng = np.random.default_rng(9)
    values = rng.standard_normal(6 * 10 * 7) * (1e3 if etype == "REAL" else 40.0) + (1e4 if etype == "REAL" else 0.0)
    words = {}
    for how, keys in (("read", {}), ("gathered", {"gather": 37}), ("rewritten", {"gather": 37, "rewrite": 1})):
        path = tmp_path / (how + ".mrc")
        r = mu.write(tmp_path, "MRC", path, etype, values, IXLP=6, IYLP=10, IZLP=1, I4LP=7, IFOL=6, **keys)
        assert "header ierr=0" in r.stdout and "footer ierr=0" in r.stdout, r.stdout
        raw = path.read_bytes()
        words[how] = raw[76:88] + raw[216:220]
        with mrcfile.open(str(path)) as m:
            whole = m.data.astype("f8")
            h = m.header
            assert [float(h.dmin), float(h.dmax), float(h.dmean), float(h.rms)] == pytest.approx(
                [whole.min(), whole.max(), whole.mean(), whole.std()], rel=1e-6, abs=1e-6), how
    assert words["gathered"] == words["read"]
    assert words["rewritten"] != words["read"]

@pytest.mark.parametrize("etype", list(TYPES))
@pytest.mark.parametrize("shape", SHAPES, ids=[s[0] for s in SHAPES])
def test_written_files_validate_and_read_back(tmp_path, shape, etype):
    kind, ixlp, iylp, izlp, i4lp, ifol, nz, mz, ispg = shape
    n = ixlp * iylp * (ifol + 1)
    values = values_for(etype, n)
    first = values[:ixlp * iylp]  # statistics of the first object only, as the conversion has them
    path = tmp_path / "out.mrc"
    r = mu.write(tmp_path, "MRC", path, etype, values, IXLP=ixlp, IYLP=iylp, IZLP=izlp, I4LP=i4lp, IFOL=ifol,
                 PIXSIZE=1.5, DENSMIN=first.min(), DENSMAX=first.max(), AVDENS=first.mean(), SIGMA=first.std(),
                 text="a test header")
    assert "header ierr=0" in r.stdout and "footer ierr=0" in r.stdout, r.stdout
    validate(path)
    mode, dtype = TYPES[etype]
    with mrcfile.open(str(path)) as m:
        h = m.header
        assert (int(h.nx), int(h.ny), int(h.nz), int(h.mode)) == (iylp, ixlp, nz, mode)
        assert (int(h.mx), int(h.my), int(h.mz), int(h.ispg)) == (iylp, ixlp, mz, ispg)
        assert m.data.dtype == dtype
        np.testing.assert_array_equal(m.data.astype("f8").ravel(), values)
        assert (float(h.cella.x), float(h.cella.y), float(h.cella.z)) == pytest.approx((15.0, 9.0, 1.5 * izlp))
        assert (float(h.cellb.alpha), float(h.cellb.beta), float(h.cellb.gamma)) == (90.0, 90.0, 90.0)
        assert (int(h.mapc), int(h.mapr), int(h.maps)) == (1, 2, 3)
        # the whole file's statistics, not the first object's
        assert float(h.dmin) == values.min() and float(h.dmax) == values.max()
        assert float(h.dmean) == pytest.approx(values.mean(), rel=1e-5, abs=1e-4)
        assert float(h.rms) == pytest.approx(values.std(), rel=1e-5)
        assert int(h.nlabl) == 1 and h.label[0].strip() == b"a test header"
    assert words(path, "<4s", 104) == (b"MRCO",)
    assert words(path, "<i", 108) == (20140,)
    assert words(path, "<4s4B", 208) == (b"MAP ", 0x44, 0x41, 0, 0)
    assert words(path, "<ii", 92) == (0, 0)
    assert path.stat().st_size == 1024 + n * np.dtype(dtype).itemsize


def test_ccp4_name_writes_its_extended_header_type(tmp_path):
    path = tmp_path / "out.map"
    r = mu.write(tmp_path, "CCP4", path, "REAL", values_for("REAL", 60), IXLP=6, IYLP=5, IZLP=2, IFOL=1)
    assert "footer ierr=0" in r.stdout
    assert words(path, "<4s", 104) == (b"CCP4",)
    validate(path)


def test_carried_values_keep_their_own_words(tmp_path):
    path = tmp_path / "out.mrc"
    carried = dict(i287=1, i288=7, i289=8, i290=9, r294=40.0, r295=50.0, r296=60.0,
                   r297=120.0, r298=80.0, r299=70.0, i300=2, i301=1, i302=3,
                   r307=1.5, r308=2.5, r309=3.5, r310=9.0)
    mu.write(tmp_path, "MRC_2000", path, "REAL", values_for("REAL", 60), IXLP=6, IYLP=5, IZLP=2, IFOL=1,
             **carried)
    assert words(path, "<iii", 16) == (8, 7, 9)  # NXSTART from word 289, NYSTART from 288
    assert words(path, "<fff", 40) == (50.0, 40.0, 60.0)
    # alpha from word 298 and beta from word 297: the reader exchanged them, the writer undoes it
    assert words(path, "<fff", 52) == (80.0, 120.0, 70.0)
    # the data are written in the standard order whatever the carried axis order says
    assert words(path, "<iii", 64) == (1, 2, 3)
    assert words(path, "<fff", 196) == (2.5, 1.5, 3.5)


def test_mrc_to_mrc_keeps_the_carried_words(tmp_path):
    src = tmp_path / "in.mrc"
    data = (np.arange(3 * 4 * 5, dtype=np.float32).reshape(3, 4, 5) - 7).astype(">f4")
    with mrcfile.new(str(src)) as m:
        m.set_data(data)
        m.set_volume()
        m.voxel_size = (2.0, 3.0, 4.0)
        m.header.cellb = (90.0, 100.0, 110.0)
        m.header.nxstart, m.header.nystart, m.header.nzstart = -2, -3, -4
        m.header.origin = (10.0, 20.0, 30.0)
        m.header.label[0] = b"source"
        m.header.nlabl = 1
    out = tmp_path / "out.mrc"
    r = mu.run(["copy", src, "MRC", out], tmp_path)
    assert "read ierr=0" in r.stdout and "footer ierr=0" in r.stdout, r.stdout
    validate(out)
    with mrcfile.open(str(src)) as a, mrcfile.open(str(out)) as b:
        for field in ("nx", "ny", "nz", "mode", "nxstart", "nystart", "nzstart", "mapc", "mapr", "maps", "ispg"):
            assert int(a.header[field]) == int(b.header[field]), field
        for group in ("cella", "cellb", "origin"):
            assert tuple(a.header[group].item()) == tuple(b.header[group].item()), group
        np.testing.assert_array_equal(a.data, b.data)
        assert b.header.label[0].strip() == b"source"
        assert b.data.dtype.byteorder in ("<", "=")  # written in the host's order


@pytest.mark.parametrize("length,nlabl", [(0, 0), (1, 1), (80, 1), (160, 2), (161, 3), (800, 10)])
def test_label_count(tmp_path, length, nlabl):
    path = tmp_path / "out.mrc"
    text = "".join(chr(ord("a") + i % 26) for i in range(length))
    mu.write(tmp_path, "MRC", path, "REAL", values_for("REAL", 30), IXLP=6, IYLP=5, IFOL=0, text=text)
    assert words(path, "<i", 220) == (nlabl,)
    validate(path)


@pytest.mark.parametrize("etype,message", [
    ("DBLE", "**ERROR: Export image format not allowed: DBLE (PUT_HEADER_MRC)"),
    ("LONG", "**ERROR: Export image format not allowed: LONG (PUT_HEADER_MRC)"),
    ("COMP", "**ERROR: Complex images cannot be converted (PUT_HEADER_MRC)"),
    ("WXYZ", "**ERROR: Export image format not recognized: WXYZ (PUT_HEADER_MRC)")])
def test_refused_types_write_nothing(tmp_path, etype, message):
    path = tmp_path / "out.mrc"
    r = mu.write(tmp_path, "MRC", path, etype, [1.0], IXLP=1, IYLP=1, IFOL=0)
    assert "header ierr=1 unit=0" in r.stdout and message in r.stdout
    assert "size=0" in r.stdout


@pytest.mark.parametrize("x,starts,warned", [(10.0, (5, 10, 15), False), (11.0, (0, 0, 0), True)])
def test_map_origin_gives_the_starts(tmp_path, x, starts, warned):
    path = tmp_path / "out.mrc"
    r = mu.write(tmp_path, "MRC", path, "REAL", values_for("REAL", 60), IXLP=6, IYLP=5, IZLP=2, IFOL=1,
                 PIXSIZE=2.0, i311=1, r312=20.0, r313=x, r314=30.0)
    assert words(path, "<iii", 16) == starts
    assert words(path, "<fff", 196) == (x, 20.0, 30.0)
    assert ("**WARNING: Start in map is not an integer value" in r.stdout) == warned


def test_closing_pass_refuses_a_file_shorter_than_its_header(tmp_path):
    path = tmp_path / "out.mrc"
    r = mu.write(tmp_path, "MRC", path, "REAL", values_for("REAL", 30), IXLP=6, IYLP=5, IZLP=1, IFOL=9)
    assert "footer ierr=1 unit=0" in r.stdout
    assert "**ERROR: Cannot complete MRC header statistics (PUT_FOOTER_MRC)" in r.stdout


@pytest.mark.parametrize("densmax,expected", [(255.0, (-128.0, 127.0, -28.0)), (100.0, (0.0, 100.0, 50.0))])
def test_byte_statistics_of_the_header_before_the_closing_pass(tmp_path, densmax, expected):
    path = tmp_path / "out.mrc"
    mu.write(tmp_path, "MRC", path, "PACK", np.zeros(30), IXLP=6, IYLP=5, IFOL=0, DENSMIN=0.0,
             DENSMAX=densmax, AVDENS=100.0 if densmax > 128 else 50.0, SIGMA=9.0, footer=0)
    assert words(path, "<fff", 76) == expected
    assert words(path, "<f", 216) == (9.0,)
