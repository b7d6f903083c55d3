"""Additional header blocks, pair copies, renames and deletions, and header print-outs, judged by
the independent reader of the image pair (korvex_pair)."""
import os

import numpy as np
import pytest

import korvex_pair as kp
import kxtest

DRV = kxtest.driver("kx_pairfiledrv")


def drv(cwd, *args):
    return kxtest.run([DRV, *[str(a) for a in args]], cwd)


def values(result, key):
    """The value of a KEY=value line of the driver."""
    for line in result.lines:
        if line.startswith(key + "="):
            text = line[len(key) + 1:]
            return [float(v) for v in text.split()] if key == "VALUES" else int(text)
    raise AssertionError(f"no {key} in:\n{result.stdout}")


def sections(count, nx=4, ny=5):
    return np.arange(count * nx * ny, dtype=np.float32).reshape(count, nx, ny)


def directory(extra_values):
    """(n, last, [(mode, start, length), ...]) of an area's directory words."""
    d = [int(round(v)) for v in extra_values[:64]]
    return d[0], d[1], [tuple(d[3 * k - 1:3 * k + 2]) for k in range(1, d[0] + 1)]


def headers_without_nblocks(pair):
    return [[v for n, v in enumerate(h.slots, 1) if n != 4] for h in pair.headers]


# ---- MSA data and the growth of the blocks -----------------------------------------------------

def test_msa_blocks_grow_shrink_in_use_and_read_back(tmp_path):
    kp.write_pair(tmp_path / "run", sections(3))
    before = kp.read_pair(tmp_path / "run")

    r = drv(tmp_path, "msa_write", "run", 2, 100, 1, 1)
    assert (r.status, values(r, "NUM"), values(r, "NBLOCKS")) == (0, 2, 2), r.stdout
    assert os.path.getsize(tmp_path / "run.hed") == 3 * 2 * 1024
    pair = kp.read_pair(tmp_path / "run")
    assert pair.nblocks == 2
    assert np.array_equal(pair.stack(), before.stack())
    assert headers_without_nblocks(pair) == headers_without_nblocks(before)
    area = pair.locations[1].extra_values()
    assert directory(area) == (1, 164, [(2, 65, 100)])
    assert np.array_equal(area[64:164], np.arange(1, 101))
    assert not area[164:].any() and not area[5:64].any()
    assert not pair.locations[0].extra_values().any() and not pair.locations[2].extra_values().any()

    # 300 words need a third block (364 words in use).
    r = drv(tmp_path, "msa_write", "run", 3, 300, 5, 1)
    assert values(r, "NBLOCKS") == 3
    assert os.path.getsize(tmp_path / "run.hed") == 3 * 3 * 1024
    pair = kp.read_pair(tmp_path / "run")
    assert directory(pair.locations[2].extra_values()) == (1, 364, [(2, 65, 300)])
    assert np.array_equal(pair.locations[2].extra_values()[64:364], np.arange(5, 305))
    # Location 2 kept its data through the re-laying, now followed by zeros.
    area = pair.locations[1].extra_values()
    assert directory(area) == (1, 164, [(2, 65, 100)]) and not area[164:].any()

    # Fewer words rewrite the single entry from index 65 and zero the rest of the area.
    drv(tmp_path, "msa_write", "run", 3, 10, -1, -1)
    area = kp.read_pair(tmp_path / "run").locations[2].extra_values()
    assert directory(area) == (1, 74, [(2, 65, 10)])
    assert np.array_equal(area[64:74], -np.arange(1, 11)) and not area[74:].any()

    for loc, count, room, want in [(3, 0, 500, -np.arange(1, 11)), (2, 10, 500, np.arange(1, 11)),
                                   (2, 0, 7, np.arange(1, 8)), (1, 0, 500, [])]:
        r = drv(tmp_path, "msa_read", "run", loc, count, room)
        assert r.status == 0 and values(r, "NUM") == 2, r.stdout
        assert values(r, "COUNT") == len(want) and values(r, "VALUES") == list(want)
        assert "**" not in r.stdout

    r = drv(tmp_path, "basic", "run", 2)
    assert (values(r, "COUNT"), values(r, "LAST")) == (1, 164)
    r = drv(tmp_path, "mode_info", "run", 2, 1)
    assert (values(r, "START"), values(r, "END")) == (1, 512)


