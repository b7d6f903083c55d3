"""The MRC flavour and TIFF kind probes of the import page, the TIFF preview reader and the JPEG
export, against byte-built MRC headers, mrcfile, tifffile and PIL."""
import resource
import struct
import subprocess
import sys

import mrcfile
import numpy as np
import pytest
import tifffile
from PIL import Image

import kxtest

sys.path.insert(0, str(kxtest.SOURCE / "tests" / "fx2fx"))
import test_fx2fx_mrc as mrct  # noqa: E402  (its mrcfile writer)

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


CASES = [
    ("IMOD container", mrc_bytes(fields={0: b"IMOD", 208: b"MAP "}, tail=b"IEOF"), "none"),
    ("IMOD at 0 only", mrc_bytes(fields={0: b"IMOD", 208: b"MAP "}, tail=b"XEOF"), "MRC_2000\\n"),
    ("FEI label", mrc_bytes(fields={224: b"Fei Company", 152: b"IMOD"}), "FEI_EPU\\n"),
    ("IMOD stamp", mrc_bytes(fields={152: b"IMOD", 208: b"MAP "}), "IMOD_MRC\\n"),
    ("MAP with a blank", mrc_bytes(fields={208: b"MAP "}), "MRC_2000\\n"),
    ("MAP without a blank", mrc_bytes(fields={208: b"MAPX"}), "OLD_MRC\\n"),
    ("shorter than a word", b"IM", "none"),
]


def test_mrc_flavours(tmp_path):
    for label, raw, kind in CASES:
        (tmp_path / "f.mrc").write_bytes(raw)
        assert probe(tmp_path, "mrcinfo", "f.mrc").strip() == kind, label
        assert (tmp_path / "f.mrc").read_bytes() == raw
    assert probe(tmp_path, "mrcinfo", "missing.mrc").strip() == "none"


def fei1_records(nz, kind=b"FEI1"):
    """An FEI1/FEI2 extended header: one 768-byte (FEI1) or 888-byte (FEI2) metadata block per image."""
    size = 768 if kind == b"FEI1" else 888
    dt = np.dtype([("size", "<i4"), ("version", "<i4"), ("bitmask1", "<u4"), ("timestamp", "<f8"),
                   ("microscope", "S16"), ("dnumber", "S16"), ("application", "S16"), ("appversion", "S16"),
                   ("ht", "<f8"), ("dose", "<f8"), ("rest", "V%d" % (size - 108))])
    rec = np.zeros(nz, dt)
    rec["size"], rec["version"], rec["bitmask1"] = size, 0 if kind == b"FEI1" else 2, 0x3fffffff
    rec["microscope"], rec["application"], rec["ht"] = b"Krios", b"EPU", 300000.0
    return rec


def mrcfile_map(path, data, kind="volume", order="<", ext=None, exttyp=None):
    """A map or stack written by mrcfile (through the conversion tests' writer), its extended
    header's type then set as given."""
    mrct.mrcfile_file(path, data, order, kind, ext)
    if exttyp is not None:
        raw = bytearray(path.read_bytes())
        raw[104:108] = exttyp
        path.write_bytes(bytes(raw))
    return path


