"""fx2fx with damaged files that once passed as good or ran out of memory: each must end with the
error exit (status 1), an "**ERROR" line that names the file, no output left behind and a small
peak memory, also in the sanitizer build; a JPEG whose fault lies behind its complete image is
converted with a warning. And 16-bit counts that must come through SMV and PGM unscaled."""
import io
import os
import re
import struct
import subprocess

import numpy as np
import pytest
import tifffile
from PIL import Image

import korvex_pair as kp
import kxtest
from fx2fx_run import BASE, FX2FX, IMPORT_CODES, convert, ok

PEAK_LIMIT_KB = 200 * 1024
TIME = "/usr/bin/time"


def fx2fx_measured(tmp_path, import_file, **answers):
    """fx2fx under /usr/bin/time -v with BASE and the import file; returns the result and the peak
    resident memory in KiB."""
    codes = dict(BASE)
    codes.update({c: import_file for c in IMPORT_CODES + ("IMP2D_WITH_EXT_TIFF", "IMP2D_WITH_EXT_JPEG")})
    codes.update(answers)
    (tmp_path / "answers.txt").write_text("".join("%s: %s\n" % (k, v) for k, v in codes.items() if v is not None))
    p = subprocess.run([TIME, "-v", str(FX2FX), "ZUNO_INP", "answers.txt"], cwd=str(tmp_path),
                       stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       env=kxtest.base_env({"KORVEX_PID": "dmgd"}, unset=("KORVEX_BATCH",)), timeout=60)
    err = p.stderr.decode("latin-1")
    peak = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", err).group(1))
    return kxtest.Result(p.returncode, p.stdout.decode("latin-1"), err), peak


# ---- the damaged files --------------------------------------------------------------------------

def tiff_bytes(entries, data=b"", data_at=None):
    """A little-endian TIFF of one directory: entries (tag, type, value) with SHORT 3 / LONG 4
    values, the data behind the directory (the strip offset entry 273 points there)."""
    n = len(entries)
    ifd = 8
    data_offset = ifd + 2 + 12 * n + 4
    out = bytearray(b"II*\0" + struct.pack("<I", ifd) + struct.pack("<H", n))
    for tag, typ, value in sorted(entries):
        if tag == 273 and value is None:
            value = data_offset if data_at is None else data_at
        out += struct.pack("<HHI", tag, typ, 1)
        out += struct.pack("<HH", value, 0) if typ == 3 else struct.pack("<I", value)
    out += struct.pack("<I", 0)
    return bytes(out) + data


def huge_tile_tiff(tmp_path):
    a = (np.arange(32 * 32) % 251).reshape(32, 32).astype(np.uint8)
    tifffile.imwrite(tmp_path / "t.tif", np.tile(a, (2, 2)), tile=(16, 16))
    raw = bytearray((tmp_path / "t.tif").read_bytes())
    ifd = struct.unpack_from("<I", raw, 4)[0]
    for k in range(struct.unpack_from("<H", raw, ifd)[0]):
        entry = ifd + 2 + 12 * k
        tag, typ = struct.unpack_from("<HH", raw, entry)
        if tag == 323:  # TileLength
            struct.pack_into("<H", raw, entry + 2, 4)
            struct.pack_into("<I", raw, entry + 8, 251658239)
    return bytes(raw).ljust(4000, b"\0")


def claiming_tiff():
    """134 bytes of a deflated strip that claims 4105 x 32774 pixels."""
    entries = [(256, 4, 4105), (257, 4, 32774), (258, 3, 8), (259, 3, 8), (262, 3, 1), (273, 4, None),
               (277, 3, 1), (278, 4, 32774), (279, 4, 10)]
    return tiff_bytes(entries, bytes(10))


def cut_tiff_stack(tmp_path):
    pages = (np.arange(3 * 40 * 40) % 239).reshape(3, 40, 40).astype(np.uint8)
    tifffile.imwrite(tmp_path / "s.tif", pages, photometric="minisblack", metadata=None)
    with tifffile.TiffFile(tmp_path / "s.tif") as t:
        last = t.pages[2].offset
    return (tmp_path / "s.tif").read_bytes()[:last + 7]


