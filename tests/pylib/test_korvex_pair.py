"""Self-tests of the image-pair oracle: byte-level fixtures worked out by hand, round trips in every
element type and number format, and the layout checks."""
import os
import struct

import numpy as np
import pytest

import korvex_pair as kp
from korvex_pair import BIG, LITTLE, VAX, PairError

FORMATS = [LITTLE, BIG, VAX]
FORMAT_IDS = ["little", "big", "vax"]


# --- slot table ---------------------------------------------------------------------------------

def test_slot_table_types_and_lookups():
    types = [s.type for s in kp.SLOTS]
    # Counted by hand from the table: REAL 18-23, 25-29, 50, 53-56, 65-67, 100-106, 108-120,
    # 123-199; CHAR 15, 30-49, 200-256.
    assert (types.count("INTG"), types.count("REAL"), types.count("CHAR")) == (62, 116, 78)
    assert [n for n, t in enumerate(types, 1) if t == "CHAR"] == \
        [15] + list(range(30, 50)) + list(range(200, 257))
    assert kp.SLOTS[108].label == "LOCOLD" and kp.SLOTS[108].type == "REAL"
    assert kp.SLOTS[106].label == "REF" and kp.SLOTS[106].type == "INTG"
    for label, slot in [("IMN", 1), ("ADDHEAD", 4), ("NMINUT", 9), ("RSIZE", 11), ("TITLE", 30),
                        ("NAME", 30), ("REALTYPE", 69), ("EIGVAL", 150), ("HISTORY", 200),
                        ("RESOL", 123), ("FABOSA", 105), ("WAVESTEP", 29), ("MNUMBER", 52)]:
        assert kp.LOOKUP[label] == slot
    for refused in ["NMINUTE", "FREE", "COOSMSA", "imn", " IMN"]:
        assert refused not in kp.LOOKUP
    assert kp.SLOTS[149].label == "COOSMSA" and kp.SLOTS[8].label == "NMINUTE"
    taken = {s.number for s in kp.SLOTS if s.taken_over}
    assert taken == ({12, 16, 17, 20, 21} | set(range(24, 30)) | set(range(50, 61))
                     | {65, 66, 67} | set(range(70, 94)) | set(range(100, 200)))


def test_header_values_and_texts():
    h = kp.Header({"TITLE": "a test image", "NMINUTE": 7, 20: 1.5, "HISTORY": "x" * 228})
    assert h["NAME"] == "a test image".ljust(80) and h[30] == "a te" and h[32] == "mage"
    assert h["NMINUT"] == 7 and h["USER1"] == 1.5 and h["HISTORY"] == "x" * 228
    d = h.as_dict()
    assert d["NMINUTE"] == 7 and len(d["COOSMSA"]) == 69 and len(d["FREE"]) == 16
    assert d["IMAVERS"] == kp.DEFAULT_IMAVERS
    for bad in [{"TITLE": "y" * 81}, {"IXLP": 2**31}, {"TYPE": "LONGER"}, {"IMN": 1.5}]:
        with pytest.raises(PairError):
            kp.Header(bad)
    with pytest.raises(KeyError):
        h["FREE"]


# --- byte-level fixtures ------------------------------------------------------------------------

@pytest.mark.parametrize("fmt, key, value, offset, expected", [
    (LITTLE, "IXLP", 100, 48, "64 00 00 00"),
    (BIG, "IXLP", 100, 48, "00 00 00 64"),
    (VAX, "IXLP", 100, 48, "64 00 00 00"),
    (BIG, "IMN", -2, 0, "ff ff ff fe"),
    (LITTLE, "AVDENS", 1.0, 68, "00 00 80 3f"),
    (BIG, "AVDENS", 1.0, 68, "3f 80 00 00"),
    (VAX, "AVDENS", 1.0, 68, "80 40 00 00"),
    (LITTLE, "SIGMA", -2.5, 72, "00 00 20 c0"),
    (BIG, "SIGMA", -2.5, 72, "c0 20 00 00"),
    # -2.5 = -0.625 x 2^2: sign 1, exponent 130, fraction 0x200000 -> words C120 0000
    (VAX, "SIGMA", -2.5, 72, "20 c1 00 00"),
    (VAX, "USER1", 0.0, 76, "00 00 00 00"),
    (LITTLE, "REALTYPE", LITTLE, 272, "02 02 02 02"),
    (BIG, "REALTYPE", BIG, 272, "04 04 04 04"),
    (VAX, "REALTYPE", VAX, 272, "00 00 00 01"),
    (BIG, "TYPE", "REAL", 56, "52 45 41 4c"),
    (VAX, "TITLE", "Ab", 116, "41 62 20 20"),
])
def test_header_word_bytes(fmt, key, value, offset, expected):
    h = kp.Header({key: value, "REALTYPE": fmt})
    raw = kp.encode_header(h)
    assert len(raw) == 1024
    assert raw[offset:offset + 4].hex(" ") == expected
    back = kp.decode_header(raw)
    assert back == h and back[key] == (value.ljust(80) if key == "TITLE" else value)


