"""Image pairs between the library (through the kx_pairdrv driver) and the independent reader and
writer of tests/pylib/korvex_pair.py: pairs the library writes must read back exactly with the
independent reader, pairs it writes (in every number format) must read exactly with the library,
appending keeps what was there, and damaged pairs give clear messages, never a crash."""
import os
import re

import numpy as np
import pytest

import korvex_pair as kp
import kxtest
from korvex_pair import BIG, LITTLE, VAX

DRIVER = kxtest.driver("kx_pairdrv")
TYPES = ["PACK", "INTG", "LONG", "REAL", "COMP", "DBLE", "LRGE"]
SHAPE = (3, 5)                      # IXLP, IYLP


def pattern(etype, loc, ixlp=SHAPE[0], iylp=SHAPE[1]):
    """The driver's data of one location as the element type's array of shape (IXLP, IYLP)."""
    n = ixlp * iylp * (2 if etype == "COMP" else 1)
    i = np.arange(n, dtype=np.int64)
    if etype == "PACK":
        v = (loc * 37 + i * 11) % 256
    elif etype == "INTG":
        v = ((loc * 1000 + i * 97) % 60000) - 30000
    elif etype == "LONG":
        v = loc * 1000003 - i * 7919 - 2000000000 // (loc + 1)
    elif etype == "REAL":
        v = loc + i * 0.25 - 3.0
    elif etype == "COMP":
        f = i.astype(np.float64)
        v = np.where(i % 2 == 0, loc + 0.5 * f, -0.125 * f)
    elif etype == "DBLE":
        v = loc * 1e-3 + i / 3.0
    else:
        v = loc * 1000000000000 + i * 4096 - 7
    v = np.asarray(v)
    if etype == "COMP":
        return v.astype(np.float32).view(np.complex64).reshape(ixlp, iylp)
    return v.astype(kp.ELEMENT_DTYPE[etype]).reshape(ixlp, iylp)


def drv(args, cwd):
    return kxtest.run([DRIVER] + [str(a) for a in args], cwd, timeout=120)


def assert_clean(r):
    """A controlled end of the driver: no signal, no sanitizer report."""
    assert r.status in (0, 3, 4), (r.status, r.stdout[-2000:], r.stderr[-2000:])
    assert "Sanitizer" not in r.stderr and "runtime error" not in r.stderr, r.stderr


def parse_read(stdout):
    """{loc: (head fields, values)} from the driver's read print-out."""
    heads, data = {}, {}
    for line in stdout.splitlines():
        if line.startswith("HEAD "):
            w = line.split(None, 10)
            heads[int(w[1])] = dict(imn=int(w[2]), ifol=int(w[3]), izlp=int(w[4]), i4lp=int(w[5]),
                                    nblocks=int(w[6]), realtype=int(w[7]), type=w[8],
                                    user1=float(w[9]), title=w[10] if len(w) > 10 else "")
        elif line.startswith("DATA "):
            w = line.split()
            data[int(w[1])] = np.array([float(x) for x in w[2:]])
    return heads, data


def as_values(section):
    """A section as the driver prints it: float64 values in file order (COMP interleaved)."""
    a = np.ascontiguousarray(section)
    if a.dtype == np.complex64:
        a = a.view(np.float32)
    return a.ravel().astype(np.float64)


def snapshot(base):
    return {p: open(p, "rb").read() for p in kp.pair_paths(base) if os.path.exists(p)}


# --- the library writes, the oracle reads --------------------------------------------------------

@pytest.mark.parametrize("count, izlp, i4lp", [(1, 1, 1), (12, 1, 12), (12, 4, 3)],
                         ids=["single", "stack12", "volumes3x4"])
