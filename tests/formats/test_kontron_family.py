"""KONTRON files: fixtures made by a generator written from the published layout (17 unsigned
two-byte values, a free text, blank padding to whole 128-byte blocks, then one-byte images), read
through the family's reader and the typed raw reader; files written by the family's writer read
by the reader and by the generator's reader; hostile headers refused with a clear message."""
import struct
from pathlib import Path

import numpy as np
import pytest

from fam15a_util import family, save
IDS = (4679, 45165, 17185)


# ---- generator and reader ------------------------------------------------------------------------

def kontron_file(path, images, text=b"", blocks=None, values=None, text_length=None, truncate=None):
    """images: a list of (lines, pixels per line) uint8 arrays."""
    lines, pixels = images[0].shape
    v = [0] * 17
    nblocks = blocks if blocks is not None else max(1, -(-(34 + len(text)) // 128))
    v[0], v[1], v[2], v[3], v[4], v[5], v[6] = nblocks, IDS[0], IDS[1], pixels, lines, IDS[2], len(images)
    v[16] = len(text) if text_length is None else text_length
    for k, value in (values or {}).items():
        v[k - 1] = value
    head = struct.pack("<17H", *v) + text
    head = head.ljust(nblocks * 128, b" ") if nblocks * 128 >= len(head) else head
    body = head + b"".join(np.ascontiguousarray(i, "u1").tobytes() for i in images)
    save(path, body, truncate)


def read_kontron(path):
    raw = Path(path).read_bytes()
    v = struct.unpack_from("<17H", raw, 0)
    hlen = v[0] * 128
    text = raw[34:34 + v[16]]
    pad = raw[34 + v[16]:hlen]
    data = np.frombuffer(raw, "u1", offset=hlen)
    assert data.size == v[3] * v[4] * v[6]
    return v, text, pad, data


# ---- driver --------------------------------------------------------------------------------------

read, write = family("KONTRON")


# ---- import --------------------------------------------------------------------------------------

@pytest.mark.parametrize("text,shown", [
    (b"short text", [" KONTRON header text         : short text"]),
    (b"m" * 60, [" KONTRON header text         : ", " " + "m" * 60]),
    (b"0123456789" * 9, [" KONTRON header text (part)  : ", " " + ("0123456789" * 5)[:48]]),
])
def test_read(tmp_path, text, shown):
    rng = np.random.default_rng(1)
    img = rng.integers(0, 256, (6, 10), endpoint=False).astype("u1")
    path = tmp_path / "k.img"
    kontron_file(path, [img], text=text)
    r, f, back = read(tmp_path, path)
    assert r.status == 0, r.stdout
    assert (f["type"], f["unsigned"], f["hlen"]) == ("PACK", "1", str(128 * max(1, -(-(34 + len(text)) // 128))))
    assert (f["IXLP"], f["IYLP"], f["IZLP"], f["I4LP"], f["IFOL"]) == ("6", "10", "1", "1", "0")
    assert f["text"] == text.decode()
    lines = r.stdout.split("\n")
    at = lines.index(shown[0])
    assert lines[at:at + len(shown)] == shown
    assert " Number of pixels per line   : 10" in lines and " Number of lines per image   : 6" in lines
    np.testing.assert_array_equal(back, img.ravel())


def test_long_text_is_cut_and_header_length_kept(tmp_path):
    text = bytes(range(65, 91)) * 40  # 1040 bytes
    img = np.arange(12, dtype="u1").reshape(3, 4)
    path = tmp_path / "k.img"
    kontron_file(path, [img], text=text[:1000], blocks=9)
    r, f, back = read(tmp_path, path)
    assert r.status == 0, r.stdout
    assert f["hlen"] == str(9 * 128) and f["text"] == text[:800].decode()
    np.testing.assert_array_equal(back, img.ravel())


@pytest.mark.parametrize("values,message", [
    ({3: 45164}, "**ERROR: Unknown KONTRON internal image ID2 found (GET_HEADER_KONTRON)"),
    ({2: 1, 3: 45164}, "**ERROR: Unknown KONTRON internal image ID1 found (GET_HEADER_KONTRON)"),
    ({6: 0}, "**ERROR: Unknown KONTRON internal image ID3 found (GET_HEADER_KONTRON)"),
])
def test_identifiers(tmp_path, values, message):
    path = tmp_path / "k.img"
    kontron_file(path, [np.zeros((2, 2), "u1")], values=values)
    r, _, _ = read(tmp_path, path)
    assert r.status == 1 and message in r.stdout


# ---- export --------------------------------------------------------------------------------------

@pytest.mark.parametrize("text,blocks,blanks", [("", 1, 94), ("t" * 94, 1, 0), ("u" * 95, 2, 127), ("v" * 100, 2, 122)])
def test_written_file(tmp_path, text, blocks, blanks):
    rng = np.random.default_rng(3)
    vals = rng.integers(0, 256, 512 * 256).astype("f8")
    path = tmp_path / "w.img"
    keys = dict(IXLP=512, IYLP=256, IZLP=1, IFOL=0)
    if text:
        keys["text"] = text
    r = write(tmp_path, path, "PACK", vals, **keys)
    assert r.status == 0, r.stdout
    v, t, pad, data = read_kontron(path)
    # the pixels per line in value 4 and the lines in value 5, as the reader takes them
    assert v[:7] == (blocks, 4679, 45165, 256, 512, 17185, 1) and v[7:16] == (0,) * 9 and v[16] == len(text)
    assert t == text.encode() and pad == b" " * blanks
    np.testing.assert_array_equal(data, vals)
    r, f, back = read(tmp_path, path)
    assert (f["IXLP"], f["IYLP"], f["text"]) == ("512", "256", text)
    np.testing.assert_array_equal(back, vals)


@pytest.mark.parametrize("etype,message", [
    ("REAL", "**ERROR: Export image format not allowed: REAL(PUT_HEADER_KONTRON)"),
    ("INTG", "**ERROR: Export image format not allowed: INTG(PUT_HEADER_KONTRON)"),
    ("COMP", "**ERROR: Complex images cannot be converted (PUT_HEADER_KONTRON)"),
    ("ABCD", "**ERROR: Export image format not recognized: ABCD (PUT_HEADER_KONTRON)")])
def test_refused_export_types(tmp_path, etype, message):
    path = tmp_path / "x.img"
    r = write(tmp_path, path, etype, [0.0] * 4, IXLP=2, IYLP=2, IZLP=1)
    assert r.status == 1 and message in r.stdout
    assert path.stat().st_size == 0


def test_size_beyond_the_header_is_refused(tmp_path):
    path = tmp_path / "x.img"
    r = write(tmp_path, path, "PACK", [0.0], IXLP=70000, IYLP=1, IZLP=1)
    assert r.status == 1 and "Image size cannot be held by a KONTRON header (PUT_HEADER_KONTRON)" in r.stdout
    assert path.stat().st_size == 0


# ---- hostile files -------------------------------------------------------------------------------

HOSTILE = {
    "no blocks": (dict(blocks=0), "Incorrect header length in KONTRON header"),
    "header past end": (dict(values={1: 60000}), "Incorrect header length in KONTRON header"),
    "zero size": (dict(values={4: 0}), "KONTRON file does not hold the images of its header"),
    "no images": (dict(values={7: 0}), "KONTRON file does not hold the images of its header"),
    "data past end": (dict(values={4: 65535, 5: 65535, 7: 65535}), "does not hold the images"),
    "text past end": (dict(text_length=700), "**ERROR: Cannot read KONTRON header (GET_HEADER_KONTRON)"),
    "truncated": (dict(truncate=20), "**ERROR: Cannot read KONTRON header (GET_HEADER_KONTRON)"),
}


@pytest.mark.parametrize("case", list(HOSTILE))
def test_hostile_headers_are_refused(tmp_path, case):
    kwargs, message = HOSTILE[case]
    path = tmp_path / "h.img"
    kontron_file(path, [np.zeros((4, 5), "u1")], **kwargs)
    before = path.read_bytes()
    r, _, _ = read(tmp_path, path)
    assert r.status == 1, r.stdout
    assert message in r.stdout and "status=1" in r.stdout
    assert path.read_bytes() == before
