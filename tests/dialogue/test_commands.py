"""The command dictionary as the installation and its users see it: the installed commands.dat
against its command files, look-ups of the installed commands, and rebuilds from small command
files, including the organisation errors that stop a rebuild."""
import re
from pathlib import Path

import pytest

import korvex_commands as kc
import kxtest

DRIVER = kxtest.driver("kx_cmddrv")
ROOT = kxtest.ROOT

# The installation's commands: directory of the program under the root, program, kind.
COMMANDS = {
    "FX2FX": ("fx2fx", "fx2fx", "INTERACTIVE"),
    "VOLCMP": ("threed", "volcmp", "INTERACTIVE"),
    "OPSEARCH": ("misc", "opsearch", "COMMANDLINE"),
    "OPSLIST": ("misc", "opslist", "COMMANDLINE"),
    "PELLWICK": ("misc", "pellwick", "INTERACTIVE"),
    "PLINTOR": ("dadadu", "plintor", "INTERACTIVE"),
    "FENWOLD": ("stand", "fenwold", "INTERACTIVE"),
    "MORVASH": ("stand", "morvash", "INTERACTIVE"),
    "PARDOK": ("stand", "pardok", "INTERACTIVE"),
    "LORVANE": ("plt", "lorvane", "INTERACTIVE"),
}
for _p in ("halvorn serentil dovrance pellanor varnick ostenmar kelvarn tolvane trammelon aldrevin "
           "soventra brenvik velquist quorrin darmesk ostrevan").split():
    COMMANDS[_p.upper()] = ("zuno", _p, "INTERACTIVE")


def regenerate(cwd, mode=None, root=None):
    args = [DRIVER, "regenerate"] + ([mode] if mode else [])
    return kxtest.run(args, cwd, env={"KORVEX_ROOT": str(root or cwd)})


def gentry(cwd, abbrev, local=None, root=None):
    args = [DRIVER, "gentry", abbrev] + ([str(local)] if local else [])
    r = kxtest.run(args, cwd, env={"KORVEX_ROOT": str(root or ROOT)})
    assert r.status == 0, r.stdout
    line = [l for l in r.lines if l.startswith("RESULT ")][-1].split(" ")
    return int(line[1]), line[2], line[3]


# ---- the installed dictionary -------------------------------------------------------------------

def test_installed_dictionary_is_its_command_files():
    path = ROOT / "commands.dat"
    d = kc.read_dictionary(path)
    expected = kc.build_records(ROOT / "driver_unx.drv", lambda n: kc.resolve_logical(n, ROOT))
    assert path.read_bytes() == kc.dictionary_bytes(expected)
    assert sorted(d.names()) == sorted(COMMANDS)


def test_installed_commands_name_their_programs_and_help():
    d = kc.read_dictionary(ROOT / "commands.dat")
    for name, (directory, program, kind) in COMMANDS.items():
        assert d.kind(name) == kind, name
        call = d.program_call(name)
        path = kc.resolve_logical(call.split()[0], ROOT)
        # The directory is the last but one part of the program path, as the look-up reports it.
        assert path.split("/")[-2:] == [directory, program], (name, call)
        # The ENTRY record names its command file, which lies in the program's directory and holds
        # the command's help block of one or two lines.
        icm = Path(kc.resolve_logical(d.command_file(name), ROOT))
        assert icm.parent == ROOT / directory, name
        lines = icm.read_text().splitlines()
        start = lines.index(f"C-{name}-HELP")
        end = lines.index("C-END", start)
        body = [l[1:].strip() for l in lines[start + 1:end]]
        assert 1 <= len(body) <= 3 and all(body), (name, body)
        assert all(len(l) <= 72 for l in lines), icm


def test_installed_lookups():
    d = kc.read_dictionary(ROOT / "commands.dat")
    for name in COMMANDS:
        assert gentry(ROOT, name) == (d.entry(name).definition, name, "INSTALLED")
    cases = ["FX", "V", "VO", "OPS", "OPSL", "PELL", "PELLW", "T", "TR", "QUORRIN-X", "NONE", "-X"]
    for abbrev in cases:
        pointer, name = kc.resolve_command(d, abbrev)
        got = gentry(ROOT, abbrev)
        assert got[0] == pointer, abbrev
        assert got[1] == (name or abbrev), abbrev
    assert gentry(ROOT, "OPS")[0] == -2
    assert gentry(ROOT, "FX")[1] == "FX2FX"


# ---- rebuilds from small command files ------------------------------------------------------------