@pytest.mark.parametrize("etype", TYPES)
def test_library_pairs_read_by_the_oracle(tmp_path, etype, count, izlp, i4lp):
    base = tmp_path / "out"
    r = drv(["write", base, etype, SHAPE[0], SHAPE[1], count, izlp], tmp_path)
    assert r.status == 0, r.stdout
    assert f"CLOSED IFOL={count - 1} IZLP={izlp} I4LP={i4lp}" in r.stdout
    pair = kp.read_pair(base)               # strict: counts, IMN, sizes, lengths all consistent
    assert len(pair.locations) == count and pair.etype == etype and pair.nblocks == 1
    first = pair.headers[0]
    assert (first["IFOL"], first["IZLP"], first["I4LP"]) == (count - 1, izlp, i4lp)
    for n, loc in enumerate(pair.locations, 1):
        h = loc.header
        np.testing.assert_array_equal(loc.data, pattern(etype, n))
        assert h["REALTYPE"] == LITTLE and h["IMAVERS"] == 20261216
        assert h["TITLE"].rstrip() == f"location {n}" and h["USER1"] == n + 0.5
        assert h["HISTORY"].rstrip() == "kx_pairdrv;"
        assert 1 <= h["NMONTH"] <= 12 and h["NYEAR"] >= 2024 and 0 <= h["NHOUR"] <= 23
        assert all(h[k] == 0 for k in range(94, 100) if k != 97)  # run-time slots carry nothing
        if n > 1:
            assert (h["IFOL"], h["I4LP"], h["I5LP"], h["I6LP"]) == (0, 0, 0, 0)


# --- the oracle writes, the library reads --------------------------------------------------------

FORMATS = [(LITTLE, "little"), (BIG, "big"), (VAX, "vax")]


@pytest.mark.parametrize("fmt", [f for f, _ in FORMATS], ids=[i for _, i in FORMATS])
@pytest.mark.parametrize("etype", TYPES)
def test_oracle_pairs_read_by_the_library(tmp_path, etype, fmt):
    if etype == "DBLE" and fmt == VAX:
        pytest.skip("double precision has no VAX form")
    base = tmp_path / "in"
    sections = [pattern(etype, n) for n in range(1, 5)]
    headers = [{"USER1": 10.0 * n - 0.25, "TITLE": f"oracle {n}", "IZLP": 2} for n in range(1, 5)]
    kp.write_pair(base, sections, etype, realtype=fmt, headers=headers)
    before = snapshot(base)
    r = drv(["read", base], tmp_path)
    assert r.status == 0, r.stdout
    heads, data = parse_read(r.stdout)
    assert sorted(heads) == [1, 2, 3, 4]
    for n in range(1, 5):
        h = heads[n]
        assert (h["imn"], h["ifol"], h["izlp"], h["i4lp"], h["type"]) == (n, 3, 2, 2, etype)
        assert h["realtype"] == fmt and h["user1"] == 10.0 * n - 0.25 and h["title"] == f"oracle {n}"
        np.testing.assert_array_equal(data[n], as_values(sections[n - 1]))
    notes = r.stdout.count("**WARNING: Images have ")
    if fmt == LITTLE:
        assert notes == 0
    else:
        name = {BIG: "SUN/Stardent", VAX: "VAX"}[fmt]
        assert f" **WARNING: Images have {name} format" in r.stdout and notes >= 4
    assert snapshot(base) == before         # reading changes nothing


# --- appending -----------------------------------------------------------------------------------

