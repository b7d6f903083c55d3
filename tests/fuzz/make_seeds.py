"""Small seed corpora of the fuzz targets, one directory per target, made with the generators of
the format tests (tests/formats) and with tifffile and PIL:  make_seeds.py OUTDIR"""
import io
import os
import struct
import sys

import numpy as np
import tifffile
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "formats"))
sys.path.insert(0, os.path.join(HERE, "..", "pylib"))
os.environ.setdefault("KX_TEST_ROOT", HERE)       # the test helpers look for an installation; none is run
os.environ.setdefault("KX_DRIVERS", HERE)

import dm_fixtures as dm  # noqa: E402
from mrcfam_util import mrc_header  # noqa: E402
import test_spider_files as spider  # noqa: E402


def ramp(shape, dtype):
    return (np.arange(int(np.prod(shape))) % 200).reshape(shape).astype(dtype)


def mrc_seeds():
    v = ramp((3, 4, 5), "<f4")
    yield "volume", mrc_header(5, 4, 3, 2, ispg=1, version=20140) + v.tobytes()
    yield "stack16", mrc_header(5, 4, 3, 1) + ramp((3, 4, 5), "<i2").tobytes()
    h = bytearray(mrc_header(5, 4, 3, 2, ispg=1, version=20140))
    struct.pack_into("<3i", h, 64, 3, 1, 2)
    yield "order312", bytes(h) + v.tobytes()
    ext = struct.pack("<32f", *([0.0] * 2 + [1.2e-5] * 3 + [0.0] * 2 + [-1e-6, 0, 0, 0, 1e-10, 0, 3e5] + [0.0] * 18))
    yield "fei", (mrc_header(5, 4, 1, 2, fei_words=(0, 32, 128), label=b"Fei Company", map_stamp=False) + ext +
                  ramp((4, 5), "<f4").tobytes())
    yield "imod", mrc_header(8, 4, 1, 0, imod=(1146047817, 1), map_stamp=False) + ramp((4, 8), "u1").tobytes()
    yield "ext", mrc_header(5, 4, 1, 2, nsymbt=64) + bytes(64) + ramp((4, 5), "<f4").tobytes()
    yield "volstack", mrc_header(5, 4, 4, 2, mz=2, ispg=401) + ramp((4, 4, 5), "<f4").tobytes()


def tiff_seeds():
    for name, kw, data in (("grey8", {}, ramp((6, 7), "u1")), ("grey16", {}, ramp((6, 7), "<u2")),
                           ("float", {}, ramp((6, 7), "<f4")), ("zip", {"compression": "zlib"}, ramp((16, 16), "u1")),
                           ("tiled", {"tile": (16, 16)}, ramp((20, 40), "u1")),
                           ("stack", {"photometric": "minisblack"}, ramp((3, 5, 6), "u1")),
                           ("rgb", {"photometric": "rgb"}, ramp((4, 5, 3), "u1"))):
        buf = io.BytesIO()
        tifffile.imwrite(buf, data, **kw)
        yield name, buf.getvalue()


def jpeg_seeds():
    for name, mode, kw in (("grey", "L", {}), ("colour", "RGB", {}), ("progressive", "L", {"progressive": True})):
        a = ramp((16, 24, 3) if mode == "RGB" else (16, 24), "u1")
        buf = io.BytesIO()
        Image.fromarray(a, mode).save(buf, "JPEG", **kw)
        yield name, buf.getvalue()


def pgm_seeds():
    a = ramp((5, 6), "u1")
    yield "p5", b"P5\n6 5\n255\n" + a.tobytes()
    yield "p5_16", b"P5\n6 5\n4095\n" + ramp((5, 6), ">u2").tobytes()
    yield "p2", b"P2\n# plain\n6 5\n255\n" + " ".join(str(v) for v in a.ravel()).encode() + b"\n"
    yield "p1", b"P1\n3 2\n0 1 0\n1 0 1\n"


def smv_seeds():
    a = ramp((6, 10), "<u2")
    for order, data in (("little_endian", a.tobytes()), ("big_endian", a.astype(">u2").tobytes())):
        text = ("{\nHEADER_BYTES=512;\nDIM=2;\nBYTE_ORDER=%s;\nTYPE=unsigned_short;\nSIZE1=10;\nSIZE2=6;\n"
                "PIXEL_SIZE=0.0512;\n}\n" % order)
        yield order, text.encode().ljust(512, b" ") + data