def test_single_block_pair_has_no_msa_data(tmp_path):
    kp.write_pair(tmp_path / "run", sections(2))
    r = drv(tmp_path, "msa_read", "run", 1, 0, 100)
    assert (values(r, "NUM"), values(r, "COUNT")) == (2, 0) and "**" not in r.stdout
    r = drv(tmp_path, "basic", "run", 1)
    assert (values(r, "UNIT"), values(r, "COUNT"), values(r, "LAST")) == (2, 0, 0)
    assert "\n **WARNING: No additional header block(s) specified (GET_ADD_HEAD_INFO_BLOCK)\n" in r.stdout


def test_msa_data_of_a_volume_go_to_its_first_section(tmp_path):
    kp.write_pair(tmp_path / "vol", sections(192, 1, 1), headers={"IZLP": 64})
    r = drv(tmp_path, "msa_write", "vol", 3, 20, 1, 1)
    assert values(r, "NUM") == 2, r.stdout
    pair = kp.read_pair(tmp_path / "vol")
    filled = [n for n, loc in enumerate(pair.locations, 1) if loc.extra_values().any()]
    assert filled == [129]
    r = drv(tmp_path, "msa_read", "vol", 3, 0, 100)
    assert values(r, "VALUES") == list(range(1, 21))


def test_foreign_format_blocks_follow_their_header(tmp_path):
    kp.write_pair(tmp_path / "big", sections(2), realtype=kp.BIG)
    r = drv(tmp_path, "msa_write", "big", 2, 30, 0.5, 0.25)
    assert values(r, "NUM") == 2, r.stdout
    pair = kp.read_pair(tmp_path / "big")
    assert [h["REALTYPE"] for h in pair.headers] == [kp.BIG, kp.BIG]
    area = pair.locations[1].extra_values()           # decoded as big-endian words
    assert directory(area) == (1, 94, [(2, 65, 30)])
    assert np.allclose(area[64:94], 0.5 + 0.25 * np.arange(30))
    r = drv(tmp_path, "msa_read", "big", 2, 0, 100)
    assert np.allclose(values(r, "VALUES"), 0.5 + 0.25 * np.arange(30))


def test_msa_stored_in_a_new_pair_before_its_headers(tmp_path):
    r = drv(tmp_path, "new_msa", "nw", 4, 4, 3, 100)
    assert (values(r, "NUM"), values(r, "NBLOCKS")) == (2, 2), r.stdout
    pair = kp.read_pair(tmp_path / "nw")
    assert os.path.getsize(tmp_path / "nw.hed") == 3 * 2048
    for n, loc in enumerate(pair.locations, 1):
        area = loc.extra_values()
        assert directory(area) == (1, 164, [(2, 65, 100)])
        assert np.array_equal(area[64:164], 100 * n + 0.5 * np.arange(100))
        assert loc.header["TITLE"].rstrip() == "new pair with MSA data"
        assert loc.data[0, 0] == 1000 * n


# ---- Several modes, the directory read from a file --------------------------------------------

def area_with(entries, last, data=(), n=None):
    """The words of a 2-block area: directory entries (mode, start, length), then data at index."""
    words = np.zeros(256)
    words[0] = len(entries) if n is None else n
    words[1] = last
    for k, (mode, start, length) in enumerate(entries, 1):
        words[3 * k - 1:3 * k + 2] = mode, start, length
    for index, vals in data:
        words[index - 1:index - 1 + len(vals)] = vals
    return words


