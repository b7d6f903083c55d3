"""The front end's own readers of image pairs against independent ones: pairs written by the pair
oracle (korvex_pair) in the five element types, both byte orders and with added header blocks,
and a pair written by the real fx2fx from an mrcfile-made MRC file. Header fields and words are
checked against Python's struct, pixels against numpy's reading of the same .img file, and the
grey levels of get_image against numpy for every contrast mode."""
import struct
import subprocess
import sys

import numpy as np
import pytest

import korvex_pair as kp
import kxtest
from viewer_oracles import grey_oracle, values_of

sys.path.insert(0, str(kxtest.SOURCE / "tests" / "fx2fx"))
import test_fx2fx_mrc as mrct  # noqa: E402  (its MRC writer and fx2fx run)

PROBE = kxtest.driver("kx_viewprobe")
TYPES = ["PACK", "INTG", "LONG", "REAL", "COMP"]
ORDERS = {"little": kp.LITTLE, "big": kp.BIG}


def probe(cwd, *args, stdin=None):
    r = subprocess.run([str(PROBE), *map(str, args)], cwd=cwd, capture_output=True, text=True, timeout=60,
                       env=kxtest.base_env(), input=stdin)
    assert r.returncode == 0, r.stdout + r.stderr
    return r.stdout


def record(cwd, hed, k):
    """Record k through the accessor: 256 host-order words as bytes (little-endian host)."""
    lines = probe(cwd, "record", hed, k).split()
    assert len(lines) == 256, lines
    return b"".join(struct.pack("<I", int(w, 16)) for w in lines)


def images(cwd, name, requests):
    """get_image for each request (loc, min, max, count, inv, hdr, sigma, factor): the grey levels or None."""
    text = "".join("%s %s g%d.pgm\n" % (name, " ".join(map(str, r)), i) for i, r in enumerate(requests))
    out = probe(cwd, "image", "-", stdin=text)
    shown = [l for l in out.splitlines() if l.startswith("image=")]
    assert len(shown) == len(requests), out
    return [None if l == "image=none" else read_pgm(cwd / ("g%d.pgm" % i)) for i, l in enumerate(shown)]


def fields(text):
    out = {}
    for line in text.splitlines():
        if "=" in line and not line.startswith("ALERT"):
            k, v = line.split("=", 1)
            out[k] = v
    return out


def alerts(text):
    return [l[len("ALERT: "):] for l in text.splitlines() if l.startswith("ALERT: ")]


def sample(etype, shape, seed=3):
    rng = np.random.default_rng(seed)
    if etype == "PACK":
        return rng.integers(0, 256, shape).astype(np.uint8)
    if etype == "INTG":
        return rng.integers(-30000, 30000, shape).astype(np.int16)
    if etype == "LONG":
        return rng.integers(-2_000_000, 2_000_000, shape).astype(np.int32)
    if etype == "REAL":
        return rng.normal(5, 3, shape).astype(np.float32)
    return (rng.normal(0, 2, shape) + 1j * rng.normal(1, 2, shape)).astype(np.complex64)


def read_pgm(path):
    raw = path.read_bytes()
    parts = raw.split(b"\n", 3)
    w, h = map(int, parts[1].split())
    return np.frombuffer(parts[3], np.uint8).reshape(h, w)


def write(tmp_path, etype, order, nblocks=1, count=3, shape=(5, 7)):
    data = sample(etype, (count, *shape))
    headers = {"TITLE": "A title of twenty-one".ljust(80), "HISTORY": "history words".ljust(228), "PIXSIZE": 1.25,
               "DENSMAX": 9.5, "DENSMIN": -2.5, "ALPHA": 10.4, "BETA": 20.5, "GAMMA": -30.5, "REF3D": 3}
    kp.write_pair(tmp_path / "p", data, etype=etype, realtype=ORDERS[order], headers=headers, nblocks=nblocks)
    return data


def raw_word(tmp_path, k, n, nblocks, order, fmt):
    raw = (tmp_path / "p.hed").read_bytes()
    at = (k - 1) * nblocks * 1024 + (n - 1) * 4
    prefix = "" if fmt == "4s" else (">" if order == "big" else "<")
    return struct.unpack_from(prefix + fmt, raw, at)[0]