def mrcfile_cases(d):
    """(name, path, what the file is) for the maps and stacks mrcfile writes, and FEI files with
    real extended headers."""
    z8 = np.zeros((200, 4, 500), np.int8)
    cases = [
        ("64^3 float map", mrcfile_map(d / "a.mrc", np.random.default_rng(1).normal(0, 1, (64, 64, 64))
                                        .astype(np.float32)), "MRC_2000"),
        ("500 x 4 x 200 int8 stack of zeros", mrcfile_map(d / "b.mrc", z8, "stack"), "MRC_2000"),
        ("10240 wide stack, NZ 200", mrcfile_map(d / "c.mrc", np.ones((200, 2, 10240), np.int8), "stack"),
         "MRC_2000"),
        ("big-endian map", mrcfile_map(d / "d.mrc", np.ones((40, 30, 20), np.float32), order=">"), "MRC_2000"),
        ("one image, 16-bit", mrcfile_map(d / "e.mrc", np.ones((70, 90), np.int16), "image"), "MRC_2000"),
        ("CCP4 map with symmetry records", mrcfile_map(d / "f.map", np.ones((8, 8, 8), np.float32),
                                                       ext=np.frombuffer(b"X,Y,Z".ljust(80) * 4, "V1"),
                                                       exttyp=b"CCP4"), "MRC_2000"),
        ("MRCO extended header of 131072 bytes", mrcfile_map(d / "g.mrc", np.ones((3, 4, 8), np.float32), "stack",
                                                             ext=np.zeros(131072, "V1"), exttyp=b"MRCO"),
         "MRC_2000"),
        ("FEI1 extended header", mrcfile_map(d / "h.mrc", np.ones((5, 16, 16), np.float32), "stack",
                                             ext=fei1_records(5), exttyp=b"FEI1"), "FEI_EPU"),
        ("FEI2 extended header, big-endian", mrcfile_map(d / "i.mrc", np.ones((2, 16, 16), np.int16), "stack",
                                                         order=">", ext=fei1_records(2, b"FEI2"),
                                                         exttyp=b"FEI2"), "FEI_EPU"),
        ("older FEI file: 128 KiB of records, no type", mrcfile_map(d / "j.mrc", np.ones((3, 4, 8), np.float32),
                                                                    "stack", ext=np.zeros(131072, "V1"),
                                                                    exttyp=b"\0\0\0\0"), "FEI_EPU"),
    ]
    # FEI1 named, but a byte count past the end of the file, and one with its sign bit set.
    for name, count in (("k.mrc", 10 ** 6), ("l.mrc", 0x80000300)):
        raw = bytearray((d / "h.mrc").read_bytes())
        struct.pack_into("<I", raw, 92, count)
        (d / name).write_bytes(bytes(raw))
        cases.append(("FEI1 with %d extended bytes" % count, d / name, "MRC_2000"))
    return cases


def test_mrc_flavours_of_mrcfile_files(tmp_path):
    for label, path, kind in mrcfile_cases(tmp_path):
        if not label.startswith("FEI1 with"):
            assert mrcfile.validate(str(path), print_file=open("/dev/null", "w")) or "FEI" in label \
                or "older" in label, label
        raw = path.read_bytes()
        assert probe(tmp_path, "mrcinfo", path.name).strip() == kind + "\\n", label
        assert path.read_bytes() == raw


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


def test_mrc_flavours_of_the_test_generators(tmp_path):
    # Every MRC and CCP4 file that the format and conversion tests make, against what it is:
    # mrcfile's maps, stacks and volume stacks of each mode in both byte orders (with and without an
    # extended header), the FEI, IMOD and pre-2000 layouts of the format tests and the fuzz seeds.
    for sub in ("formats", "fuzz"):
        sys.path.insert(0, str(kxtest.SOURCE / "tests" / sub))
    import make_seeds
    import mrcfam_util as mu
    import test_mrc_variants as variants
    files = []
    for mode in mrct.MODES:
        for kind, shape in mrct.SHAPES.items():
            for order in "<>":
                for ext in (None, np.zeros(96, "V1")):
                    p = tmp_path / ("m%d%s%s%d.mrc" % (mode, kind, "lb"[order == ">"], ext is None))
                    mrct.mrcfile_file(p, mrct.sample(mode, shape), order, kind, ext)
                    files.append((p, "MRC_2000"))
    for nz, label in ((3, b"Fei Company"), (2, b"")):
        p = tmp_path / ("fei%d.mrc" % nz)
        variants.fei_file(p, nz=nz, label=label)
        files.append((p, "FEI_EPU"))
    layouts = [(mu.mrc_header(8, 4, 2, 2, map_stamp=False), "OLD_MRC"),
               (mu.mrc_header(8, 4, 2, 2, order=">", map_stamp=False), "OLD_MRC"),
               (mu.mrc_header(8, 4, 2, 1, imod=(1146047817, 1)), "IMOD_MRC"),
               (mu.mrc_header(8, 4, 2, 2, nsymbt=64, version=20140, stamp=(68, 65, 0, 0)) + bytes(64), "MRC_2000")]
    seeds = {"volume": "MRC_2000", "stack16": "MRC_2000", "order312": "MRC_2000", "fei": "FEI_EPU",
             "imod": "IMOD_MRC", "ext": "MRC_2000", "volstack": "MRC_2000"}
    for name, raw in make_seeds.mrc_seeds():
        layouts.append((raw, seeds[name]))
    for i, (head, kind) in enumerate(layouts):
        p = tmp_path / ("l%d.mrc" % i)
        p.write_bytes(head + bytes(8 * 4 * 2 * 4))
        files.append((p, kind))
    got = [probe(tmp_path, "mrcinfo", p.name).strip() for p, _ in files]
    wrong = [(p.name, g, k) for (p, k), g in zip(files, got) if g != k + "\\n"]
    assert not wrong and len(files) == 77, wrong


