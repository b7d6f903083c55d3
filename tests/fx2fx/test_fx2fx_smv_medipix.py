"""fx2fx with SMV and MEDIPIX files: fixtures converted to the suite's format, the SMV export read
back, and short or damaged files."""
import re

import numpy as np
import pytest

import korvex_pair as kp
from fx2fx_run import convert, ok, refused

RNG = np.random.default_rng(135)


def pair_values(tmp_path, base="out"):
    return kp.read_pair(str(tmp_path / base)).stack().astype(np.float64)


def smv(data, order="little_endian", type_word="unsigned_short", header_bytes=512, extra=""):
    text = ("{\nHEADER_BYTES=%d;\nDIM=2;\nBYTE_ORDER=%s;\nTYPE=%s;\nSIZE1=%d;\nSIZE2=%d;\nPIXEL_SIZE=0.0512;\n%s}\n"
            % (header_bytes, order, type_word, data.shape[1], data.shape[0], extra))
    head = text.encode().ljust(header_bytes, b" ")
    return head + data.astype((">" if order == "big_endian" else "<") + data.dtype.str[1:]).tobytes()


SMV_CASES = [
    ("little", np.uint16, "little_endian", "unsigned_short", 512),
    ("big", np.uint16, "big_endian", "unsigned_short", 512),
    ("long_header", np.uint16, "little_endian", "unsigned_short", 1024),
    ("signed", np.int16, "little_endian", "signed_short", 512),
]


@pytest.mark.parametrize("_, dtype, order, type_word, header_bytes", SMV_CASES, ids=[c[0] for c in SMV_CASES])
def test_smv_fixtures_to_korvex(tmp_path, _, dtype, order, type_word, header_bytes):
    info = np.iinfo(dtype)
    a = RNG.integers(info.min, info.max, (6, 10), endpoint=True).astype(dtype)
    a[0, :2] = (info.min, info.max)
    (tmp_path / "in.img").write_bytes(smv(a, order, type_word, header_bytes))
    r = ok(convert(tmp_path, "SMV", "in.img", "KORVEX", "out"))
    assert "Number of pixels per line   : 10" in r.stdout and "Number of lines per image   : 6" in r.stdout
    np.testing.assert_array_equal(pair_values(tmp_path)[0], a)


def test_korvex_to_smv_and_back(tmp_path):
    a = RNG.integers(0, 60000, (8, 12)).astype(np.uint16)
    kp.write_pair(str(tmp_path / "in"), a.astype(np.float32))
    ok(convert(tmp_path, "KORVEX", "in", "SMV", "out.img", PIXEL_SIZE="1.5", KEEP_TYPE="THRESHOLD_DENSITIES",
               ASK_SCALE_DENS="NO"))
    raw = (tmp_path / "out.img").read_bytes()
    head = raw[:512].decode("latin-1")
    assert head.startswith("{\nHEADER_BYTES=512;\nDIM=2;\n") and "SIZE1=12;\nSIZE2=8;\n" in head
    pixel = float(re.search(r"PIXEL_SIZE=([^;]*);", head).group(1))
    assert pixel == pytest.approx(1.5e-7, rel=1e-4)          # millimetres
    assert len(raw) == 512 + a.size * 2
    ok(convert(tmp_path, "SMV", "out.img", "KORVEX", "back"))
    back = pair_values(tmp_path, "back")[0]
    got = np.frombuffer(raw[512:], "<u2").reshape(a.shape)
    np.testing.assert_array_equal(back, got)
    # NO to scaling: the values, all within the unsigned shorts, come through as they are
    np.testing.assert_array_equal(got, a)


def test_damaged_smv_files_end_with_the_error_exit(tmp_path):
    a = np.arange(60, dtype=np.uint16).reshape(6, 10)
    good = smv(a)
    cases = {
        "no_brace.img": good[:100].replace(b"}", b" "),
        "no_sizes.img": b"{\nHEADER_BYTES=512;\nTYPE=unsigned_short;\n}\n".ljust(512, b" ") + bytes(120),
        "cut.img": good[:-3],
        "huge.img": smv(a).replace(b"SIZE1=10;", b"SIZE1=65000").replace(b"SIZE2=6;", b"SIZE2=65000"),
        "empty.img": b"",
    }
    for name, data in cases.items():
        (tmp_path / name).write_bytes(data)
        r = convert(tmp_path, "SMV", name, "KORVEX", "out")
        refused(r, name)
        assert not list(tmp_path.glob("out.*")), name
        assert (tmp_path / name).read_bytes() == data, name