def test_modes_share_the_area(tmp_path):
    kp.write_pair(tmp_path / "run", sections(1))
    steps = [  # (mode, length, first value, directory after the write)
        (2, 50, 1, (1, 114, [(2, 65, 50)])),
        (5, 40, 100, (2, 154, [(2, 65, 50), (5, 115, 40)])),
        (7, 20, 200, (3, 174, [(2, 65, 50), (5, 115, 40), (7, 155, 20)])),
        (7, 100, 300, (3, 254, [(2, 65, 50), (5, 115, 40), (7, 155, 100)])),   # the last one grows
        (5, 30, 400, (3, 254, [(2, 65, 50), (5, 115, 30), (7, 155, 100)])),    # fits in place
        (5, 60, 500, (3, 314, [(2, 65, 50), (5, 255, 60), (7, 155, 100)])),    # moves behind
        # The last entry no longer lies behind the others: it moves too, and the data of
        # mode 5 at 255 are not overwritten.
        (7, 120, 600, (3, 434, [(2, 65, 50), (5, 255, 60), (7, 315, 120)])),
    ]
    for mode, length, first, want in steps:
        r = drv(tmp_path, "mode_write", "run", 1, mode, length, first, 1)
        assert values(r, "NUM") == 2, r.stdout
        area = kp.read_pair(tmp_path / "run").locations[0].extra_values()
        assert directory(area) == want
        _, start, stored = [e for e in want[2] if e[0] == mode][0]
        assert np.array_equal(area[start - 1:start - 1 + stored], first + np.arange(length))
        r = drv(tmp_path, "mode_info", "run", 1, mode)
        assert (values(r, "START"), values(r, "END")) == (start, start + length - 1)
    assert kp.read_pair(tmp_path / "run").nblocks == 3
    # The data of the other modes survived every rewrite.
    area = kp.read_pair(tmp_path / "run").locations[0].extra_values()
    assert np.array_equal(area[64:114], 1 + np.arange(50))
    assert np.array_equal(area[254:314], 500 + np.arange(60))

    # The whole area (mode 1): written from index 1, directory words included.
    r = drv(tmp_path, "mode_write", "run", 1, 1, 10, 9, 0)
    area = kp.read_pair(tmp_path / "run").locations[0].extra_values()
    assert values(r, "NBLOCKS") == 3 and (area[:10] == 9).all() and not area[10:].any()

    r = drv(tmp_path, "mode_write", "run", 1, 0, 10, 1, 1)
    assert "\n **WARNING: No mode for add. header block specified (WRITE_DATA_TO_ADD_HEAD)\n" in r.stdout
    r = drv(tmp_path, "mode_write", "run", 1, 3, 0, 1, 1)
    assert "\n **WARNING: No additional data to store (WRITE_DATA_TO_ADD_HEAD)\n" in r.stdout
    assert values(r, "NUM") == 2


def test_a_full_directory_refuses_another_mode(tmp_path):
    entries = [(m, 65 + 5 * i, 5) for i, m in enumerate(range(3, 23))]
    kp.write_pair(tmp_path / "run", sections(1), nblocks=2, extra=[area_with(entries, 164)])
    before = (tmp_path / "run.hed").read_bytes()
    r = drv(tmp_path, "mode_write", "run", 1, 40, 5, 1, 1)
    assert values(r, "NUM") == 0
    assert "\n **ERROR: No room for another mode in add. header directory (WRITE_DATA_TO_ADD_HEAD)\n" \
           "          Modes stored = 20\n" in r.stdout
    assert (tmp_path / "run.hed").read_bytes() == before
    # A mode already there is still rewritten.
    r = drv(tmp_path, "mode_write", "run", 1, 22, 5, 7, 0)
    assert values(r, "NUM") == 2
    assert (kp.read_pair(tmp_path / "run").locations[0].extra_values()[159:164] == 7).all()


@pytest.mark.parametrize("area, want", [
    # start beyond the area: held at its end; one word is left
    (area_with([(2, 900, 50)], 100), (512, 512)),
    # a length reaching beyond the area is cut at its end
    (area_with([(2, 500, 1000)], 100), (500, 512)),
    # data may not overlap the directory
    (area_with([(2, 3, 10)], 100), (65, 74)),
    (area_with([(2, 100, -5)], 100), (0, 0)),
])
def test_directory_entries_are_held_inside_the_area(tmp_path, area, want):
    words = np.zeros((3 - 1) * 256)
    words[:256] = area
    kp.write_pair(tmp_path / "run", sections(1), nblocks=3, extra=[words])
    r = drv(tmp_path, "mode_info", "run", 1, 2)
    assert (values(r, "START"), values(r, "END")) == want, r.stdout
    r = drv(tmp_path, "msa_read", "run", 1, 0, 2000)
    assert values(r, "NUM") == 2 and values(r, "COUNT") == (want[1] - want[0] + 1 if want[0] else 0)