def spider_seeds():
    import pathlib
    import tempfile
    with tempfile.TemporaryDirectory() as d:
        p = pathlib.Path(d) / "s.spi"
        spider.write_image(p, ramp((4, 6), "f4"), "<")
        yield "image", p.read_bytes()
        spider.write_volume(p, ramp((3, 4, 6), "f4"), ">")
        yield "volume", p.read_bytes()
        spider.write_stack(p, ramp((2, 4, 6), "f4"), "<")
        yield "stack", p.read_bytes()


def dm_seeds():
    a = ramp((4, 6), "<f4")
    yield "dm3", dm.micrograph(3, a, 2)
    yield "dm4", dm.micrograph(4, ramp((4, 6), "<i2"), 1)
    yield "dm2", dm.dm2(ramp((4, 6), ">i2"), 1)


def tia_seeds():
    yield "series", dm.tia([(ramp((4, 6), "<f4"), 7), (ramp((4, 6), "<f4"), 7)])
    yield "old", dm.tia([(ramp((3, 5), "<i2"), 5)], version=528)


def viewer_header_seeds():
    # A pair's header file, which the target also reads as its data file.
    import pathlib
    import tempfile
    import korvex_pair as kp
    with tempfile.TemporaryDirectory() as d:
        for name, data, kw in (("pack", ramp((3, 4, 5), "u1"), {}), ("real_big", ramp((2, 3, 4), "f4"),
                                                                      {"realtype": kp.BIG}),
                               ("blocks", ramp((2, 4, 4), "<i2"), {"nblocks": 2})):
            base = pathlib.Path(d) / name
            kp.write_pair(base, data, **kw)
            yield name, base.with_suffix(".hed").read_bytes()


def plt_seeds():
    yield "curves", b"Title\nVertical\nHorizontal\n1 0 1\n0.5 1 1\n0.2 2 2\n\nT2\nV2\nH2\n3 1e-3 1\n"
    yield "ends", b"T\nV\nH\n  1.5   2.0   3  \r\n0 0 0\n9 9 9\n"
    yield "texts", b"1 2 3\n\n\n1\t2\t3\n-1 +2 100000\n"


def project_seeds():
    yield "pages", (b"0000_SINGLE_PARTICLES_ANALYIS:\n0020_MICROGRAPH_IMPORT: mics\n"
                    b"0440_CLASSUMS_FOR_NEXT_3D_RECONSTRUCTION: later\n0440_CLASSUMS_FOR_NEXT_3D_RECONSTRUCTION: earlier\n"
                    b"PAGE_07_023_runButtonName: findCTF\nPAGE_07_000_title: Correct CTF\n")
    yield "crlf", b"0000_SINGLE_PARTICLES_ANALYIS:\r\n0212_CTF_CORRECT_INPUT_MICROGRAPH: m\r\nPAGE_15_001_outputExtraction: x\r\n"
    yield "damaged", b"0300_LAST: 99999999999999999999999\n: no key\nPAGE_06_\n0250_PICK_REFERENCE: \x01\xff\n0330"


def settings_seeds():
    yield "sizes", b"FONTSIZE: 14\nPDF_ICON_SIZE: 200,300\nSTARTPAGE: Cube=/nonexistent.png\n"
    yield "huge", b"FONTSIZE: 99999999999\nPDF_ICON_SIZE: 43696,43696\n"
    # a BMP header promising 100000 x 100000 pixels
    yield "bmp", (b"BM" + (70).to_bytes(4, "little") + bytes(4) + (54).to_bytes(4, "little") + (40).to_bytes(4, "little")
                  + (100000).to_bytes(4, "little") + (100000).to_bytes(4, "little") + (1).to_bytes(2, "little")
                  + (24).to_bytes(2, "little") + bytes(24))


SEEDS = {"fuzz_mrc": mrc_seeds, "fuzz_tiff": tiff_seeds, "fuzz_jpeg": jpeg_seeds, "fuzz_pgm": pgm_seeds,
         "fuzz_smv": smv_seeds, "fuzz_spider": spider_seeds, "fuzz_dm": dm_seeds, "fuzz_tia": tia_seeds,
         "fuzz_viewer_header": viewer_header_seeds, "fuzz_viewer_mrcinfo": mrc_seeds, "fuzz_viewer_tiff": tiff_seeds,
         "fuzz_viewer_plt": plt_seeds, "fuzz_viewer_project": project_seeds, "fuzz_viewer_settings": settings_seeds}


def main(out):
    for target, make in SEEDS.items():
        d = os.path.join(out, target)
        os.makedirs(d, exist_ok=True)
        for name, data in make():
            if data:
                with open(os.path.join(d, name), "wb") as f:
                    f.write(data)


if __name__ == "__main__":
    main(sys.argv[1])