@pytest.mark.parametrize("nblocks", [1, 2])
@pytest.mark.parametrize("order", list(ORDERS))
@pytest.mark.parametrize("etype", TYPES)
def test_readers_words_and_pixels(tmp_path, etype, order, nblocks):
    data = write(tmp_path, etype, order, nblocks)
    pair = kp.read_pair(tmp_path / "p")
    h = pair.headers[0]
    for mode in ("get", "read"):
        f = fields(probe(tmp_path, "header", mode, "p"))
        size = kp.ELEMENT_SIZE[etype]
        assert f["valid"] == "1"
        assert (int(f["width"]), int(f["height"]), int(f["imageCount"])) == (7, 5, 3)
        assert (f["type"], int(f["bytesPerImage"]), int(f["headerBlocks"])) == (etype, 35 * size, nblocks)
        assert float(f["densMax"]) == 9.5 and float(f["densMin"]) == -2.5 and float(f["pixelSize"]) == 1.25
        assert int(f["headerWords"]) == 256  # record 1; the others through the accessor
    # Records 1 and 3 through the accessor against struct: numeric words in the file's order, text
    # words (TYPE, title, history) and REALTYPE as stored.
    raw = (tmp_path / "p.hed").read_bytes()
    prefix = ">" if order == "big" else "<"
    for k in (1, 3):
        got = record(tmp_path, "p.hed", k)
        at = (k - 1) * nblocks * 1024
        for n in range(1, 257):
            stored = raw[at + (n - 1) * 4:at + n * 4]
            text = n == 15 or 30 <= n <= 49 or n >= 200 or n == 69
            want = stored if text else struct.pack("<I", struct.unpack(prefix + "I", stored)[0])
            assert got[(n - 1) * 4:n * 4] == want, (k, n)
        assert struct.unpack_from("<i", got, 12 * 4)[0] == 5 and got[14 * 4:15 * 4] == etype.encode()
    assert probe(tmp_path, "word", "p.hed", 1, 15, "text").strip() == etype
    assert h["TITLE"].startswith("A ti")
    # The pixels: grey levels of every location against numpy's reading of the .img.
    stack = pair.stack()
    np.testing.assert_array_equal(stack, data)
    for loc, grey in zip((1, 3), images(tmp_path, "p", [(1, 0, 0, 1, 0, 0, 0, 3), (3, 0, 0, 1, 0, 0, 0, 3)])):
        np.testing.assert_array_equal(grey, grey_oracle(values_of(stack[loc - 1:loc])))


@pytest.mark.parametrize("order", list(ORDERS))
def test_patches_are_read_back_in_both_orders(tmp_path, order):
    write(tmp_path, "REAL", order, nblocks=2)
    assert probe(tmp_path, "patch", "p.hed", 2, 74, "int", 12).strip() == "patched"
    assert probe(tmp_path, "patch", "p.hed", 3, 123, "real", 0.75).strip() == "patched"
    pair = kp.read_pair(tmp_path / "p")
    assert pair.headers[1]["NUMFRAME"] == 12 and pair.headers[0]["NUMFRAME"] == 0
    assert pair.headers[2]["PIXSIZE"] == 0.75
    assert raw_word(tmp_path, 2, 74, 2, order, "i") == 12


def test_realtype_zero_and_vax(tmp_path):
    write(tmp_path, "INTG", "little")
    raw = bytearray((tmp_path / "p.hed").read_bytes())
    for k in range(3):
        raw[k * 1024 + 68 * 4:k * 1024 + 69 * 4] = b"\0\0\0\0"   # REALTYPE 0: the host's format
    (tmp_path / "p.hed").write_bytes(bytes(raw))
    f = fields(probe(tmp_path, "header", "get", "p"))
    assert (f["valid"], f["width"], f["height"]) == ("1", "7", "5")

    kp.write_pair(tmp_path / "v", sample("REAL", (2, 4, 4)), realtype=kp.VAX)
    out = probe(tmp_path, "header", "get", "v")
    assert alerts(out) == ["KORVEX number format VAX currently not supported"]
    assert fields(out)["valid"] == "0"
    out = probe(tmp_path, "header", "read", "v")
    assert alerts(out) == [] and fields(out)["valid"] == "0"
    assert "VAX currently not supported" in probe(tmp_path, "word", "v.hed", 1, 13, "int")


# Rows: minimum, maximum, count, inverse, header limits, sigma, factor, location.
MODES = [
    (0, 0, 1, 0, 0, 0, 3, 1),     # local
    (0, 0, 1, 1, 0, 0, 3, 2),     # local, inverse
    (0, 0, 1, 0, 0, 1, 3, 1),     # local 3 x sigma
    (0, 0, 1, 0, 0, 1, 4, 3),     # local 4 x sigma
    (-1, 6, 1, 0, 0, 0, 3, 1),    # given limits
    (0, 5, 1, 0, 0, 1, 3, 2),     # 0 and 5 are limits, and win over sigma
    (0, 0, 1, 0, 1, 0, 3, 1),     # header limits (DENSMIN, DENSMAX of the record)
    (0, 0, 3, 0, 0, 0, 3, 1),     # three images averaged
    (0, 0, 0, 0, 0, 0, 3, 1),     # count 0 reads one
    (0, 0, 9, 0, 0, 1, 3, 2),     # a count past the end reads to the last image
]