@pytest.mark.parametrize("first_words", [[21, 100], [-1, 100], [float("nan"), 100], [2, float("inf")]])
def test_a_directory_that_cannot_be_sound_is_refused(tmp_path, first_words):
    words = area_with([(2, 65, 10)], 74, data=[(65, np.arange(10))])
    words[:2] = first_words
    kp.write_pair(tmp_path / "run", sections(2), nblocks=2, extra=[words, None])
    r = drv(tmp_path, "msa_read", "run", 1, 0, 100)
    assert (values(r, "NUM"), values(r, "COUNT")) == (0, 0)
    assert "\n **ERROR: Cannot read add. header information of loc # 1\n" \
           "          (READ_MSA_FROM_ADD_HEAD)\n" in r.stdout
    r = drv(tmp_path, "basic", "run", 1)
    assert values(r, "UNIT") == 0
    assert "\n **ERROR: Cannot read additional header block info (GET_ADD_HEAD_INFO_BLOCK)\n" in r.stdout
    before = (tmp_path / "run.hed").read_bytes()
    r = drv(tmp_path, "msa_write", "run", 1, 5, 1, 1)
    assert values(r, "NUM") == 0
    assert "**ERROR: Cannot read old add. header information (WRITE_DATA_TO_ADD_HEAD)" in r.stdout
    assert "**ERROR: Cannot store MSA data in add. header loc # 1\n          (WRITE_MSA_TO_ADD_HEAD)" in r.stdout
    assert (tmp_path / "run.hed").read_bytes() == before


# ---- Copying blocks between pairs ----------------------------------------------------------------

def test_takeover_copies_one_mode_or_the_whole_area(tmp_path):
    src_area = area_with([(2, 65, 4), (5, 69, 3)], 71, data=[(65, [1, 2, 3, 4]), (69, [7, 8, 9])])
    kp.write_pair(tmp_path / "src", sections(2), nblocks=2, extra=[None, src_area])
    kp.write_pair(tmp_path / "dst", sections(3))

    r = drv(tmp_path, "takeover", "src", 2, "dst", 3, 5)
    assert (values(r, "IERR"), values(r, "NUM_IN"), values(r, "NUM_OUT")) == (0, 2, 4), r.stdout
    area = kp.read_pair(tmp_path / "dst").locations[2].extra_values()
    assert directory(area) == (1, 67, [(5, 65, 3)]) and list(area[64:67]) == [7, 8, 9]

    r = drv(tmp_path, "takeover", "src", 2, "dst", 1, 1)
    assert values(r, "IERR") == 0
    assert np.array_equal(kp.read_pair(tmp_path / "dst").locations[0].extra_values(), src_area)

    # An input location whose directory is empty copies nothing.
    before = (tmp_path / "dst.hed").read_bytes()
    r = drv(tmp_path, "takeover", "src", 1, "dst", 2, 1)
    assert values(r, "IERR") == 0 and "**" not in r.stdout
    assert (tmp_path / "dst.hed").read_bytes() == before


def test_takeover_reports_a_failure_through_its_status(tmp_path):
    bad = area_with([(2, 65, 4)], 68, n=99)
    kp.write_pair(tmp_path / "src", sections(1), nblocks=2, extra=[bad])
    kp.write_pair(tmp_path / "dst", sections(1))
    before = (tmp_path / "dst.hed").read_bytes()
    r = drv(tmp_path, "takeover", "src", 1, "dst", 1, 2)
    assert (values(r, "IERR"), values(r, "NUM_IN"), values(r, "NUM_OUT")) == (1, 2, 4)
    assert "\n **ERROR: Cannot read add. header info of loc 1\n\n" \
           " **ERROR: TAKEOVER_ADD_HEAD_WORK did not terminate correctly\n" in r.stdout
    assert (tmp_path / "dst.hed").read_bytes() == before


# ---- Re-laying with fewer blocks ---------------------------------------------------------------