def tiff_bytes(width, height, data, spp=1, bits=8, compression=1, photometric=1, rows=None, counts=None):
    """A little-endian TIFF of one strip (or `rows` a strip, the data split evenly) laid out by hand,
    with the tags as given, true or not."""
    rows = rows or height
    nstrips = -(-height // rows)
    counts = counts or [len(data) // nstrips] * nstrips
    entries = []
    head = 8
    ifd_size = 2 + 12 * 9 + 4
    extra = head + ifd_size
    offsets_at = extra
    counts_at = offsets_at + 4 * nstrips
    data_at = counts_at + 4 * nstrips
    offsets = [data_at + sum(counts[:i]) for i in range(nstrips)]

    def entry(tag, typ, count, value):
        entries.append(struct.pack("<HHII", tag, typ, count, value))
    entry(256, 4, 1, width)
    entry(257, 4, 1, height)
    entry(258, 3, 1, bits)
    entry(259, 3, 1, compression)
    entry(262, 3, 1, photometric)
    entry(273, 4, nstrips, offsets_at if nstrips > 1 else offsets[0])
    entry(277, 3, 1, spp)
    entry(278, 4, 1, rows)
    entry(279, 4, nstrips, counts_at if nstrips > 1 else counts[0])
    ifd = struct.pack("<H", len(entries)) + b"".join(entries) + struct.pack("<I", 0)
    arrays = struct.pack("<%dI" % nstrips, *offsets) + struct.pack("<%dI" % nstrips, *counts) if nstrips > 1 else \
        bytes(8)
    return b"II*\0" + struct.pack("<I", head) + ifd + arrays + data


def limited_probe(cwd, *args, memory=1 << 30):
    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (memory, memory))
    r = subprocess.run([str(PROBE), *map(str, args)], cwd=cwd, capture_output=True, text=True, timeout=60,
                       env=kxtest.base_env(), preexec_fn=limit)
    assert r.returncode == 0, r.stdout + r.stderr
    return r.stdout


def nearest(n_from, n_to):
    """The source index of each of n_to samples shrinking n_from ones, as the preview takes them."""
    out, s, err = [], 0, n_to
    for _ in range(n_to):
        out.append(s)
        s += n_from // n_to
        err -= n_from % n_to
        if err <= 0:
            err += n_to
            s += 1
    return out


def test_tiff_previews_check_the_header_against_the_file(tmp_path):
    import zlib
    # Headers the file cannot hold: a picture of 16384^2 from a few compressed bytes, thousands of
    # samples a pixel, strips past the end of the file, and 64 bits a sample.
    cases = {
        "huge.tif": tiff_bytes(16384, 16384, zlib.compress(bytes(4096)), compression=8),
        "samples.tif": tiff_bytes(8, 8, bytes(64), spp=4949),
        "past.tif": tiff_bytes(64, 64, bytes(100), counts=[4096]),
        "bits.tif": tiff_bytes(8, 8, bytes(512), bits=64),
    }
    for name, raw in cases.items():
        (tmp_path / name).write_bytes(raw)
        assert len(raw) < 4096 + 300
        assert limited_probe(tmp_path, "readtiff", name, 100, 100, "o.rgba", memory=512 << 20).strip() == "none", name
    # What the header says is there: read in strips into the preview's size, rows top first, and
    # the same pixels as the whole picture shrunk.
    rng = np.random.default_rng(2)
    grey = rng.integers(0, 256, (600, 1000), dtype=np.uint8)
    (tmp_path / "strips.tif").write_bytes(tiff_bytes(1000, 600, grey.tobytes(), rows=16,
                                                     counts=[16 * 1000] * 37 + [8 * 1000]))
    tifffile.imwrite(tmp_path / "zip.tif", np.zeros((9000, 9000), np.uint8), compression="zlib", rowsperstrip=64)
    for name, (h, w) in (("strips.tif", (600, 1000)), ("zip.tif", (9000, 9000))):
        out = limited_probe(tmp_path, "readtiff", name, 100, 100, "o.rgba", memory=256 << 20)
        assert out.split()[0] == "100x%d" % (100 * h // w), (name, out)
        if name == "strips.tif":
            ours = np.frombuffer((tmp_path / "o.rgba").read_bytes(), np.uint8).reshape(60, 100, 4)
            full = np.asarray(Image.open(tmp_path / name).convert("RGBA"))
            np.testing.assert_array_equal(ours, full[nearest(600, 60)][:, nearest(1000, 100)])