def grey_jpeg(shape=(24, 32)):
    y, x = np.mgrid[0:shape[0], 0:shape[1]]
    buf = io.BytesIO()
    Image.fromarray(((x * 7 + y * 5) % 256).astype(np.uint8), "L").save(buf, "JPEG", quality=90)
    return buf.getvalue()


def jpeg_frame_claiming(width, height):
    data = bytearray(grey_jpeg())
    sof = data.index(b"\xff\xc0")
    struct.pack_into(">HH", data, sof + 5, height, width)
    return bytes(data[:742])


def progressive_jpeg_claiming(width, height):
    """A colour progressive JPEG (three components, none subsampled) whose frame claims the size."""
    y, x = np.mgrid[0:24, 0:32]
    rgb = np.stack([(x * 7 + y * 5) % 256, (x * 3) % 256, (y * 11) % 256], axis=-1).astype(np.uint8)
    buf = io.BytesIO()
    Image.fromarray(rgb, "RGB").save(buf, "JPEG", quality=95, progressive=True, subsampling=0)
    data = bytearray(buf.getvalue())
    sof = data.index(b"\xff\xc2")
    struct.pack_into(">HH", data, sof + 5, height, width)
    return bytes(data)


def rawiv_cut():
    head = (struct.pack(">6f", 0, 0, 0, 2, 3, 4) + struct.pack(">5I", 60, 24, 3, 4, 5) +
            struct.pack(">6f", 0, 0, 0, 1, 1, 1))
    return head + np.arange(60, dtype=">f4").tobytes()[:132]


def formatted_cut():
    lines = ["".join("%8.3f" % (0.25 * (10 * r + c)) for c in range(10)) for r in range(6)]
    return ("\n".join(lines)).encode()[:-12]   # the last line cut inside its ninth field, no line end


DAMAGED = {
    # name: (bytes maker, import answers, what the first error says)
    "tile.tif": (huge_tile_tiff, {"FORMAT_INP": "TIFF", "TIFF_FORMAT_IN": "GREY_SCALE_IMAGE"},
                 "**ERROR: The TIFF image sizes do not fit the file size"),
    "claims.tif": (lambda d: claiming_tiff(), {"FORMAT_INP": "TIFF", "TIFF_FORMAT_IN": "GREY_SCALE_IMAGE"},
                   "**ERROR: The TIFF image sizes do not fit the file size"),
    "cut_stack.tif": (cut_tiff_stack, {"FORMAT_INP": "TIFF", "TIFF_FORMAT_IN": "GREY_SCALE_IMAGE",
                                       "SET_IMP_FORMAT_2D_MULT_GENERAL": "STACKED_IMAGE_FILE"},
                      "**ERROR: The TIFF file is damaged or cut short"),
    "claims.jpg": (lambda d: jpeg_frame_claiming(40000, 40000), {"FORMAT_INP": "JPEG"},
                   "**ERROR: The JPEG image sizes do not fit the file size"),
    # held whole as coefficients from the start: 384 MB for the 8000 x 8000 it claims
    "claims_progressive.jpg": (lambda d: progressive_jpeg_claiming(8000, 8000), {"FORMAT_INP": "JPEG"},
                               "**ERROR: The JPEG image sizes do not fit the file size"),
    "cut.jpg": (lambda d: grey_jpeg((64, 64))[:-60], {"FORMAT_INP": "JPEG"},
                "**ERROR: Premature end of JPEG file"),
    "cut.rawiv": (lambda d: rawiv_cut(), {"FORMAT_INP": "RAWIV", "INP_2D_OR_3D": "3D"},
                  "**ERROR: RAWIV file is shorter than its volume (GET_HEADER_RAWIV)"),
    "cut.txt": (lambda d: formatted_cut(), {"FORMAT_INP": "FORMATTED", "FORM2D_DIM": "10,6",
                                            "FORM2D_REC_INP": "10F8.3", "KEEP_TYPE": "CHANGE_DATA_FORMAT"},
                "**ERROR: Formatted file is truncated inside its last line (READ_FORMAT_DATA)"),
}


