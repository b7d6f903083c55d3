"""EM, FEI raw and Brookhaven STEM files: round trips through the writers and readers, fixtures
laid out with struct after the published layouts (old EM parameter layout, big-endian EM, STEM
images with their text), the refusals and the sign shift of STEM densities."""
import struct
import sys
from pathlib import Path

import numpy as np
import pytest

sys.path.insert(0, str(Path(__file__).parent))
import mrcfam_util as mu  # noqa: E402


def ints(path, offset, count, order="<"):
    with open(path, "rb") as fh:
        fh.seek(offset)
        return struct.unpack(order + "%di" % count, fh.read(4 * count))


# ---- EM ------------------------------------------------------------------------------------------

EM_TYPES = {"PACK": (1, "u1", "1"), "INTG": (2, "i2", "0"), "LONG": (4, "i4", "0"), "REAL": (5, "f4", "0")}


@pytest.mark.parametrize("etype", list(EM_TYPES))
def test_em_round_trip(tmp_path, etype):
    code, dtype, unsigned = EM_TYPES[etype]
    info = np.iinfo(dtype) if dtype[0] in "iu" else None
    rng = np.random.default_rng(2)
    n = 4 * 5 * 3
    values = (rng.integers(info.min, info.max, n, endpoint=True).astype("f8") if info
              else rng.standard_normal(n).astype("f4").astype("f8"))
    path = tmp_path / "v.em"
    r = mu.write(tmp_path, "EM", path, etype, values, IXLP=5, IYLP=4, IZLP=3, PIXSIZE=2.5, VOLTAGE=300,
                 SPHABER=2.7, DEFOCUS1=20000, unsigned=unsigned, text="an EM volume")
    assert "header ierr=0" in r.stdout, r.stdout
    raw = path.read_bytes()
    assert raw[:4] == bytes([6, 0, 1, code])
    assert ints(path, 4, 3) == (4, 5, 3)
    assert raw[16:28] == b"an EM volume" and raw[28:96] == bytes(68)
    assert ints(path, 96, 11) == (300, 2700, 0, 0, 0, 0, 2500, 0, 0, 0, 20000)
    assert len(raw) == 512 + n * np.dtype(dtype).itemsize
    f, back, out = mu.read(tmp_path, "EM", path)
    assert (f["ierr"], f["type"], f["unsigned"], f["hlen"]) == ("0", etype, unsigned, "512"), out
    assert (f["IXLP"], f["IYLP"], f["IZLP"], f["I4LP"], f["IFOL"]) == ("5", "4", "3", "1", "2")
    assert [float(f[k]) for k in ("VOLTAGE", "SPHABER", "PIXSIZE", "DEFOCUS1")] == [300.0, 2.7, 2.5, 20000.0]
    assert f["text"] == "an EM volume"
    assert " Number of lines per section : 5" in out and " Type                        : UNIX EM (DEC)" in out
    np.testing.assert_array_equal(back, values)


def em_file(path, machine=6, layout=0, code=5, sizes=(4, 3, 1), params=None, old=False, comment=b"",
            order="<", data=None):
    h = bytearray(512)
    h[0:4] = bytes([machine, layout, 0, code])
    struct.pack_into(order + "3i", h, 4, *sizes)
    h[16:16 + len(comment)] = comment
    if params:
        for index, value in params.items():
            struct.pack_into(order + ("f" if old else "i"), h, 96 + 4 * index, value)
    head = bytes(h[:256]) if old else bytes(h)
    if data is None:
        data = np.zeros(max(sizes[0] * sizes[1] * max(sizes[2], 1), 0), order + "f4")
    path.write_bytes(head + data.tobytes())


def test_em_old_layout_takes_the_pixel_size_of_the_previous_file(tmp_path):
    new, old = tmp_path / "a.em", tmp_path / "b.em"
    em_file(new, params={0: 200, 1: 2000, 6: 1500, 10: 12000})
    em_file(old, machine=0, layout=0, old=True, params={0: 0.25, 1: 2.0, 5: 3.5, 6: 15000.0})
    r = mu.run(["read", "EM", "--cpu", mu.LITTLE, "--quiet", new, old], tmp_path)
    a, b = mu.fields(r.stdout)
    assert (a["hlen"], b["hlen"]) == ("512", "256")
    assert [float(b[k]) for k in ("VOLTAGE", "SPHABER", "FOCDIST", "DEFOCUS1")] == [250.0, 2.0, 3.5, 1500.0]
    assert float(b["PIXSIZE"]) == 1.5