@pytest.mark.parametrize("order", list(ORDERS))
@pytest.mark.parametrize("etype", TYPES)
def test_get_image_for_every_mode(tmp_path, etype, order):
    data = write(tmp_path, etype, order, nblocks=2)
    v = values_of(data)
    got = images(tmp_path, "p", [(loc, mn, mx, count, inv, hdr, sigma, factor)
                                 for mn, mx, count, inv, hdr, sigma, factor, loc in MODES])
    for grey, (mn, mx, count, inv, hdr, sigma, factor, loc) in zip(got, MODES):
        assert grey is not None and grey.shape == (5, 7)
        if hdr:
            mn, mx = -2.5, 9.5
        n = min(max(count, 1), 3 - loc + 1)
        want = grey_oracle(v[loc - 1:loc - 1 + n], mn, mx, bool(sigma), factor, bool(inv))
        np.testing.assert_array_equal(grey, want, err_msg=str((mn, mx, count, inv, sigma)))


def test_pairs_written_by_fx2fx(tmp_path):
    data = mrct.sample(2, (4, 6, 5))
    mrct.mrcfile_file(tmp_path / "in.mrc", data, "<", "stack")
    mrct.ok(mrct.fx(tmp_path))
    pair = kp.read_pair(tmp_path / "out")
    f = fields(probe(tmp_path, "header", "read", "out.hed"))
    assert (f["valid"], f["width"], f["height"], f["imageCount"], f["type"]) == ("1", "5", "6", "4", pair.etype)
    assert float(f["densMax"]) == pytest.approx(pair.headers[0]["DENSMAX"])
    stack = pair.stack()
    for loc, grey in zip((1, 4), images(tmp_path, "out", [(1, 0, 0, 1, 0, 0, 0, 3), (4, 0, 0, 1, 0, 0, 0, 3)])):
        np.testing.assert_array_equal(grey, grey_oracle(values_of(stack[loc - 1:loc])))
    # fx2fx writes the history words: the accessor hands them on unchanged.
    raw = (tmp_path / "out.hed").read_bytes()
    assert probe(tmp_path, "word", "out.hed", 1, 200, "text").rstrip("\n") == raw[199 * 4:200 * 4].decode("latin-1")


def test_real_images_with_nan_and_infinities(tmp_path):
    # REAL data with NaN (the first pixel among them) and infinities: the local limits and the
    # sigma limits are those of the finite values; a NaN pixel shows at the lowest level.
    data = np.random.default_rng(3).normal(50, 10, (3, 40, 37)).astype(np.float32)
    data[0, 0, 0] = np.nan
    data[0, 5, 3:9] = np.nan
    data[1, 7, 7] = np.inf
    data[1, 8, 8] = -np.inf
    data[2] = np.nan
    kp.write_pair(tmp_path / "n", data, etype="REAL")
    modes = [(0, 0, 1, 0, 0, 0, 3, 1), (0, 0, 1, 0, 0, 1, 3, 1), (0, 0, 1, 1, 0, 1, 4, 2), (0, 0, 1, 0, 0, 0, 3, 2),
             (0, 0, 1, 0, 0, 1, 3, 3), (0, 0, 1, 0, 0, 0, 3, 3)]
    got = images(tmp_path, "n", [(loc, mn, mx, count, inv, hdr, sigma, factor)
                                 for mn, mx, count, inv, hdr, sigma, factor, loc in modes])
    for grey, (mn, mx, count, inv, hdr, sigma, factor, loc) in zip(got, modes):
        want = grey_oracle(data[loc - 1:loc], mn, mx, bool(sigma), factor, bool(inv))
        np.testing.assert_array_equal(grey, want, err_msg=str((loc, sigma, factor)))
        if loc < 3:
            assert len(np.unique(grey)) > 100  # a picture, not one level
    assert (got[0][0, 0], got[0][1, 1] > 0) == (0, True)
    out = probe(tmp_path, "image", "n", 1, 0, 0, 1, 0, 0, 0, 3, "l.pgm")
    finite = data[0][np.isfinite(data[0])]
    assert float(fields(out)["localMinimum"]) == pytest.approx(float(finite.min()))
    assert float(fields(out)["localMaximum"]) == pytest.approx(float(finite.max()))
