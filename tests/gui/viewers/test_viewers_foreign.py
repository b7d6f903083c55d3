"""The MRC flavour and TIFF kind probes of the import page, the TIFF preview reader and the JPEG
export, against byte-built MRC headers, mrcfile, tifffile and PIL."""
import resource
import struct
import subprocess

import mrcfile
import numpy as np
import pytest
import tifffile
from PIL import Image

import kxtest

PROBE = kxtest.driver("kx_viewprobe")


def probe(cwd, *args, limit=None):
    def limited():
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    r = subprocess.run([str(PROBE), *map(str, args)], cwd=cwd, capture_output=True, text=True, timeout=60,
                       env=kxtest.base_env(), preexec_fn=limited if limit else None)
    assert r.returncode == 0, r.stdout + r.stderr
    return r.stdout


def mrc_bytes(size=1024, order="<", width=64, fields=None, tail=None):
    """A file of `size` bytes: zeros with the width at 0 and the given (offset: bytes) fields."""
    raw = bytearray(size)
    struct.pack_into(order + "i", raw, 0, width)
    for offset, value in (fields or {}).items():
        raw[offset:offset + len(value)] = value
    if tail is not None:
        raw[-4:] = tail
    return bytes(raw)


BIG = 132096
CASES = [
    ("IMOD container", mrc_bytes(fields={0: b"IMOD", 208: b"MAP "}, tail=b"IEOF"), "none"),
    ("IMOD at 0 only", mrc_bytes(fields={0: b"IMOD", 208: b"MAP "}, tail=b"XEOF"), "MRC_2000\\n"),
    ("FEI label", mrc_bytes(fields={224: b"Fei Company", 152: b"IMOD"}), "FEI_EPU\\n"),
    ("IMOD stamp", mrc_bytes(fields={152: b"IMOD", 208: b"MAP "}), "IMOD_MRC\\n"),
    ("MAP with a blank", mrc_bytes(fields={208: b"MAP "}), "MRC_2000\\n"),
    ("MAP without a blank", mrc_bytes(fields={208: b"MAPX"}), "OLD_MRC\\n"),
    ("132095 bytes skip the extended-header test", mrc_bytes(132095), "OLD_MRC\\n"),
    ("132096 bytes run it", mrc_bytes(BIG), "FEI_EPU\\n"),
    ("space group 1 is no FEI file", mrc_bytes(BIG, fields={128: struct.pack("<h", 1)}), "OLD_MRC\\n"),
    ("symmetry bytes past 1023", mrc_bytes(BIG, fields={8: struct.pack("<i", 1024)}), "OLD_MRC\\n"),
    ("a non-zero first extended word", mrc_bytes(BIG, fields={8: struct.pack("<i", 4), 12 * 128: b"\1"}),
     "OLD_MRC\\n"),
    ("other order: width 12000 big-endian", mrc_bytes(BIG, ">", 12000,
                                                      {128: struct.pack(">h", 32), 8: struct.pack(">i", 2)}),
     "FEI_EPU\\n"),
    ("other order, values reversed before the tests", mrc_bytes(BIG, ">", 12000, {8: struct.pack("<i", 2)}),
     "OLD_MRC\\n"),
    ("shorter than a word", b"IM", "none"),
]


def test_mrc_flavours(tmp_path):
    for label, raw, kind in CASES:
        (tmp_path / "f.mrc").write_bytes(raw)
        assert probe(tmp_path, "mrcinfo", "f.mrc").strip() == kind, label
        assert (tmp_path / "f.mrc").read_bytes() == raw
    assert probe(tmp_path, "mrcinfo", "missing.mrc").strip() == "none"
    with mrcfile.new(str(tmp_path / "m.mrc")) as m:
        m.set_data(np.zeros((8, 8), np.float32))
    assert probe(tmp_path, "mrcinfo", "m.mrc").strip() == "MRC_2000\\n"


def test_tiff_kinds_and_previews(tmp_path):
    grey = (np.arange(200 * 400) % 251).astype(np.uint8).reshape(200, 400)
    tifffile.imwrite(tmp_path / "grey.tif", grey, photometric="minisblack")
    tifffile.imwrite(tmp_path / "white.tif", grey, photometric="miniswhite")
    rgb = np.dstack([grey, grey[::-1], 255 - grey])[:50, :50].copy()
    tifffile.imwrite(tmp_path / "rgb.tif", rgb, photometric="rgb")
    Image.fromarray(grey[:40, :60]).convert("P").save(tmp_path / "palette.tif")
    good = (tmp_path / "grey.tif").read_bytes()
    (tmp_path / "damaged.tif").write_bytes(good[:8] + b"\xff" * 64)
    (tmp_path / "text.tif").write_text("not a picture")
    kinds = {"grey.tif": "GREYSCALE_IMAGE", "white.tif": "GREYSCALE_IMAGE", "rgb.tif": "COLOUR_IMAGE",
             "palette.tif": "UNKNOWN", "damaged.tif": "UNKNOWN", "text.tif": "UNKNOWN", "missing.tif": "UNKNOWN"}
    for name, kind in kinds.items():
        assert probe(tmp_path, "tiffinfo", name).strip() == kind, name

    # Shrunk to fit, never enlarged.
    assert probe(tmp_path, "readtiff", "grey.tif", 100, 100, "o.rgba").split()[0] == "100x50"
    assert probe(tmp_path, "readtiff", "rgb.tif", 100, 100, "o.rgba").split()[0] == "50x50"
    # Rows top first, as PIL reads them.
    probe(tmp_path, "readtiff", "rgb.tif", 100, 100, "o.rgba")
    ours = np.frombuffer((tmp_path / "o.rgba").read_bytes(), np.uint8).reshape(50, 50, 4)
    np.testing.assert_array_equal(ours, np.asarray(Image.open(tmp_path / "rgb.tif").convert("RGBA")))
    for name in ("damaged.tif", "text.tif", "missing.tif"):
        assert probe(tmp_path, "readtiff", name, 100, 100, "o.rgba").strip() == "none"


def test_jpeg_export(tmp_path):
    out = probe(tmp_path, "jpeg", "p.jpg", 64, 48)
    assert "write_jpeg=1" in out
    img = Image.open(tmp_path / "p.jpg")
    assert img.format == "JPEG" and img.mode == "RGB" and img.size == (64, 48)
    y, x = np.mgrid[0:48, 0:64]
    want = np.dstack([x + y + 40, x + y, x + y + 80]).astype(np.int16)
    assert np.abs(np.asarray(img).astype(np.int16) - want).max() <= 2

    # A write that fails part-way: 0, no file left, the process goes on.
    out = probe(tmp_path, "jpeg", "cut.jpg", 1024, 1024, limit=4096)
    assert "write_jpeg=0" in out and "still running" in out
    assert not (tmp_path / "cut.jpg").exists()
    # A directory that cannot hold the file.
    assert "write_jpeg=0" in probe(tmp_path, "jpeg", "missing/p.jpg", 8, 8)