def test_char_word_keeps_all_byte_values():
    h = kp.Header({"TYPE": "ab\x00\xff", "REALTYPE": BIG})
    raw = kp.encode_header(h)
    assert raw[56:60] == b"ab\x00\xff"
    assert kp.decode_header(raw)["TYPE"] == "ab\x00\xff"


def _byte_rule_dec_to_vax(le_bytes):
    """The byte rule of the library's converter: b0 b1 b2 b3 -> b2, b3 + 1, b0, b1 (no change
    to a zero byte)."""
    b = np.frombuffer(le_bytes, np.uint8).reshape(-1, 4)
    out = np.stack([b[:, 2], np.where(b[:, 3] == 0, 0, b[:, 3] + 1), b[:, 0], b[:, 1]], axis=1)
    return out.astype(np.uint8).tobytes()


def test_vax_codec_agrees_with_byte_rule_on_normal_values():
    rng = np.random.default_rng(1)
    mags = np.ldexp(rng.uniform(1, 2, 4000), rng.integers(-124, 126, 4000))
    x = (mags * rng.choice([-1, 1], 4000)).astype(np.float32)
    x = np.concatenate([x, np.float32([1, -1, 0.5, 1.5e38, -1.5e-37, 1e-20])])
    vax = kp.float32_to_vax(x)
    assert vax == _byte_rule_dec_to_vax(x.astype("<f4").tobytes())
    np.testing.assert_array_equal(kp.vax_to_float32(vax), x)


def test_vax_codec_limits():
    assert kp.float32_to_vax([0.0, -0.0, 1e-45]) == bytes(12)        # below range -> 0
    assert kp.vax_to_float32(bytes(4))[0] == 0.0
    for bad in [np.inf, np.nan, 2.0**127]:
        with pytest.raises(PairError):
            kp.float32_to_vax([bad])
    assert kp.vax_to_float32(kp.float32_to_vax([2.0**127 * 0.99]))[0] == np.float32(2.0**127 * 0.99)
    with pytest.raises(PairError, match="reserved operand"):
        kp.vax_to_float32(bytes.fromhex("00800000"))


# --- round trips --------------------------------------------------------------------------------

def _sections(etype, count=3, shape=(2, 3)):
    n = count * shape[0] * shape[1]
    base = np.arange(n).reshape(count, *shape)
    values = {
        "PACK": np.where(base % 2, 255 - base, base),
        "INTG": np.where(base % 2, -32768 + base, 32767 - base),
        "LONG": np.where(base % 2, -2**31 + base, 2**31 - 1 - base),
        "LRGE": np.where(base % 2, -2**62 - base, 2**62 + base),
        "REAL": (base - 7.25) * 1.0e3,
        "COMP": (base - 3.5) + 1j * (base * 0.125 - 1e-3),
        "DBLE": (base - 7.0) / 3.0,
    }[etype]
    return values.astype(kp.ELEMENT_DTYPE[etype])