def test_em_big_endian_file(tmp_path):
    path = tmp_path / "be.em"
    data = (np.arange(12) - 4).astype(">f4")
    em_file(path, machine=3, layout=0, params={0: 300, 6: 1100}, order=">", data=data)
    f, back, _ = mu.read(tmp_path, "EM", path)
    assert int(f["realtype"]) == mu.BIG and float(f["PIXSIZE"]) == 1.1
    np.testing.assert_array_equal(back, data.astype("f8"))


def test_em_doubtful_layout_byte_warns(tmp_path):
    path = tmp_path / "w.em"
    em_file(path, machine=0, layout=7)
    f, _, out = mu.read(tmp_path, "EM", path, "--cpu", mu.LITTLE)
    assert "            is not correctly specified in header: 7" in out and f["hlen"] == "512"


def test_em_comment_of_80_characters_gives_79(tmp_path):
    path = tmp_path / "c.em"
    em_file(path, comment=b"x" * 80)
    f, _, out = mu.read(tmp_path, "EM", path)
    assert f["text"] == "x" * 79
    lines = out.split("\n")
    assert lines[lines.index(" EM header text              : ") + 1] == " " + "x" * 79


@pytest.mark.parametrize("code,sizes,message", [
    (8, (4, 3, 1), "**ERROR: Complex EM images cannot be converted (GET_HEADER_EM)"),
    (9, (4, 3, 1), "**ERROR: Unknown EM data type found = 9 (GET_HEADER_EM)"),
    (5, (-4, 3, 1), "**ERROR: Incorrect image size in EM header (GET_HEADER_EM)"),
    (5, (4, 3, -2), "**ERROR: Incorrect image size in EM header (GET_HEADER_EM)"),
    (5, (2 ** 31 - 1, 2 ** 31 - 1, 2 ** 31 - 1), "**ERROR: EM file is shorter than its header says (GET_HEADER_EM)"),
    (5, (4, 3, 2), "**ERROR: EM file is shorter than its header says (GET_HEADER_EM)")])
def test_em_refusals(tmp_path, code, sizes, message):
    path = tmp_path / "bad.em"
    em_file(path, code=code, sizes=sizes, data=np.zeros(12, "<f4"))
    f, _, out = mu.read(tmp_path, "EM", path)
    assert (f["ierr"], f["unit"]) == ("1", "0") and message in out


@pytest.mark.parametrize("etype,message", [("DBLE", "**ERROR: Export image format not allowed: DBLE"),
                                           ("COMP", "**ERROR: Complex images cannot be converted (PUT_HEADER_EM)")])
def test_em_refused_export_types_write_nothing(tmp_path, etype, message):
    r = mu.write(tmp_path, "EM", tmp_path / "x.em", etype, [1.0], IXLP=1, IYLP=1)
    assert message in r.stdout and "size=0" in r.stdout


# ---- FEI raw -------------------------------------------------------------------------------------

def test_fei_raw_round_trip(tmp_path):
    values = np.arange(3 * 5, dtype="f8") * 1000 - 2 ** 31
    path = tmp_path / "i.raw"
    r = mu.write(tmp_path, "FEI_RAW", path, "LONG", values, IXLP=3, IYLP=5)
    assert "header ierr=0" in r.stdout
    raw = path.read_bytes()
    assert raw[:13] == b"FEI RawImage " and ints(path, 13, 9) == (1, 5, 3, 0, 0, 1, 0, 0, 0)
    assert len(raw) == 49 + 15 * 4
    f, back, out = mu.read(tmp_path, "FEI_RAW", path)
    assert (f["type"], f["unsigned"], f["hlen"], f["IXLP"], f["IYLP"]) == ("LONG", "0", "49", "3", "5")
    assert " Number of pixels per line   : 5" in out
    np.testing.assert_array_equal(back, values)