def test_shrink_header_cuts_blocks_and_file(tmp_path):
    areas = [np.arange(512) + 1000 * n for n in range(1, 4)]
    kp.write_pair(tmp_path / "run", sections(3), nblocks=3, extra=areas)
    before = kp.read_pair(tmp_path / "run")

    r = drv(tmp_path, "shrink", "run", 2, 3)
    assert values(r, "NUM") == 2, r.stdout
    assert os.path.getsize(tmp_path / "run.hed") == 3 * 2 * 1024
    pair = kp.read_pair(tmp_path / "run")
    assert headers_without_nblocks(pair) == headers_without_nblocks(before)
    for n, loc in enumerate(pair.locations, 1):
        assert np.array_equal(loc.extra_values(), np.arange(256) + 1000 * n)

    r = drv(tmp_path, "shrink", "run", 1, 0)
    assert values(r, "NUM") == 2
    assert os.path.getsize(tmp_path / "run.hed") == 3 * 1024
    pair = kp.read_pair(tmp_path / "run")
    assert pair.nblocks == 1 and headers_without_nblocks(pair) == headers_without_nblocks(before)
    assert np.array_equal(pair.stack(), before.stack())


# ---- Copying, renaming and deleting pairs ----------------------------------------------------------

def make_pair_with_plt(base):
    kp.write_pair(base, sections(2))
    with open(str(base) + ".plt", "w") as f:
        f.write("curve\n1 2\n")


def test_copy_rename_delete_with_curve_files(tmp_path):
    make_pair_with_plt(tmp_path / "run")
    original = kp.read_pair(tmp_path / "run")

    r = drv(tmp_path, "copyplt", "run", "sub_copy")
    assert values(r, "IERR") == 0 and "**" not in r.stdout
    copy = kp.read_pair(tmp_path / "sub_copy")
    assert copy.headers == original.headers and np.array_equal(copy.stack(), original.stack())
    assert (tmp_path / "sub_copy.plt").read_text() == "curve\n1 2\n"

    r = drv(tmp_path, "renameplt", "sub_copy.img", "moved")
    assert values(r, "IERR") == 0
    assert sorted(p.name for p in tmp_path.iterdir()) == \
        ["moved.hed", "moved.img", "moved.plt", "run.hed", "run.img", "run.plt"]
    assert kp.read_pair(tmp_path / "moved").headers == original.headers

    r = drv(tmp_path, "delete", "moved")
    assert values(r, "IERR") == 0
    assert sorted(p.name for p in tmp_path.iterdir()) == ["moved.plt", "run.hed", "run.img", "run.plt"]
    r = drv(tmp_path, "deleteplt", "run")
    assert values(r, "IERR") == 0
    assert sorted(p.name for p in tmp_path.iterdir()) == ["moved.plt"]


@pytest.mark.parametrize("target", ["missing/out", "afile/out"])
def test_copy_and_rename_into_unwritable_places_fail(tmp_path, target):
    make_pair_with_plt(tmp_path / "run")
    (tmp_path / "afile").write_text("a regular file\n")
    names = sorted(p.name for p in tmp_path.iterdir())
    for cmd in ("copy", "copyplt", "rename", "renameplt"):
        r = drv(tmp_path, cmd, "run", target)
        assert r.status == 0 and values(r, "IERR") == 1, r.stdout
        assert "**ERROR: Cannot " in r.stdout
        assert sorted(p.name for p in tmp_path.iterdir()) == names
    kp.read_pair(tmp_path / "run")


def test_missing_sources(tmp_path):
    r = drv(tmp_path, "copy", "nothing", "out")
    assert values(r, "IERR") == 1
    assert r.stdout.startswith("\n **ERROR: Files to copy not found (COPY_IMAGE_FILE)\n          File = nothing\n")
    for cmd in ("rename", "renameplt"):
        r = drv(tmp_path, cmd, "nothing", "out")
        assert values(r, "IERR") == 0 and "**" not in r.stdout
    for cmd in ("delete", "deleteplt"):
        assert values(drv(tmp_path, cmd, "nothing"), "IERR") == 0
    assert list(tmp_path.iterdir()) == []


