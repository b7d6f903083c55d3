"""opsearch: one abbreviation in, exactly one line out, byte for byte as the command page reads it."""
import pytest

import kxtest
from korvex_commands import abbreviation_matches, dictionary_bytes, read_dictionary, resolve_logical
from lookup_fixture import make_root, run

COMMANDS = [
    ("A-B", "INTERACTIVE", "misc:ab"),
    ("A-B-C", "INTERACTIVE", "misc:abc gui_x"),
    ("ALPHA", "INTERACTIVE", "kx:plt/alpha"),
    ("BATCHONLY", "COMMANDLINE", "misc:batchonly"),
    ("BETA-RUN", "INTERACTIVE", "Stand:Beta  -Flag  opt"),
    ("MODE-HELP",),
    ("NODEF",),
]


@pytest.fixture
def dirs(tmp_path):
    work = tmp_path / "work"
    work.mkdir()
    return tmp_path, work


@pytest.fixture
def root(dirs):
    return make_root(dirs[0], COMMANDS)


def lookup(root, work, *args):
    r = run("opsearch", root, work, args)
    assert r.status == 0, r.stdout
    return r.stdout


@pytest.mark.parametrize("abbrev, line", [
    ("alpha", "  ALPHA plt alpha"),                       # lower case finds the upper-case name
    ("AL", "  ALPHA plt alpha"),
    ("-R", "  BETA-RUN stand beta -FLAG  OPT"),          # call lower-cased, arguments upper-cased
    ("*ET", "  BETA-RUN stand beta -FLAG  OPT"),
    ("A-B-C", "  A-B-C misc abc GUI_X"),
    ("A", " #  A-B misc ab"),                             # several: the first in dictionary order
    ("a-b", " #  A-B misc ab"),                           # A-B and A-B-C; the exact name is found
    ("", " #  A-B misc ab"),
    ("*", " #  A-B misc ab"),
    ("B-R-", " Unknown command"),                         # more dashes than the name
    ("BATCH", " Unknown command"),                        # not interactive
    ("NODEF", " Unknown command"),                        # no definition
    ("MODE", " Unknown command"),
    ("ZZ", " Unknown command"),
    ("A-B-C-D-E-F-G", " Unknown command"),                # six dashes
    ("AL" + " " * 78 + "Q", "  ALPHA plt alpha"),        # cut to 80 characters
])
def test_abbreviations(root, dirs, abbrev, line):
    assert lookup(root, dirs[1], abbrev) == line + "\n"


def test_no_argument_and_second_argument(root, dirs):
    assert lookup(root, dirs[1]) == " #  A-B misc ab\n"
    assert lookup(root, dirs[1], "ALPHA", "BETA") == "  ALPHA plt alpha\n"


@pytest.mark.parametrize("abbrev", [
    "$(touch pwned)", "`touch pwned`", "A;touch pwned", "A|touch pwned", "A && touch pwned",
    "../misc/opsearch", "/etc/passwd", "~", "A B", "'", '"', "\\", "%s%n", "kx:commands.dat",
])
def test_shell_and_path_characters_are_plain_text(root, dirs, abbrev):
    work = dirs[1]
    assert lookup(root, work, abbrev) == " Unknown command\n"
    assert list(work.iterdir()) == []


@pytest.mark.parametrize("commands, abbrev, out", [
    # A name with six dashes is never matched by a word-wise abbreviation and is reported ...
    ([("A-B-C-D-E-F-G", "INTERACTIVE", "misc:six"), ("ZETA", "INTERACTIVE", "misc:zeta")],
     "Z", " **ERROR: Too many dashes in command\n  ZETA misc zeta\n"),
    # ... but not for "*text" ...
    ([("A-B-C-D-E-F-G", "INTERACTIVE", "misc:six"), ("ZETA", "INTERACTIVE", "misc:zeta")],
     "*ZE", "  ZETA misc zeta\n"),
    # ... while "*" matches it although its definition cannot be located by name: no result line.
    ([("A-B-C-D-E-F-G", "INTERACTIVE", "misc:six"), ("ZETA", "INTERACTIVE", "misc:zeta")],
     "*", " # \n"),
    ([("A-B-C-D-E-F-G", "INTERACTIVE", "misc:six")], "*", " \n"),
    ([], "*", " Unknown command\n"),
])
def test_names_without_a_result_line(dirs, commands, abbrev, out):
    root = make_root(dirs[0], commands)
    assert lookup(root, dirs[1], abbrev) == out


