"""Program identity, GUI wrapper test and starting other programs, run as a user runs them."""
import os
import stat

import pytest

import kxtest

DRIVER = kxtest.driver("kx_progdrv")

# A program that records the arguments it got, one a line in brackets, and exits with TOOL_EXIT.
TOOL = """#!/bin/sh
: > args.txt
for a in "$@"; do printf '[%s]\\n' "$a" >> args.txt; done
exit "${TOOL_EXIT:-0}"
"""


def make_tool(directory, name="tool.e"):
    path = directory / name
    path.write_text(TOOL)
    path.chmod(path.stat().st_mode | stat.S_IXUSR)
    return path


def recorded(directory):
    path = directory / "args.txt"
    return path.read_text().splitlines() if path.exists() else None


def run(tmp_path, *args, env=None, unset=()):
    extra = {"KORVEX_ROOT": str(tmp_path)}
    extra.update(env or {})
    return kxtest.run([DRIVER, *args], tmp_path, env=extra, unset=unset)


def test_operating_system_identity(tmp_path):
    r = run(tmp_path, "os")
    assert r.status == 0
    assert r.stdout == "[UNIX        ] 0 [LINUX           ] [UNIX        ]\n"


@pytest.mark.parametrize("env, marker, expected", [
    ({"KORVEX_PID": "t42"}, None, "GUI F"),
    ({"KORVEX_PID": "t42"}, "acc_t42.gui", "GUI T"),
    ({"KORVEX_PID": "t42"}, "acc_other.gui", "GUI F"),
    ({"KORVEX_PID": "t42", "KORVEX_BATCH": "false"}, "acc_t42.gui", "GUI T"),
    ({"KORVEX_PID": "t42", "KORVEX_BATCH": "1"}, "acc_t42.gui", "GUI F"),
    ({"KORVEX_PID": "t42", "KORVEX_BATCH": ""}, "acc_t42.gui", "GUI F"),
])
def test_gui_wrapper_follows_the_tag_file(tmp_path, env, marker, expected):
    if marker:
        (tmp_path / marker).write_text("")
    r = run(tmp_path, "gui", env=env, unset=() if "KORVEX_BATCH" in env else ("KORVEX_BATCH",))
    assert r.status == 0
    assert r.stdout == expected + "\n"


def test_gui_wrapper_without_terminal_or_display(tmp_path):
    # No KORVEX_PID, standard error on a pipe and no X display: the tag is acc_4711.
    unset = ("KORVEX_PID", "KORVEX_BATCH", "DISPLAY")
    assert run(tmp_path, "gui", unset=unset).stdout == "GUI F\n"
    (tmp_path / "acc_4711.gui").write_text("")
    assert run(tmp_path, "gui", unset=unset).stdout == "GUI T\n"


@pytest.mark.parametrize("program, arg1, arg2, expected", [
    ("tool", "a", "second arg", ["[a]", "[second arg]"]),
    ("tool.x", "  padded  ", "", ["[padded]"]),       # extension replaced, argument trimmed
    ("tool.e", "", "only", ["[only]"]),                # a lone second argument moves up
    ("tool", "", "", []),
])
def test_program_with_arguments(tmp_path, program, arg1, arg2, expected):
    make_tool(tmp_path)
    r = run(tmp_path, "run2", str(tmp_path / program), arg1, arg2)
    assert r.stdout == "IERR 0\n"
    assert recorded(tmp_path) == expected


def test_program_that_fails_prints_a_box(tmp_path):
    make_tool(tmp_path)
    r = run(tmp_path, "run2", str(tmp_path / "tool.e"), "x", "", env={"TOOL_EXIT": "3"})
    stars = " " + "*" * 45
    assert r.stdout == ("\n" + stars + "\n  Program TOOL did not terminate successfully\n" + stars +
                        "\nIERR 1\n")
    assert r.status == 0
    assert recorded(tmp_path) == ["[x]"]


