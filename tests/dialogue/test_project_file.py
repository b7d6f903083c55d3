"""The project file shared by the front end and the programs: both sides must read the same
values from it and keep each other's lines, since each rewrites the whole file.

The front end's side is modelled here from its own rules (key before the first ":", byte for
byte; value up to the first "!", white space cut; a write drops the key's lines and appends;
sorting keeps non-page lines and sorts the page entries). The programs' side is the library,
run through the test driver kx_projdrv as a program runs it.
"""
import re

import kxtest

PROJECT = ".korvex_project_testXXXXabcdef"
WS = " \t\n\v\f\r"


# ---- the front end's operations ----------------------------------------------------------------

def fe_lines(path):
    if not path.exists():
        return []
    data = path.read_bytes().decode("latin-1")
    lines = data.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return lines


def fe_store(path, lines):
    path.write_bytes("".join(line + "\n" for line in lines).encode("latin-1"))


def fe_key(line):
    return line.split(":", 1)[0]


def fe_read(path, key):
    for line in fe_lines(path):
        if fe_key(line) != key:
            continue
        colon = line.find(":")
        if colon < 0:
            return ""
        bang = line.find("!")
        value = line[colon + 1:] if bang < 0 or bang < colon else line[colon + 1:bang]
        return value.strip(WS)
    return ""


def fe_write(path, key, value):
    lines = [line for line in fe_lines(path) if fe_key(line) != key]
    lines.append(key + ": " + value)
    fe_store(path, lines)


def fe_sort(path, prefix):
    lines = fe_lines(path)
    first = [line for line in lines if prefix and not line.startswith(prefix)]
    second = [line for line in lines if not prefix or line.startswith(prefix)]
    fe_store(path, first + sorted(second, key=lambda s: s.encode("latin-1")))


# ---- the programs' side ------------------------------------------------------------------------

def prog(tmp_path, *args):
    r = kxtest.run([kxtest.driver("kx_projdrv"), *args], cwd=tmp_path)
    assert r.status == 0, r.stdout + r.stderr
    ierr = int(re.search(r"^IERR=(-?\d+)$", r.stdout, re.M).group(1))
    m = re.search(r"^VALUE=\[(.*)\]$", r.stdout, re.M)
    return ierr, (m.group(1) if m else None), r.stdout


def prog_read(tmp_path, key):
    ierr, value, _ = prog(tmp_path, "read", PROJECT, key)
    assert ierr == 0
    return value.lstrip(WS)  # as the programs' callers take it


def assert_in_order(lines):
    """Numbered lines ascending and all of them ahead of the page entries."""
    labels = [int(line[:4]) for line in lines if line[:1].isdigit()]
    assert labels == sorted(labels), lines
    last_numbered = max((i for i, line in enumerate(lines) if line[:1].isdigit()), default=-1)
    first_page = min((i for i, line in enumerate(lines) if line.startswith("PAGE_")), default=len(lines))
    assert last_numbered < first_page, lines