def test_installed_dictionary(tmp_path):
    """Every interactive command of the installed dictionary, looked up by its full name, by an
    independent reading of the dictionary."""
    d = read_dictionary(kxtest.ROOT / "commands.dat")
    checked = 0
    for e in d.entries:
        if e.definition is None or d.kind(e.name) != "INTERACTIVE":
            continue
        if sum(abbreviation_matches(e.name, n) for n in d.names()) > 1:
            continue
        path = resolve_logical(d.program_call(e.name).lower(), kxtest.ROOT).split()[0]
        directory, program = path.split("/")[-2], path.split("/")[-1].removesuffix(".e")
        r = kxtest.run([kxtest.program("misc", "opsearch"), e.name.lower()], tmp_path)
        assert (r.status, r.stdout) == (0, f"  {e.name} {directory} {program}\n")
        checked += 1
    assert checked >= 3
    r = kxtest.run([kxtest.program("misc", "opsearch"), "opsearch"], tmp_path)
    assert r.stdout == " Unknown command\n"   # a command-line program, not interactive


def snapshot(root):
    return (root / "commands.dat").read_bytes() if (root / "commands.dat").exists() else None


NO_COUNT = " **ERROR: No number of entries in the command dictionary"


@pytest.mark.parametrize("data, first", [
    (None, " **ERROR: Cannot open {dict} in OPEN_FILE"),
    (b"", NO_COUNT),
    (b"NUMBER OF ENTRIES : xx".ljust(72), NO_COUNT),
    (b"NUMBER OF ENTRIES :   -2,".ljust(72), NO_COUNT),
    (b"NUMBER OF ENTRIES :   ".ljust(72), NO_COUNT),
    (b"NUMBER OF ENTRIES :    1,", NO_COUNT),                       # a cut-off first record
    (b"NUMBER OF ENTRIES :    2,".ljust(72) + b"&ALPHA".ljust(72),
     " **ERROR: The command dictionary ends inside its index"),
])
def test_missing_or_damaged_dictionary(dirs, data, first):
    root = make_root(dirs[0], data=data)
    r = run("opsearch", root, dirs[1], ["ALPHA"])
    assert r.status == 1
    dictionary = str(root / "commands.dat")
    expected = ["", first.format(dict=dictionary)] + ([] if data is None else ["          File = " + dictionary])
    assert r.stdout.split("\n")[:len(expected)] == expected
    assert "Unknown" not in r.stdout and "ALPHA" not in r.stdout
    assert snapshot(root) == data


def test_dictionary_is_a_directory(dirs):
    root = make_root(dirs[0])
    (root / "commands.dat").mkdir()
    r = run("opsearch", root, dirs[1], ["ALPHA"])
    assert r.status == 1 and "**ERROR" in r.stdout and "Unknown" not in r.stdout


def test_no_logical_names_file(dirs):
    root = make_root(dirs[0], COMMANDS)
    (root / "lognames_unx.drv").unlink()
    r = run("opsearch", root, dirs[1], ["ALPHA"])
    assert r.status == 1
    assert "**ERROR: An error occurred in program/subroutine LOGNAMES" in r.stdout


def test_unreadable_definitions_are_skipped(dirs):
    """Index entries whose definition number is unreadable or points outside the file, and a
    definition whose kind is not "INTERACTIVE ", are passed over without a message."""
    data = dictionary_bytes([
        "NUMBER OF ENTRIES :    5,",
        "&ALPHA    7,",
        "&BAD   xx,",
        "&FAR  999,",
        "&HALF    ,",
        "&INTERACTIVEX    9,",
        "ENTRY ALPHA INTERACTIVE test.icm",
        "PROG misc:alpha",
        "ENTRY INTERACTIVEX INTERACTIVEX test.icm",
        "PROG misc:x",
    ])
    root = make_root(dirs[0], data=data)
    for abbrev, out in [("*", "  ALPHA misc alpha\n"), ("BAD", " Unknown command\n"),
                        ("FAR", " Unknown command\n"), ("HALF", " Unknown command\n"),
                        ("INTER", " Unknown command\n")]:
        assert lookup(root, dirs[1], abbrev) == out
    assert snapshot(root) == data