@pytest.mark.parametrize("fmt", FORMATS, ids=FORMAT_IDS)
@pytest.mark.parametrize("etype", list(kp.ELEMENT_SIZE))
def test_round_trip(tmp_path, etype, fmt):
    data = _sections(etype)
    base = tmp_path / "pair"
    headers = [{"TITLE": f"section {n}", "HISTORY": "made; by hand;", "USER1": -0.5 * n,
                "IXOLD": -n, "ANGLE": 12.5, "EIGVAL": 3.25} for n in range(1, 4)]
    if etype == "DBLE" and fmt == VAX:
        with pytest.raises(PairError, match="VAX"):
            kp.write_pair(base, data, realtype=fmt, headers=headers)
        return
    extra = [np.arange(256) * 0.5 + n for n in range(3)]
    written = kp.write_pair(base, data, realtype=fmt, headers=headers, nblocks=2, extra=extra)

    size = kp.ELEMENT_SIZE[etype]
    assert os.path.getsize(tmp_path / "pair.hed") == 3 * 2 * 1024
    assert os.path.getsize(tmp_path / "pair.img") == 3 * 6 * size
    pair = kp.read_pair(tmp_path / "pair.img")
    assert pair.etype == etype and pair.nblocks == 2
    assert pair.stack().dtype == kp.ELEMENT_DTYPE[etype]
    np.testing.assert_array_equal(pair.stack(), data)
    assert pair.headers == written
    for n, loc in enumerate(pair.locations, 1):
        h = loc.header
        assert (h["IMN"], h["IFOL"], h["IXLP"], h["IYLP"], h["TYPE"], h["REALTYPE"]) == \
            (n, 2 if n == 1 else 0, 2, 3, etype, fmt)
        assert (h["IZLP"], h["I4LP"]) == ((1, 3) if n == 1 else (1, 0))
        assert h["TITLE"].rstrip() == f"section {n}" and h["HISTORY"].rstrip() == "made; by hand;"
        assert (h["USER1"], h["IXOLD"], h["ANGLE"], h[150]) == (-0.5 * n, -n, 12.5, 3.25)
        np.testing.assert_array_equal(loc.extra_values(), extra[n - 1])


def test_mixed_formats_and_given_volume_counts(tmp_path):
    data = np.linspace(-1, 1, 4 * 5 * 2).reshape(4, 5, 2).astype(np.float32)
    written = kp.write_pair(tmp_path / "v", data, realtype=[VAX, BIG, LITTLE, VAX],
                            headers={"IZLP": 2})
    assert (written[0]["IZLP"], written[0]["I4LP"]) == (2, 2)
    pair = kp.read_pair(tmp_path / "v.hed")
    assert [h["REALTYPE"] for h in pair.headers] == [VAX, BIG, LITTLE, VAX]
    np.testing.assert_array_equal(pair.stack(), data)
    with pytest.raises(PairError, match="IZLP"):
        kp.write_pair(tmp_path / "w", data, headers={"IZLP": 3})


def test_pack_bytes_are_unsigned(tmp_path):
    kp.write_pair(tmp_path / "p", np.array([[0, 127, 128, 255]]), etype="PACK")
    assert (tmp_path / "p.img").read_bytes() == bytes([0, 127, 128, 255])
    np.testing.assert_array_equal(kp.read_pair(tmp_path / "p").stack(), [[[0, 127, 128, 255]]])
    kp.write_pair(tmp_path / "s", np.array([[-1, -128]], np.int8))
    assert (tmp_path / "s.img").read_bytes() == b"\xff\x80"
    for bad in [[[256]], [[-1]], [[1.5]]]:
        with pytest.raises(PairError):
            kp.write_pair(tmp_path / "q", np.array(bad), etype="PACK")


def test_long_byte_order_depends_on_header_format(tmp_path):
    kp.write_pair(tmp_path / "b", np.array([[1]], np.int32), realtype=BIG)
    assert (tmp_path / "b.img").read_bytes() == b"\x00\x00\x00\x01"
    assert kp.read_pair(tmp_path / "b").stack()[0, 0, 0] == 1
    kp.write_pair(tmp_path / "l", np.array([[0]], np.int32), realtype=LITTLE)
    (tmp_path / "l.img").write_bytes(b"\x00\x00\x00\x01")
    assert kp.read_pair(tmp_path / "l").stack()[0, 0, 0] == 16777216


def test_byte_positions_of_locations(tmp_path):
    comp = np.zeros((3, 4, 4), np.complex64)
    comp[2, 0, 0], comp[2, 0, 1] = 1 + 2j, -1
    kp.write_pair(tmp_path / "c", comp, realtype=BIG)
    img = (tmp_path / "c.img").read_bytes()
    assert len(img) == 3 * 128
    assert img[256:272].hex(" ") == "3f 80 00 00 40 00 00 00 bf 80 00 00 00 00 00 00"

    kp.write_pair(tmp_path / "n", np.zeros((2, 1, 1), np.float32), nblocks=3, realtype=BIG)
    hed = (tmp_path / "n.hed").read_bytes()
    assert len(hed) == 2 * 3072
    assert hed[3072:3076] == struct.pack(">i", 2)                  # IMN of location 2
    assert hed[3072 + 12:3072 + 16] == struct.pack(">i", 3)        # its NBLOCKS
    assert hed[1024:3072] == bytes(2048)                           # location 1's extra blocks


# --- layout checks ------------------------------------------------------------------------------

