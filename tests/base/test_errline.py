"""The fatal-error exit: print-out, exit status, GUI wrapper mode and the command-shell return."""
import shutil
import subprocess

import pytest

import kxtest

DRIVER = kxtest.driver("kx_errline")

NAME30 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"
NAME31 = NAME30 + "4"


@pytest.mark.parametrize("name, expected", [
    ("", "\n *****************\n  ERROR in KORVEX\n *****************\n"),
    ("     ", "\n *****************\n  ERROR in KORVEX\n *****************\n"),
    ("DEFEXT", "\n **ERROR: An error occurred in program/subroutine DEFEXT\n"),
    ("DEFEXT   ", "\n **ERROR: An error occurred in program/subroutine DEFEXT\n"),
    (NAME30, "\n **ERROR: An error occurred in program/subroutine " + NAME30 + "\n"),
    (NAME31, "\n **ERROR: An error occurred in program/\n          subroutine " + NAME31 + "\n"),
])
def test_message_and_status(tmp_path, name, expected):
    r = kxtest.run([DRIVER, name], tmp_path)
    assert r.stdout == expected
    assert r.status == 1


def test_gui_wrapper_stops_silently_with_status_0(tmp_path):
    r = kxtest.run([DRIVER, "OPENIM", "gui"], tmp_path)
    assert r.status == 0
    assert r.stdout == ""
    assert "GUI: ERRLINE" in r.stderr


def _copy_driver(path):
    path.parent.mkdir(parents=True, exist_ok=True)
    shutil.copy2(DRIVER, path)
    return path


@pytest.mark.parametrize("rel, returns", [
    ("bin/KORVEX.E", True),      # shell name and extension in capitals
    ("bin/korvex.e", True),
    ("bin/korvex", True),        # without the extension
    ("bin/xkorvexy", False),     # merely contains the name
    ("korvex/prog.e", False),    # the name only in a directory
    ("bin/korvex.e.old", False),
])
def test_command_shell_returns(tmp_path, rel, returns):
    prog = _copy_driver(tmp_path / rel)
    r = kxtest.run([prog, "LOGNAMES"], tmp_path)
    assert r.stdout.startswith("\n **ERROR: An error occurred in program/subroutine LOGNAMES\n")
    if returns:
        assert r.stdout.endswith("errline returned\n")
        assert r.status == 7
    else:
        assert "errline returned" not in r.stdout
        assert r.status == 1


@pytest.mark.parametrize("arg0, status", [
    ("korvex", 7),    # the whole path is the shell name
    ("orvex", 1),     # shorter than the expected name
    (".e", 1),
])
def test_program_path_as_called(tmp_path, arg0, status):
    p = subprocess.run([arg0, "X"], executable=str(DRIVER), cwd=str(tmp_path),
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=kxtest.base_env())
    assert p.returncode == status
    assert p.stdout.decode().startswith("\n **ERROR: An error occurred in program/subroutine X\n")