def fei_raw(path, text=b"FEI RawImage", first=1, width=4, height=2, encoding=1, data_bytes=None):
    head = text + b"x" + struct.pack("<9i", first, width, height, 0, 0, encoding, 0, 0, 0)
    path.write_bytes(head + bytes(width * height * 4 if data_bytes is None else data_bytes))


def test_fei_raw_warnings_and_refusals(tmp_path):
    path = tmp_path / "a.raw"
    fei_raw(path, first=2, encoding=0)
    f, _, out = mu.read(tmp_path, "FEI_RAW", path)
    assert f["ierr"] == "0" and f["type"] == "LONG"
    assert "**WARNING: First numerical header value is not 1" in out
    assert '**WARNING: Encoding value is not 1 ("Signed")' in out
    fei_raw(path, text=b"FEI RawImaGe")
    f, _, out = mu.read(tmp_path, "FEI_RAW", path)
    assert f["ierr"] == "1" and "          Text found    = FEI RawImaGex" in out
    fei_raw(path, width=1 << 30, height=1 << 30, data_bytes=16)
    f, _, out = mu.read(tmp_path, "FEI_RAW", path)
    assert f["ierr"] == "1" and "**ERROR: Image size of FEI_RAW header does not fit the file" in out


# ---- Brookhaven STEM -----------------------------------------------------------------------------

def stem(path, text, pixels, size=None):
    head = bytearray(4096)
    head[:len(text)] = text
    body = bytes(head) + pixels.astype("<u2").tobytes()
    path.write_bytes(body if size is None else body[:size])


def test_stem_import_shifts_unsigned_values(tmp_path):
    pixels = np.arange(512 * 512, dtype=np.int64) % 65536
    pixels[:3] = [0, 32768, 65535]
    path = tmp_path / "s.dat"
    stem(path, b"A" * 30 + b"\0" + b"B" * 20, pixels)
    f, back, out = mu.read(tmp_path, "BH_STEM", path, "--cpu", mu.LITTLE)
    assert (f["type"], f["unsigned"], f["hlen"], f["IXLP"], f["IYLP"]) == ("INTG", "0", "4096", "512", "512")
    assert f["text"] == "A" * 30
    assert " BH_STEM header text         : " + "A" * 30 in out
    np.testing.assert_array_equal(back[:3], [-32768, 0, 32767])
    np.testing.assert_array_equal(back, pixels - 32768.0)


def test_stem_text_of_800_characters_and_short_files(tmp_path):
    path = tmp_path / "s.dat"
    stem(path, b"t" * 800, np.zeros(512 * 512))
    f, _, out = mu.read(tmp_path, "BH_STEM", path, "--cpu", mu.LITTLE)
    assert f["text"] == "t" * 800
    lines = out.split("\n")
    assert lines[lines.index(" BH_STEM header text         : ") + 1] == " " + "t" * 79
    stem(path, b"short", np.zeros(512 * 512), size=4096 + 100)
    f, _, out = mu.read(tmp_path, "BH_STEM", path, "--cpu", mu.LITTLE)
    assert f["ierr"] == "1" and "**ERROR: Brookhaven STEM file is too short" in out


def test_stem_export_is_refused(tmp_path):
    r = mu.write(tmp_path, "BH_STEM", tmp_path / "x.dat", "INTG", [1.0], IXLP=1, IYLP=1)
    assert "**ERROR: Export to Brookhaven STEM not implemented (PUT_HEADER_BH_STEM)" in r.stdout
    assert "header ierr=1 unit=0" in r.stdout and "size=0" in r.stdout


@pytest.mark.parametrize("sections,izlp,ifol", [(0, "1", "0"), (3, "3", "2")])
def test_em_sections(tmp_path, sections, izlp, ifol):
    path = tmp_path / "s.em"
    em_file(path, sizes=(4, 3, sections))
    f, _, _ = mu.read(tmp_path, "EM", path)
    assert (f["IZLP"], f["I4LP"], f["IFOL"]) == (izlp, "1", ifol)