@pytest.mark.parametrize("nblocks", [1, 2])
@pytest.mark.parametrize("fmt", [LITTLE, BIG], ids=["little", "big"])
@pytest.mark.parametrize("status", ["APPEND", "OLD"])
def test_appending_keeps_what_was_there(tmp_path, status, fmt, nblocks):
    base = tmp_path / "grow"
    old = [pattern("REAL", n) for n in range(1, 4)]
    extra = [np.arange(256 * (nblocks - 1)) + 100 * n for n in range(1, 4)] if nblocks > 1 else None
    written = kp.write_pair(base, old, "REAL", realtype=fmt, nblocks=nblocks, extra=extra,
                            headers={"TITLE": "kept", "USER2": 7.5})
    r = drv(["write", base, "REAL", SHAPE[0], SHAPE[1], 2, 1, status, 4], tmp_path)
    assert r.status == 0, r.stdout
    pair = kp.read_pair(base)
    assert len(pair.locations) == 5 and pair.nblocks == nblocks
    first = pair.headers[0]
    assert (first["IFOL"], first["IZLP"], first["I4LP"]) == (4, 1, 5)
    for n in range(1, 4):
        loc = pair.locations[n - 1]
        np.testing.assert_array_equal(loc.data, old[n - 1])
        assert loc.header["REALTYPE"] == fmt and loc.header["TITLE"].rstrip() == "kept"
        assert loc.header["USER2"] == 7.5
        if n > 1:
            assert loc.header == written[n - 1]
        if extra is not None:
            np.testing.assert_array_equal(loc.extra_values(), extra[n - 1])
    for n in (4, 5):
        loc = pair.locations[n - 1]
        np.testing.assert_array_equal(loc.data, pattern("REAL", n))
        assert loc.header["TITLE"].rstrip() == f"location {n}" and loc.header["IMN"] == n
        if nblocks > 1:
            assert not loc.extra_values().any()


def test_rewritten_location_keeps_one_number_format(tmp_path):
    # A big-endian location rewritten by a caller in the local format: its header, additional
    # blocks and data all go out in the local format; the other locations stay big-endian.
    base = tmp_path / "mixed"
    sections = [pattern("REAL", n) for n in range(1, 4)]
    extra = [np.linspace(-1, 1, 256) * n for n in range(1, 4)]
    kp.write_pair(base, sections, "REAL", realtype=BIG, nblocks=2, extra=extra)
    r = drv(["rewrite", base, 2], tmp_path)
    assert r.status == 0, r.stdout
    pair = kp.read_pair(base)
    assert [h["REALTYPE"] for h in pair.headers] == [BIG, LITTLE, BIG]
    for n, loc in enumerate(pair.locations, 1):
        np.testing.assert_array_equal(loc.data, sections[n - 1])
        np.testing.assert_array_equal(loc.extra_values(), extra[n - 1].astype(np.float32))


# --- re-laying header blocks ---------------------------------------------------------------------

def test_shrunk_header_file_is_cut_to_its_locations(tmp_path):
    base = tmp_path / "blocks"
    sections = [pattern("INTG", n) for n in range(1, 4)]
    extra = [np.arange(512) + 1000 * n for n in range(1, 4)]
    written = kp.write_pair(base, sections, "INTG", nblocks=3, extra=extra)
    hed, _ = kp.pair_paths(base)

    r = drv(["relayout", base, 2], tmp_path)
    assert r.status == 0, r.stdout
    assert os.path.getsize(hed) == 3 * 2 * 1024          # no old tail left behind
    pair = kp.read_pair(base)
    for n, loc in enumerate(pair.locations, 1):
        assert loc.header["NBLOCKS"] == 2 and loc.header["TITLE"] == written[n - 1]["TITLE"]
        np.testing.assert_array_equal(loc.extra_values(), extra[n - 1][:256])
        np.testing.assert_array_equal(loc.data, sections[n - 1])

    r = drv(["relayout", base, 4], tmp_path)
    assert r.status == 0, r.stdout
    assert os.path.getsize(hed) == 3 * 4 * 1024
    pair = kp.read_pair(base)
    for n, loc in enumerate(pair.locations, 1):
        values = loc.extra_values()
        np.testing.assert_array_equal(values[:256], extra[n - 1][:256])
        assert not values[256:].any()