# ---- MEDIPIX ----------------------------------------------------------------------------------

def medipix(tmp_path, name, data, per_line=16, mpx_type=2, lines=None):
    h, w = data.shape
    stem = name.split(".")[0]
    (tmp_path / (stem + ".dsc")).write_text(
        "A000000001\n[F0]\nType=i16 matrix width=%d height=%d\n\"Mpx type\":\n"
        "int32 [1]\n%d\n\"Timer\":\ndouble [1]\n0.5\n" % (w, h, mpx_type))
    rows = data[:lines] if lines is not None else data
    text = ""
    for row in rows:
        for k in range(0, w, per_line):
            text += " ".join(str(v) for v in row[k:k + per_line]) + "\n"
    (tmp_path / name).write_text(text)


def test_medipix_fixture_to_korvex(tmp_path):
    a = RNG.integers(0, 11000, (20, 40))
    medipix(tmp_path, "scan.1.txt", a)      # its description file is scan.dsc
    r = ok(convert(tmp_path, "MEDIPIX", "scan.1.txt", "KORVEX", "out", REVERSE_WANTED="NO"))
    assert "Number of pixels per line   : 40" in r.stdout
    np.testing.assert_array_equal(pair_values(tmp_path)[0], a)
    # the standard coordinate conversion turns the detector's image upside down
    ok(convert(tmp_path, "MEDIPIX", "scan.1.txt", "KORVEX", "out", REVERSE_WANTED="YES"))
    np.testing.assert_array_equal(pair_values(tmp_path)[0], a[::-1])


@pytest.mark.parametrize("end", [b" ", b"\t", b"\n"], ids=["space", "tab", "lf"])
def test_a_medipix_file_whose_last_value_is_closed_without_a_line_end_is_whole(tmp_path, end):
    """The last value closed by any separator is read whole, with or without the final line end;
    only a value that runs into the end of the file is taken for a cut one (see cut.txt below)."""
    b = RNG.integers(0, 2000, (20, 40))
    b[-1, -1] = 1484
    medipix(tmp_path, "end.txt", b)
    text = (tmp_path / "end.txt").read_bytes()
    assert text.endswith(b" 1484\n")
    (tmp_path / "end.txt").write_bytes(text[:-1] + end)
    ok(convert(tmp_path, "MEDIPIX", "end.txt", "KORVEX", "out", REVERSE_WANTED="NO"))
    np.testing.assert_array_equal(pair_values(tmp_path)[0], b)


def test_short_and_damaged_medipix_files_end_with_the_error_exit(tmp_path):
    a = RNG.integers(0, 100, (8, 10))
    cases = [("short.txt", {"lines": 7}, "Input image sizes are smaller than specified"),
             ("type.txt", {"mpx_type": 3}, "Mpx type is not 2"),
             ("nodsc.txt", None, "Cannot open MEDIPIX description file"),
             # cut inside its last number: "1484" read as 1 would pass for a whole file
             ("cut.txt", "cut", "The file ends inside this value, without a line end")]
    for name, kw, message in cases:
        if kw is None:
            (tmp_path / name).write_text("1 2 3\n")
        elif kw == "cut":
            b = RNG.integers(0, 2000, (20, 40))
            b[-1, -1] = 1484
            medipix(tmp_path, name, b)
            text = (tmp_path / name).read_bytes()
            (tmp_path / name).write_bytes(text[:-4])
        else:
            medipix(tmp_path, name, a, **kw)
        r = convert(tmp_path, "MEDIPIX", name, "KORVEX", "out")
        refused(r, name)
        assert message in r.stdout, (name, r.stdout[-2000:])
        assert not list(tmp_path.glob("out.*")), name