@pytest.mark.parametrize("name", list(DAMAGED))
def test_damaged_file_ends_with_the_error_exit_in_little_memory(tmp_path, name):
    make, answers, message = DAMAGED[name]
    data = make(tmp_path)
    for p in tmp_path.iterdir():
        p.unlink()
    (tmp_path / name).write_bytes(data)
    r, peak = fx2fx_measured(tmp_path, name, **answers)
    assert r.status == 1, (r.stdout[-3000:], r.stderr[-3000:])
    errors = [line for line in r.stdout.split("\n") if "**ERROR" in line]
    assert errors and message in errors[0], r.stdout[-3000:]
    assert r.stdout.rstrip().endswith("**ERROR: An error occurred in program/subroutine FX2FX")
    after = r.stdout[r.stdout.index(errors[0]):]
    assert name in after, after
    for crash in ("Sanitizer", "runtime error", "Segmentation", "Aborted", "bad_alloc"):
        assert crash not in r.stderr, r.stderr[-3000:]
    assert peak < PEAK_LIMIT_KB, peak
    assert not [p.name for p in tmp_path.iterdir() if p.name.startswith("out")], "an output was left behind"
    assert (tmp_path / name).read_bytes() == data


def test_a_stray_marker_behind_a_complete_jpeg_image_is_a_warning(tmp_path):
    good = grey_jpeg()
    eoi = good.rindex(b"\xff\xd9")
    (tmp_path / "stray.jpg").write_bytes(good[:eoi] + b"\xff\x7f" + good[eoi:])
    r, _ = fx2fx_measured(tmp_path, "stray.jpg", FORMAT_INP="JPEG")
    assert r.status == 0, r.stdout[-3000:]
    assert "**WARNING" in r.stdout and "**ERROR" not in r.stdout, r.stdout[-3000:]
    want = np.asarray(Image.open(io.BytesIO(good)), np.float64)
    np.testing.assert_array_equal(kp.read_pair(str(tmp_path / "out")).stack()[0], want)


# ---- 16-bit counts through SMV and PGM ----------------------------------------------------------

COUNTS = (np.arange(48 * 64).reshape(48, 64) * 7 % 4096).astype(np.uint16)


def smv_file(data):
    text = ("{\nHEADER_BYTES=512;\nDIM=2;\nBYTE_ORDER=little_endian;\nTYPE=unsigned_short;\nSIZE1=%d;\n"
            "SIZE2=%d;\nPIXEL_SIZE=0.0512;\n}\n" % (data.shape[1], data.shape[0]))
    return text.encode().ljust(512, b" ") + data.astype("<u2").tobytes()


def pgm16_file(data):
    return b"P5\n%d %d\n%d\n" % (data.shape[1], data.shape[0], int(data.max())) + data.astype(">u2").tobytes()


@pytest.mark.parametrize("fmt", ["SMV", "PGM"])
def test_detector_counts_come_through_the_pair_unscaled(tmp_path, fmt):
    name = "in.img" if fmt == "SMV" else "in.pgm"
    (tmp_path / name).write_bytes(smv_file(COUNTS) if fmt == "SMV" else pgm16_file(COUNTS))
    ok(convert(tmp_path, fmt, name, "KORVEX", "pair", ASK_SCALE_DENS="NO"))
    np.testing.assert_array_equal(kp.read_pair(str(tmp_path / "pair")).stack()[0], COUNTS)
    back = "back.img" if fmt == "SMV" else "back.pgm"
    ok(convert(tmp_path, "KORVEX", "pair", fmt, back, ASK_SCALE_DENS="NO", KEEP_TYPE="THRESHOLD_DENSITIES",
               PGMMOD="P5"))
    raw = (tmp_path / back).read_bytes()
    if fmt == "SMV":
        got = np.frombuffer(raw[512:], "<u2")
    else:
        # P5, width, height and the maximum value (the image's, kept as written), then the samples
        fields = re.sub(rb"#[^\n]*\n", b"\n", raw[:-COUNTS.size * 2]).split()
        assert fields == [b"P5", b"64", b"48", b"4095"]
        got = np.frombuffer(raw[-COUNTS.size * 2:], ">u2")
    np.testing.assert_array_equal(got.reshape(COUNTS.shape), COUNTS)