def make_root(tmp_path, files, driver_lines, driver_name="driver_unx.drv"):
    (tmp_path / "lognames_unx.drv").write_text("kx:   $KORVEX_ROOT/\nsub:  $KORVEX_ROOT/sub/\n")
    (tmp_path / "sub").mkdir(exist_ok=True)
    for name, text in files.items():
        p = tmp_path / name
        p.parent.mkdir(parents=True, exist_ok=True)
        p.write_text(text)
    (tmp_path / driver_name).write_text("".join(l + "\n" for l in driver_lines))


def resolver(tmp_path):
    return lambda n: kc.resolve_logical(n, tmp_path)


LONG = "PROG kx:long " + "X" * 67            # 80 characters
LONG_ENTRY = "ENTRY LONGNAME INTERACTIVE " + "Y" * 40

GOOD = {
    "a.icm": ("&ZETA\n&ALPHA\n&LONGNAME\nC first line after the list, kept\n"
              "ENTRY ALPHA INTERACTIVE\nPROG kx:alpha\n"
              "C comment\nC*star\nC-ALPHA-HELP\nCC double\nC\ttab\nC\n"
              "ENTRY ZETA BATCH\nPROG  kx:zeta  flag\n" + LONG + "\n"
              "ENTRY ORPHAN INTERACTIVE\nPROG kx:orphan\n"
              "ENTRY ALPHA INTERACTIVE\nPROG kx:second\n"
              "cc lower case is no comment\n" + LONG_ENTRY + "\n"),
    "sub/b.icm": "&BETA\n&NODEF\nENTRY BETA INTERACTIVE\nPROG sub:beta\n",
}


def test_rebuild_from_command_files(tmp_path):
    make_root(tmp_path, GOOD, ["kx:a.icm", "sub:missing.icm", "sub:b.icm"])
    r = regenerate(tmp_path)
    assert r.status == 0, r.stdout
    d = kc.read_dictionary(tmp_path / "commands.dat")
    expected = kc.build_records(tmp_path / "driver_unx.drv", resolver(tmp_path))
    assert (tmp_path / "commands.dat").read_bytes() == kc.dictionary_bytes(expected)

    assert d.names() == ["ALPHA", "BETA", "LONGNAME", "NODEF", "ZETA"]
    alpha = d.entry("ALPHA")
    assert d.record(alpha.definition).rstrip() == "ENTRY ALPHA INTERACTIVE kx:a.icm"
    assert d.program_call("ALPHA") == "kx:alpha"              # the first ENTRY keeps the index
    assert d.entry("NODEF").definition is None
    # b.icm has no title line: its first ENTRY, right after the list, is linked all the same.
    assert d.record(d.entry("BETA").definition).rstrip() == "ENTRY BETA INTERACTIVE sub:b.icm"
    recs = [r.rstrip() for r in d.records]
    assert "C first line after the list, kept" in recs
    assert not any(r.startswith(("C comment", "C*", "C-", "CC", "C\t")) or r == "C" for r in recs)
    assert "cc lower case is no comment" in recs
    assert LONG[:72] in recs and LONG not in recs
    orphan = recs.index("ENTRY ORPHAN INTERACTIVE kx:a.icm")
    assert all(e.definition != orphan + 1 for e in d.entries)
    assert d.record(d.entry("LONGNAME").definition) == (LONG_ENTRY + " kx:a.icm")[:72]

    out = r.stdout
    assert "\n **WARNING: Command file found in driver_unx.drv does not exist\n" in out
    assert "\n            Short file name: sub:missing.icm\n" in out
    assert f"\n            Long file name : {str(tmp_path).lower()}/sub/missing.icm\n" in out
    assert f"\n **WARNING: Too long linein command file: {tmp_path}/a.icm\n {LONG}\n Truncated to:\n {LONG[:72]}\n" in out
    assert "\n **SERIOUS WARNING:\n" in out and "\n    was truncated to:\n" in out
    assert re.search(r"\n Number of command files: +3\n", out)
    assert re.search(r"\n Total number of KORVEX commands: +5\n", out)
    assert "\n &ALPHA\n &BETA\n &LONGNAME\n &NODEF\n &ZETA\n" in out
    # The definitions are read after the announcement, so their warnings follow it.
    assert 0 < out.index("\n **Am (re-)writing commands.dat\n\n") < out.index("Too long line")
    assert [p.name for p in tmp_path.iterdir() if p.name.startswith(".commands")] == []