def test_relayout_moves_locations_the_first_header_does_not_count_yet(tmp_path):
    # The first header's counts may lag behind the locations written: re-laying moves every
    # location the file holds, and closing cuts nothing written.
    base = tmp_path / "lag"
    kp.write_pair(base, [pattern("REAL", n) for n in range(1, 5)], "REAL", nblocks=2,
                  extra=[np.full(256, n) for n in range(1, 5)])
    kp.patch_slot(base, 1, "IFOL", 0)
    kp.patch_slot(base, 1, "I4LP", 1)
    r = drv(["relayout", base, 1, 0], tmp_path)
    assert r.status == 0, r.stdout
    hed, img = kp.pair_paths(base)
    assert os.path.getsize(hed) == 4 * 1024 and os.path.getsize(img) == 4 * 15 * 4
    pair = kp.read_pair(base, strict=False)
    assert [loc.header["IMN"] for loc in pair.locations] == [1, 2, 3, 4]
    assert all(loc.header["NBLOCKS"] == 1 for loc in pair.locations)


# --- damaged pairs -------------------------------------------------------------------------------

def make_damaged(base, damage):
    kp.write_pair(base, [pattern("REAL", n) for n in range(1, 4)], "REAL")
    hed, img = kp.pair_paths(base)
    if damage == "img_cut_in_location_2":
        os.truncate(img, 60 + 30)
    elif damage == "img_shorter_than_a_section":
        os.truncate(img, 20)
    elif damage == "img_missing":
        os.remove(img)
    else:
        slot, value = damage
        kp.patch_slot(base, 1, slot, value)


DAMAGES = [
    ("img_cut_in_location_2", 4,
     ["**ERROR: Cannot read data (READ_DATA_FROM_FILE)",
      "**ERROR: Cannot read image data of loc # 2 (READ_IMAG)"]),
    ("img_shorter_than_a_section", 3,
     ["**ERROR: Image sizes do not fit the data file (OPENIMAG)",
      "**ERROR: OPENIM did not terminate correctly"]),
    ("img_missing", 3,
     ["**ERROR: File status = OLD but file does not exit (GET_IOPEN_ACTION)",
      "**ERROR: Cannot check file status (OPENIMAG)",
      "**ERROR: OPENIM did not terminate correctly"]),
    (("IXLP", 2**31 - 1), 3, ["**ERROR: Image sizes do not fit the data file (OPENIMAG)"]),
    (("IYLP", 2**31 - 1), 3, ["**ERROR: Image sizes do not fit the data file (OPENIMAG)"]),
    (("IZLP", 2**30), 3, ["**ERROR: Image sizes do not fit the data file (OPENIMAG)"]),
    (("IXLP", 0), 3, ["**ERROR: Incorrect image sizes in the header (OPENHEAD)",
                      "**ERROR: OPENIM did not terminate correctly"]),
    (("IYLP", -7), 3, ["**ERROR: Incorrect image sizes in the header (OPENHEAD)"]),
    (("NBLOCKS", 2**30), 3, ["**ERROR: Header blocks do not fit the header file (OPENHEAD)"]),
    (("TYPE", "ABCD"), 3, ["**ERROR: Unknown image format/type: ABCD",
                           "**ERROR: Cannot read first header info (OPENHEAD)"]),
    (("IFOL", 2**31 - 1), 4, ["**ERROR: Cannot read header loc # 4 (READ_HEAD)"]),
]


@pytest.mark.parametrize("damage, status, messages", DAMAGES,
                         ids=[d if isinstance(d, str) else f"{d[0]}={d[1]}" for d, _, _ in DAMAGES])
def test_damaged_pairs_give_messages_not_crashes(tmp_path, damage, status, messages):
    base = tmp_path / "bad"
    make_damaged(base, damage)
    before = snapshot(base)
    r = drv(["read", base], tmp_path)
    assert_clean(r)
    assert r.status == status, r.stdout
    lines = r.stdout.split("\n")
    for m in messages:
        assert " " + m in lines, (m, r.stdout)
    if damage == "img_cut_in_location_2":
        heads, data = parse_read(r.stdout)
        np.testing.assert_array_equal(data[1], as_values(pattern("REAL", 1)))
    assert snapshot(base) == before          # nothing is changed or created by reading
    assert sorted(os.listdir(tmp_path)) == sorted(os.path.basename(p) for p in before)