def test_missing_program(tmp_path):
    r = run(tmp_path, "run2", str(tmp_path / "absent"), "", "")
    assert r.stdout == ("\n **ERROR: Cannot find KORVEX executable (RUN_PROGRAM_TWO_ARGUMENTS)\n"
                        "          Program = " + str(tmp_path / "absent.e") + "\nIERR 1\n")


def test_program_call_through_a_logical_name(tmp_path):
    bindir = tmp_path / "bin"
    bindir.mkdir()
    make_tool(bindir)
    (tmp_path / "lognames.drv").write_text("tools: " + str(bindir) + "/\n")

    # No arguments: a vector of the program alone.
    r = run(tmp_path, "run", "TOOLS:Tool")
    assert r.stdout == "IERR 0\n"
    assert recorded(tmp_path) == []

    # Arguments come in capitals, split into the first word and the rest.
    r = run(tmp_path, "run", "tools:tool one Two three")
    assert r.stdout == "IERR 0\n"
    assert recorded(tmp_path) == ["[ONE]", "[TWO THREE]"]

    r = run(tmp_path, "run", "tools:nothing a")
    assert r.stdout == ("\n **ERROR: Cannot find exe-file: " + str(bindir) + "/nothing.e\n"
                        "          You may have to compile the program\nIERR 1\n")


def test_program_of_the_working_directory_is_the_one_started(tmp_path):
    # A name without a directory is tested in the working directory: that file is started, not
    # one of the same name along PATH.
    make_tool(tmp_path, "tool.e")
    elsewhere = tmp_path / "path"
    elsewhere.mkdir()
    (elsewhere / "tool.e").write_text("#!/bin/sh\necho along-path > path.txt\n")
    (elsewhere / "tool.e").chmod(0o755)
    r = run(tmp_path, "run", "tool x", env={"PATH": str(elsewhere) + ":/usr/bin:/bin"})
    assert r.stdout == "IERR 0\n"
    assert recorded(tmp_path) == ["[X]"]
    assert not (tmp_path / "path.txt").exists()


def test_shell_command_that_fails_is_not_fatal(tmp_path):
    r = run(tmp_path, "spawn", "echo ran > out.txt; exit 3")
    assert r.status == 0
    assert r.stdout == "RETURNED\n"
    assert (tmp_path / "out.txt").read_text() == "ran\n"


def test_shell_command_with_a_logical_name(tmp_path):
    bindir = tmp_path / "bin"
    bindir.mkdir()
    make_tool(bindir)
    (tmp_path / "lognames.drv").write_text("tools: " + str(bindir) + "/\n")
    r = run(tmp_path, "spawn", "tools:tool.e 'a b' c")
    assert r.stdout == "RETURNED\n"
    assert recorded(tmp_path) == ["[a b]", "[c]"]


def test_clear_terminal_failing_is_not_fatal(tmp_path):
    r = run(tmp_path, "clear", unset=("TERM",))
    assert r.status == 0
    assert r.stdout.endswith("RETURNED\n")


def test_shell_that_cannot_be_started_is_fatal(tmp_path):
    r = run(tmp_path, "noshell", "true")
    assert r.status == 1
    assert r.stdout == ("\n **ERROR: Cannot spawn job: true\n"
                        "\n **ERROR: An error occurred in program/subroutine SPAWNJOB\n")


@pytest.mark.parametrize("shell_present", [False, True])
def test_unknown_system_ends_the_run_cleanly(tmp_path, shell_present):
    # The root holds the logical name of itself; with the command shell "kx:korvex.e" present the
    # run ends without the farewell.
    (tmp_path / "lognames_unx.drv").write_text("kx: $KORVEX_ROOT/\n")
    if shell_present:
        (tmp_path / "korvex.e").write_text("")
    r = run(tmp_path, "nouname")
    assert r.status == 0
    assert r.stdout.startswith("\n **ERROR: Operating system not recognised.\n\n")
    assert "RETURNED" not in r.stdout
    assert ("Thank you for working with KORVEX" in r.stdout) != shell_present
    assert (tmp_path / "_korvex.dff").read_text().startswith("CMD:")