def test_local_rebuild_uses_driver_drv(tmp_path):
    make_root(tmp_path, {"sub/b.icm": GOOD["sub/b.icm"]}, ["sub:b.icm"], driver_name="driver.drv")
    r = regenerate(tmp_path, mode="LOCAL")
    assert r.status == 0, r.stdout
    d = kc.read_dictionary(tmp_path / "commands.dat")
    assert d.names() == ["BETA", "NODEF"]
    # A local dictionary is looked up first; a command it lacks comes from the installed one.
    assert gentry(tmp_path, "BE", local=tmp_path / "commands.dat")[1:] == ("BETA", "LOCAL")
    assert gentry(tmp_path, "FX2", local=tmp_path / "commands.dat")[1:] == ("FX2FX", "INSTALLED")


OLD = b"old dictionary, must survive"


@pytest.mark.parametrize("text", [
    "&ONLY\n&LIST\n",                 # the end of the file inside the list
    "&ONE\n&\nENTRY ONE X\n",         # a lone "&"
    "C no list\n&LATE\n",             # the first line does not begin the list
    "",                               # nothing at all
], ids=["only-list", "lone-ampersand", "no-list", "empty"])
def test_incorrect_organization_stops_rebuild(tmp_path, text):
    make_root(tmp_path, {"good.icm": "&GOOD\nC t\n", "bad.icm": text}, ["kx:good.icm", "kx:bad.icm"])
    (tmp_path / "commands.dat").write_bytes(OLD)
    r = regenerate(tmp_path)
    assert r.status == 1
    assert ("\n **ERROR: Incorrect organization of command file\n"
            "          Only command list found\n"
            "          File name (BEFORE lognames  translation): kx:bad.icm\n"
            f"          File name                               : {tmp_path}/bad.icm\n\n") in r.stdout
    assert (tmp_path / "commands.dat").read_bytes() == OLD
    with pytest.raises(kc.DictionaryError):
        kc.build_records(tmp_path / "driver_unx.drv", resolver(tmp_path))


def test_double_names_stop_rebuild(tmp_path):
    make_root(tmp_path, {"a.icm": "&SAME\n&TWICE\n&A\nC t\n", "b.icm": "&TWICE\n&SAME\nC t\n"},
              ["kx:a.icm", "kx:b.icm"])
    (tmp_path / "commands.dat").write_bytes(OLD)
    r = regenerate(tmp_path)
    assert r.status == 1
    assert ("\n **ERROR: Double command names found: SAME\n"
            " " + " " * 37 + "TWICE\n\n") in r.stdout
    assert "Am (re-)writing" not in r.stdout
    assert (tmp_path / "commands.dat").read_bytes() == OLD


@pytest.mark.parametrize("driver_text,message", [
    (None, " **ERROR: Cannot open driver file\n          File = driver_unx.drv\n\n"),
    ("kx:a.icm\n\nkx:a.icm\n", " **ERROR: Empty lines in driver file\n          File = driver_unx.drv\n\n"),
    ("", " **ERROR: Nothing found in KORVEX driver file\n\n"
         "          The file should contain a list of ICM files\n"
         "          like:  test.icm    \n"
         "                 my_cmd.icm  etc.\n"
         "          which commands will be merged into the \"commands.dat\"\n"
         "          file of the current default directory\n\n"),
], ids=["missing", "empty-line", "no-lines"])
def test_driver_file_errors(tmp_path, driver_text, message):
    make_root(tmp_path, {"a.icm": "&A\nC t\n"}, [])
    if driver_text is None:
        (tmp_path / "driver_unx.drv").unlink()
    else:
        (tmp_path / "driver_unx.drv").write_text(driver_text)
    (tmp_path / "commands.dat").write_bytes(OLD)
    r = regenerate(tmp_path)
    assert r.status == 1
    assert "\n" + message in r.stdout
    assert (tmp_path / "commands.dat").read_bytes() == OLD


def test_too_many_commands(tmp_path):
    names = "".join(f"&C{k:04d}\n" for k in range(1001))
    make_root(tmp_path, {"a.icm": names + "C t\n"}, ["kx:a.icm"])
    r = regenerate(tmp_path)
    assert r.status == 1
    assert "\n **ERROR: Array cannot hold all KORVEX commands\n" in r.stdout
    assert re.search(r"\n          Number of actual command: +1001\n", r.stdout)
    assert re.search(r"\n          Maximal number in array : +1000\n", r.stdout)
    assert not (tmp_path / "commands.dat").exists()
    # 1000 commands are the most, and they fit.
    make_root(tmp_path, {"a.icm": "".join(f"&C{k:04d}\n" for k in range(1000)) + "C t\n"}, ["kx:a.icm"])
    assert regenerate(tmp_path).status == 0
    assert len(kc.read_dictionary(tmp_path / "commands.dat").entries) == 1000