def _append(name, data):
    def damage(base):
        with open(str(base) + name, "ab") as f:
            f.write(data)
    return damage


def _truncate(name, by):
    def damage(base):
        path = str(base) + name
        os.truncate(path, os.path.getsize(path) - by)
    return damage


def _patch(location, key, value):
    return lambda base: kp.patch_slot(base, location, key, value)


def _reserved_operand_in_data(base):
    with open(str(base) + ".img", "r+b") as f:
        f.write(bytes.fromhex("00800000"))


@pytest.mark.parametrize("nblocks, fmt, etype, damage, message", [
    (1, LITTLE, "REAL", _append(".hed", b"\0"), "multiple of 1024"),
    (2, LITTLE, "REAL", _truncate(".hed", 1024), "NBLOCKS 2"),
    (1, BIG, "REAL", _truncate(".img", 1), "does not match"),
    (1, LITTLE, "INTG", _append(".img", b"\0\0"), "does not match"),
    (1, BIG, "REAL", _patch(1, "IFOL", 3), "IFOL 3"),
    (1, VAX, "REAL", _patch(1, "I4LP", 2), "IZLP 1 x I4LP 2"),
    (1, BIG, "REAL", _patch(2, "IXLP", 5), "location 2 has IXLP 5"),
    (2, LITTLE, "REAL", _patch(3, "NBLOCKS", 1), "location 3 has NBLOCKS 1"),
    (1, LITTLE, "REAL", _patch(3, "IMN", 7), "location 3 has IMN 7"),
    (1, LITTLE, "REAL", _patch(2, "IFOL", 2), "location 2 has IFOL 2"),
    (1, LITTLE, "REAL", _patch(2, "TYPE", "LONG"), "location 2 has TYPE"),
    (1, BIG, "REAL", _patch(1, "TYPE", "ABCD"), "unknown element type 'ABCD'"),
    (1, LITTLE, "REAL", _patch(2, "REALTYPE", 0), "unknown number format"),
    (1, LITTLE, "REAL", _patch(1, "IYLP", 0), "IYLP 0"),
    (1, LITTLE, "DBLE", _patch(1, "REALTYPE", VAX), "VAX format cannot be converted"),
    (1, VAX, "REAL", _reserved_operand_in_data, "reserved operand"),
    (1, LITTLE, "REAL", lambda base: os.remove(str(base) + ".img"), "No such file"),
])
def test_layout_faults_are_refused(tmp_path, nblocks, fmt, etype, damage, message):
    base = tmp_path / "bad"
    kp.write_pair(base, _sections(etype), realtype=fmt, nblocks=nblocks)
    kp.read_pair(base)
    damage(base)
    with pytest.raises(PairError, match=message):
        kp.read_pair(base)


def test_lenient_read_takes_location_one_as_the_library_does(tmp_path):
    base = tmp_path / "lax"
    data = _sections("REAL")
    kp.write_pair(base, data)
    kp.patch_slot(base, 2, "IXLP", 9)
    kp.patch_slot(base, 3, "REALTYPE", 0)
    kp.patch_slot(base, 1, "IFOL", 0)
    pair = kp.read_pair(base, strict=False)
    np.testing.assert_array_equal(pair.stack(), data)
    assert pair.headers[1]["IXLP"] == 9 and pair.headers[2]["REALTYPE"] == 0


def test_headers_alone_read_as_the_whole_pair_gives_them(tmp_path):
    base = tmp_path / "h"
    kp.write_pair(base, np.zeros((3, 4, 2), np.float32), realtype=[VAX, BIG, LITTLE], nblocks=2,
                  headers=[{"PIXSIZE": 1.5 * n} for n in range(1, 4)])
    assert kp.read_headers(base) == kp.read_pair(base).headers
    (tmp_path / "h.img").unlink()                      # the data file is not read
    assert [h["PIXSIZE"] for h in kp.read_headers(base)] == [1.5, 3.0, 4.5]
    _truncate(".hed", 1024)(base)
    with pytest.raises(PairError, match="NBLOCKS 2"):
        kp.read_headers(base)
    _patch(1, "REALTYPE", 0)(base)
    with pytest.raises(PairError, match="unknown number format"):
        kp.read_headers(base)


def test_pair_paths_replace_the_extension():
    assert kp.pair_paths("dir/a.img") == ("dir/a.hed", "dir/a.img")
    assert kp.pair_paths("dir/a") == ("dir/a.hed", "dir/a.img")
