"""opslist: the interactive commands and the names without a definition, one line each, in
dictionary order, byte for byte as the command page reads them."""
import pytest

import kxtest
from korvex_commands import read_dictionary, resolve_logical
from lookup_fixture import make_root, run

LONG_NAME = "VERYLONGNAMEWITHOUTDEFINITION_ABCDEFGHIJ"   # 40 characters, printed whole

# (command, its line or None when it is left out)
LISTING = [
    (("A-B", "INTERACTIVE", "misc:ab"), " A-B misc ab"),            # listed beside A-B-C
    (("A-B-C", "INTERACTIVE", "misc:abc gui_x  fast"), " A-B-C misc abc GUI_X  FAST"),
    (("ABS", "INTERACTIVE", "/opt/tools/abs.e"), " ABS tools abs"),  # ".e" not doubled
    (("BARE", "INTERACTIVE", "bare"), " BARE  bare"),               # no "/": empty directory
    (("BATCHONLY", "COMMANDLINE", "misc:batchonly"), None),
    (("EMPTY", "INTERACTIVE", ""), " EMPTY"),                       # no program call
    (("LEAD", "INTERACTIVE", "/lead"), " LEAD  lead"),
    (("LONGARGS", "INTERACTIVE", "misc:prog " + "a" * 50 + " " + "b" * 6),   # a full record
     " LONGARGS misc prog " + "A" * 50 + " " + "B" * 6),
    (("MODE-HELP",), " MODE-HELP none none none"),
    (("MODE-PROT",), " MODE-PROT none none none"),
    (("MODE-X",), None),
    (("NODEF",), " NODEF none none none"),
    (("REGEN",), " REGEN none none none"),
    (("REGENERATE",), None),
    (("REGENERATE-LOCAL",), None),
    (("SIX-A-B-C-D-E-F", "INTERACTIVE", "misc:six"), None),         # cannot be located by name
    ((LONG_NAME,), " " + LONG_NAME + " none none none"),
    (("X.DOT", "INTERACTIVE", "kx:plt/x.sh"), " X.DOT plt x.sh"),
]


@pytest.fixture
def work(tmp_path):
    w = tmp_path / "work"
    w.mkdir()
    return w


def test_listing(tmp_path, work):
    root = make_root(tmp_path, [c for c, _ in LISTING])
    before = (root / "commands.dat").read_bytes()
    r = run("opslist", root, work)
    assert r.status == 0
    assert r.stdout == "".join(line + "\n" for _, line in LISTING if line is not None)
    assert (root / "commands.dat").read_bytes() == before
    assert list(work.iterdir()) == []


def test_empty_dictionary(tmp_path, work):
    r = run("opslist", make_root(tmp_path, []), work)
    assert (r.status, r.stdout) == (0, "")


@pytest.mark.parametrize("data, message", [
    (None, " **ERROR: Cannot open {dict} in OPEN_FILE"),
    (b"NUMBER OF ENTRIES : ??".ljust(72), " **ERROR: No number of entries in the command dictionary"),
    # The index ends early: nothing is listed rather than a part passed off as the whole.
    (b"NUMBER OF ENTRIES :    3,".ljust(72) + b"&NODEF".ljust(72) + b"&OTHER".ljust(72),
     " **ERROR: The command dictionary ends inside its index"),
])
def test_missing_or_damaged_dictionary(tmp_path, work, data, message):
    root = make_root(tmp_path, data=data)
    r = run("opslist", root, work)
    assert r.status == 1
    assert r.stdout.split("\n")[:2] == ["", message.format(dict=root / "commands.dat")]
    assert "none" not in r.stdout


def test_installed_dictionary(tmp_path):
    """The listing of the installed dictionary against an independent reading of it."""
    d = read_dictionary(kxtest.ROOT / "commands.dat")
    expected = []
    for e in d.entries:
        if e.definition is None:
            if not (e.name.startswith("MODE-") and e.name[:9] not in ("MODE-HELP", "MODE-PROT")
                    or e.name.startswith("REGENERATE")):
                expected.append(f" {e.name} none none none")
            continue
        if d.kind(e.name) != "INTERACTIVE":
            continue
        path = resolve_logical(d.program_call(e.name).lower(), kxtest.ROOT).split()[0]
        expected.append(f" {e.name} {path.split('/')[-2]} {path.split('/')[-1].removesuffix('.e')}")
    r = kxtest.run([kxtest.program("misc", "opslist")], tmp_path)
    assert r.status == 0
    assert r.stdout.splitlines() == expected
    assert " FX2FX fx2fx fx2fx" in expected and not any(" OPSLIST " in l for l in expected)