def test_a_work_flow_keeps_both_sides_in_step(tmp_path):
    pf = tmp_path / PROJECT
    # The start page creates the project.
    fe_store(pf, ["0000_SINGLE_PARTICLES_ANALYIS:"])
    fe_write(pf, "PAGE_00_001_projectName", "ribosome run 3")
    fe_write(pf, "PAGE_00_002_prefixName", "rib3")
    fe_sort(pf, "PAGE_")

    # The import records its results; an export name far beyond 200 characters.
    export = "/data/" + "m" * 480 + "/mics.hed"
    assert prog(tmp_path, "write", PROJECT, "0020_MICROGRAPH_IMPORT", export)[0] == 0
    assert prog(tmp_path, "write", PROJECT, "0010_MICROGRAPH_FILE_OF_FILENAMES", "list.txt")[0] == 0
    assert fe_read(pf, "0020_MICROGRAPH_IMPORT") == export
    assert fe_read(pf, "0010_MICROGRAPH_FILE_OF_FILENAMES") == "list.txt"
    assert_in_order(fe_lines(pf))

    # A page dumps its widgets and a result entry; the front end sorts its page entries.
    fe_write(pf, "PAGE_01_000_title", "Import")
    fe_write(pf, "PAGE_01_001_format", "MRC")
    fe_write(pf, "PAGE_01_002_runButtonName", "Import")
    fe_sort(pf, "PAGE_")
    fe_write(pf, "0030_MICROGRAPH_INPUT", "in.hed")
    fe_sort(pf, "PAGE_")
    before = fe_lines(pf)

    # The programs read what the front end wrote, and add and replace their keys.
    assert prog_read(tmp_path, "0030_MICROGRAPH_INPUT") == "in.hed"
    assert prog_read(tmp_path, "PAGE_01_001_format") == "MRC"
    assert prog(tmp_path, "write", PROJECT, "9000_DELETE", "tmp_a.hed")[0] == 0
    assert prog(tmp_path, "write", PROJECT, "9000_DELETE", "tmp_b.hed")[0] == 0
    assert prog(tmp_path, "write", PROJECT, "0020_MICROGRAPH_IMPORT", "again.hed")[0] == 0
    assert prog(tmp_path, "write", PROJECT, "0025_CAMERA_CORRECTED", "cc.hed")[0] == 0
    after = fe_lines(pf)

    assert fe_read(pf, "0020_MICROGRAPH_IMPORT") == "again.hed"
    assert [fe_key(line) for line in after].count("0020_MICROGRAPH_IMPORT") == 1
    # The deletion requests as the front end carries them out: "9000_DELETE: " and the name.
    assert [line for line in after if line.startswith("9000_DELETE: ")] == \
        ["9000_DELETE: tmp_b.hed", "9000_DELETE: tmp_a.hed"]
    # Every line the front end wrote is still there, in its order.
    assert [line for line in after if line in before] == [
        line for line in before if not line.startswith("0020_MICROGRAPH_IMPORT:")]
    assert_in_order(after)
    # The front end's own sort of its page entries finds nothing to move.
    fe_sort(pf, "PAGE_")
    assert fe_lines(pf) == after

    # Undoing the later stages removes the later results and the deletion requests only.
    assert prog(tmp_path, "after", PROJECT, "0020_MICROGRAPH_IMPORT")[0] == 0
    assert [fe_key(line) for line in fe_lines(pf)] == [
        "0000_SINGLE_PARTICLES_ANALYIS", "0010_MICROGRAPH_FILE_OF_FILENAMES", "0020_MICROGRAPH_IMPORT",
        "PAGE_00_001_projectName", "PAGE_00_002_prefixName", "PAGE_01_000_title", "PAGE_01_001_format",
        "PAGE_01_002_runButtonName"]


def test_a_hand_edited_file_reads_the_same_on_both_sides(tmp_path):
    pf = tmp_path / PROJECT
    lines = [
        "0000_SINGLE_PARTICLES_ANALYIS:",
        "! edited by hand",
        "0010_A: plain",
        "0011_B:   padded   ",
        "0012_C: value ! with a comment",
        "!0013_D: behind a bang: x!y",
        "0014_E: dos line\r",
        "0015_F:",
        "0016_G: a:b",
        "0017_H\t: tab in the key",
        "PAGE_02_001_x: 1",
        "0010_A: a second line of the key",
    ]
    fe_store(pf, lines)
    raw = pf.read_bytes()
    for key in ["0010_A", "0011_B", "0012_C", "!0013_D", "0014_E", "0015_F", "0016_G",
                "PAGE_02_001_x"]:
        assert prog_read(tmp_path, key) == fe_read(pf, key), key
    for key in ["0017_H", "0013_D", "A", "0010"]:
        ierr, value, out = prog(tmp_path, "read", PROJECT, key)
        assert (ierr, value, fe_read(pf, key)) == (1, "", ""), key
        assert "**WARNING: Cannot find code in project file (GUI_PROJECT_FILE_READ)" in out
    assert pf.read_bytes() == raw  # reading changes nothing

    # A write by the program keeps every other line byte for byte; the front end then reads it.
    assert prog(tmp_path, "write", PROJECT, "0012_C", "new value")[0] == 0
    assert fe_read(pf, "0012_C") == "new value"
    expected = list(lines)
    expected[4] = "0012_C: new value"
    assert fe_lines(pf) == expected