def test_delete_by_pattern(tmp_path):
    for name in ("_4711abc.hed", "_4711.hed", "_4711abc.img", "keep.hed"):
        (tmp_path / name).write_text("x")
    r = drv(tmp_path, "delall", "_4711", ".hed")
    assert r.status == 0 and r.stdout == ""
    assert sorted(p.name for p in tmp_path.iterdir()) == ["_4711abc.img", "keep.hed"]


# ---- Print-outs ------------------------------------------------------------------------------

SHORT_REAL = {0.0: "0.0", 1.5: "1.5", -0.25: "-0.25", 100.0: "100.0"}


def stamped_headers(**more):
    h = {"NDAY": 5, "NMONTH": 3, "NYEAR": 2026, "NHOUR": 14, "NMINUTE": 3, "NSEC": 9,
         "TITLE": "particles", "HISTORY": "FX2FX; ALIGN;"}
    h.update(more)
    return h


def test_identification_block(tmp_path):
    kp.write_pair(tmp_path / "run", sections(2, 128, 128), headers=stamped_headers())
    r = drv(tmp_path, "datpr", "run", 2)
    assert r.status == 0
    assert r.stdout == "\nImage name: particles\n" \
        "Size: 128, 128  Loc: 2  Type: REAL  Cre.Date: 05-Mar-2026  Time: 14:03:09\n"
    kp.write_pair(tmp_path / "long", np.zeros((1, 12345, 1), np.uint8),
                  headers=stamped_headers(TITLE="n" * 68, NMONTH=0))
    r = drv(tmp_path, "datpr", "long", 1)
    assert r.stdout == "\nImage name, parameters [and history]:\n" + "n" * 68 + "\n" \
        "Size:12345, 1  Loc: 1  Type: PACK  Cre.Date: 05-xxx-2026  Time: 14:03:09\n"
    r = drv(tmp_path, "histpr", "run", 1)
    assert r.stdout == "FX2FX; ALIGN;\n"


@pytest.mark.parametrize("show", [0, 1])
def test_full_header_listing(tmp_path, show):
    written = kp.write_pair(tmp_path / "run", sections(3), headers=stamped_headers(
        AVDENS=1.5, CCC=-0.25, REF=-12, VOLTAGE=100.0, MIDENT=77))
    r = drv(tmp_path, "printall", "run", 2, "  DADADU:SHOW  ", show)
    assert r.status == 0

    # What the listing shows: location 2's header as read, sizes and counts from location 1,
    # and the run-time slots of the read-only pair opened first in the process.
    h = written[1]
    runtime = {94: 0, 95: 0, 96: 2, 97: 1, 98: 0, 99: 1}
    want = ["", "", "PROGRAM/SUBROUTINE: DADADU:SHOW", "", "Image name: particles",
            "Size: 4, 5  Loc: 2  Type: REAL  Cre.Date: 05-Mar-2026  Time: 14:03:09",
            "FX2FX; ALIGN;", "", "   IDAT     Label        Header value", ""]
    for slot in kp.SLOTS[:130]:
        n = slot.number
        if 6 <= n <= 10 or 30 <= n <= 49 or (94 <= n <= 99 and not show):
            if n in (6, 30, 94):
                want.append("     ..")
            continue
        value = runtime[n] if n in runtime else h[n]
        if slot.label == "TYPE":
            text = value
        elif slot.type == "REAL":
            text = SHORT_REAL[value]
        else:
            text = str(value)
        want.append(f"{n:7d}     {slot.label:<8s}     {text}")
    want += ["    ...", "", ""]
    assert r.stdout.split("\n") == want


def test_density_buffer_report_ends_the_program(tmp_path):
    r = drv(tmp_path, "eadens", 1000, 10, 20, 5, "  DENS  ", "DADADU:ROTATE3D")
    assert r.status == 1
    assert r.stdout == "\n **ERROR: Cannot allocate buffer DENS\n" \
        "          Buffer needed = 1000\n          X-dimension   = 10\n" \
        "          Y-dimension   = 20\n          Factor        = 5\n" \
        "\n **ERROR: An error occurred in program/subroutine ROTATE3D\n"
    r = drv(tmp_path, "eadens", 7, 1, 2, 1, "BUF", "NOCOLON")
    assert r.status == 1
    assert "Factor" not in r.stdout and r.stdout.endswith("subroutine NOCOLON\n")
