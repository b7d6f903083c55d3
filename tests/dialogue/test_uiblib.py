"""Message boxes and question records, refused answers, the stored-defaults file and the end of a
run, as a program prints and leaves them."""
import os
import resource
import signal
import subprocess

import pytest

import kxtest

DRV = kxtest.driver("kx_uibdrv")
TAG = "uibpy"
N = lambda n: " " + str(n).rjust(20) + "\n"  # a count line of a record


def run(tmp_path, *args, gui=False, env=None):
    if gui:
        (tmp_path / ("acc_" + TAG + ".gui")).write_text("")
    else:
        (tmp_path / ("acc_" + TAG + ".gui")).unlink(missing_ok=True)
    extra = {"KORVEX_PID": TAG}
    extra.update(env or {})
    unset = () if "KORVEX_BATCH" in extra else ("KORVEX_BATCH",)
    return kxtest.run([DRV, *args], tmp_path, env=extra, unset=unset)


@pytest.mark.parametrize("args, terminal, records", [
    (["WARNING", "2", "A", "B"], "A\nB\n", " WARNING:\n" + N(2) + " A\n B\n"),
    (["  ERROR", "2", "", "two  "], " \ntwo\n", " ERROR:\n" + N(2) + "  \n two\n"),
    (["COMMENT", "1", "c"], "c\n", " COMMENT:\n" + N(1) + " c\n"),
    (["FATAL", "1", "f"], "f\n", " FATAL:\n" + N(1) + " f\n"),
    (["INFO", "1", "i"], "i\n", " INFO:\n" + N(1) + " i\n"),
    (["MODE", "1", "Mode: GUI"], "Mode: GUI\n", " MODE:\n" + N(1) + " Mode: GUI\n"),
    (["NOTE", "1", "n"], "n\n", ""),
    (["info", "1", "lower case"], "lower case\n", ""),
    # a line number beyond the box's count prints nothing in records
    (["WARNING", "2", "A", "B", "C"], "A\nB\nC\n", " WARNING:\n" + N(2) + " A\n B\n"),
    (["WARNING", "0", "A"], "A\n", " WARNING:\n" + N(1) + " A\n"),
])
def test_message_boxes(tmp_path, args, terminal, records):
    r = run(tmp_path, "box", *args)
    assert (r.status, r.stdout) == (0, terminal)
    r = run(tmp_path, "box", *args, gui=True)
    assert (r.status, r.stdout) == (0, records)


def test_batch_mode_never_writes_records(tmp_path):
    r = run(tmp_path, "box", "WARNING", "1", "A", gui=True, env={"KORVEX_BATCH": "T"})
    assert r.stdout == "A\n"


def test_empty_line_is_the_same_in_both_forms(tmp_path):
    assert run(tmp_path, "bline").stdout == "\n"
    assert run(tmp_path, "bline", gui=True).stdout == "\n"


def defaults(tmp_path):
    return (tmp_path / "_uibtest.dff").read_text()


# ---- refused answers ------------------------------------------------------------------------------

def test_refused_answer_by_mode(tmp_path):
    (tmp_path / "_uibtest.dff").write_text("SIZE:  64\nOTHER:  1\n")

    # interactive: asked again; the refused answer is no longer offered
    r = run(tmp_path, "error", "inter", "SIZE")
    assert (r.status, r.stdout) == (0, "REDO=T\nANSWER=[]\n")
    assert defaults(tmp_path) == "SIZE:  _no_default_\nOTHER:  1\n"

    # question records (GUI wrapper mode, or its first pass): REDO and a clean end
    for mode, gui in (("inter", True), ("first", False), ("first", True)):
        r = run(tmp_path, "error", mode, "OTHER", gui=gui)
        assert (r.status, r.stdout) == (0, " REDO:\n"), mode
    assert defaults(tmp_path) == "SIZE:  _no_default_\nOTHER:  _no_default_\n"

    # batch: the run ends with status 1 and prints nothing more
    r = run(tmp_path, "error", "batch", "SIZE")
    assert (r.status, r.stdout) == (1, "")

    # neither interactive nor batch: a fatal error
    r = run(tmp_path, "error", "none", "SIZE")
    assert r.status == 1
    assert r.stdout.endswith("\n **ERROR: An error occurred in program/subroutine UIB_ERROR\n")


def test_batch_refusal_leaves_no_default_for_the_next_run(tmp_path):
    assert run(tmp_path, "error", "batch", "SIZE").status == 1
    assert run(tmp_path, "get", "SIZE").stdout == "SIZE=[_no_default_]\n"


def test_refused_answer_is_taken_back_from_the_recordings(tmp_path):
    # the answer written last is replaced by the next one
    run(tmp_path, "error", "inter+acc", "SIZE")
    assert (tmp_path / "drv.add").read_text() == "a\nc\n"
    run(tmp_path, "error", "mpi", "SIZE")
    assert (tmp_path / "drv.mpi").read_text() == "a\nc\n"


def test_unknown_option_by_mode(tmp_path):
    box = " \n**ERROR: Option specified incorrectly\n"
    r = run(tmp_path, "option", "inter", "OP", "WRONG", " FFT ")
    assert (r.status, r.stdout) == (0, box + "REDO=T\nANSWER=[WRONG]\n")
    assert defaults(tmp_path) == "OP:  FFT\n"

    r = run(tmp_path, "option", "inter", "OP", "WRONG", "FFT", gui=True)
    assert (r.status, r.stdout) == (0, " ERROR:\n" + N(2) + "  \n **ERROR: Option specified incorrectly\n REDO:\n")

    r = run(tmp_path, "option", "batch", "OP", "WRONG", "FFT")
    assert (r.status, r.stdout) == (1, box)

    r = run(tmp_path, "option", "first", "OP", "WRONG", "FFT", gui=True)
    assert (r.status, r.stdout) == (0, " REDO:\n")

    r = run(tmp_path, "option", "none", "OP", "WRONG", "FFT")
    assert r.status == 1
    assert r.stdout.startswith(box)
    assert "subroutine UIB_OPTION_ERROR\n" in r.stdout

    r = run(tmp_path, "option", "inter+acc", "OP", "WRONG", "FFT")
    assert (tmp_path / "drv.add").read_text() == "a\nc\n"


def test_blank_option_answer(tmp_path):
    # question records: nothing happens, the program goes on
    for answer in ("", "_no_default_"):
        r = run(tmp_path, "option", "inter", "OP", answer, "FFT", gui=True)
        assert (r.status, r.stdout) == (0, "REDO=F\nANSWER=[%s]\n" % answer)
    assert not (tmp_path / "_uibtest.dff").exists()
    # at a terminal: the answer is cleared and refused
    r = run(tmp_path, "option", "inter", "OP", "_no_default_", "FFT")
    assert r.stdout.endswith("REDO=T\nANSWER=[]\n")
    assert defaults(tmp_path) == "OP:  FFT\n"


# ---- the stored-defaults file ---------------------------------------------------------------------

def test_defaults_written_reloaded_and_rewritten(tmp_path):
    r = run(tmp_path, "dump", "SIZE=64", "NAME=run1")
    assert r.status == 0 and r.stdout == ""
    assert defaults(tmp_path) == "SIZE:  64\nNAME:  run1\n"
    assert run(tmp_path, "get", "SIZE", "NAME", "SIZ").stdout == "SIZE=[64]\nNAME=[run1]\nSIZ=[]\n"

    # the front end's lines, a comment and an overlong line survive a rewrite unchanged
    long_line = "LONG: " + "y" * 3000
    (tmp_path / "_uibtest.dff").write_text(
        "SIZE:  64\n! kept\nGUI: 1\n" + long_line + "\nNAME:  run1\n")
    run(tmp_path, "dump", "NAME=run2", "NEW=x")
    assert defaults(tmp_path) == "SIZE:  64\n! kept\nGUI: 1\n" + long_line + "\nNAME:  run2\nNEW:  x\n"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["_uibtest.dff"]


def test_failed_rewrite_keeps_the_old_file(tmp_path):
    old = "".join("K%d:  %d\n" % (k, k) for k in range(100))
    (tmp_path / "_uibtest.dff").write_text(old)

    def limited():
        # the new file cannot grow beyond 100 bytes: the write fails half way
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (100, 100))

    p = subprocess.run([str(DRV), "dump", "K1=" + "z" * 200], cwd=tmp_path, preexec_fn=limited,
                       env=kxtest.base_env({"KORVEX_PID": TAG}, ("KORVEX_BATCH",)),
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    assert p.returncode == 0
    assert p.stdout.decode() == ("**WARNING: Cannot write to DFF file (DF_DUMP)\n"
                                 "           File = _uibtest.dff\n")
    assert defaults(tmp_path) == old
    assert sorted(p.name for p in tmp_path.iterdir()) == ["_uibtest.dff"]


@pytest.mark.skipif(os.geteuid() == 0, reason="permissions do not bind the super-user")
def test_unwritable_directory_keeps_the_old_file(tmp_path):
    (tmp_path / "_uibtest.dff").write_text("A:  1\n")
    tmp_path.chmod(0o555)
    try:
        r = run(tmp_path, "dump", "A=2")
        assert "**WARNING: Cannot open DFF file (DF_DUMP)\n" in r.stdout
        assert r.status == 0
        assert defaults(tmp_path) == "A:  1\n"
    finally:
        tmp_path.chmod(0o755)


# ---- the end of a run -----------------------------------------------------------------------------

FAREWELL = "\n        ** Thank you for working with KORVEX **\n\n\n"


def shell_defaults(tmp_path):
    return (tmp_path / "_korvex.dff").read_text()


def test_kxret_records_a_blank_command(tmp_path):
    r = run(tmp_path, "kxret")
    assert (r.status, r.stdout) == (0, FAREWELL)
    assert shell_defaults(tmp_path) == "CMD:  \n"


def test_kxret_in_gui_mode_ends_silently(tmp_path):
    r = run(tmp_path, "kxret", gui=True)
    assert (r.status, r.stdout) == (0, "")
    assert shell_defaults(tmp_path) == "CMD:  \n"


def test_next_command_replaces_only_the_cmd_line(tmp_path):
    (tmp_path / "_korvex.dff").write_text("A: 1\nCMD: OLD\n  B:  2\n")
    r = run(tmp_path, "return", "ABC")
    assert (r.status, r.stdout) == (0, "\n\nNext KORVEX command suggested: ABC\n" + FAREWELL)
    assert shell_defaults(tmp_path) == "A: 1\nCMD: ABC\nB:  2\n"

    (tmp_path / "_korvex.dff").write_text("A: 1\n\nB: 2\n")
    run(tmp_path, "kxret")
    assert shell_defaults(tmp_path) == "A: 1\nCMD:\n"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["_korvex.dff"]


@pytest.mark.skipif(os.geteuid() == 0, reason="permissions do not bind the super-user")
def test_unwritable_shell_defaults_end_silently(tmp_path):
    (tmp_path / "_korvex.dff").write_text("A: 1\n")
    tmp_path.chmod(0o555)
    try:
        r = run(tmp_path, "return", "ABC")
        assert (r.status, r.stdout) == (0, "")
        assert shell_defaults(tmp_path) == "A: 1\n"
    finally:
        tmp_path.chmod(0o755)


# ---- buffers --------------------------------------------------------------------------------------

@pytest.mark.parametrize("length", ["-5", str(2 ** 62), str(2 ** 50)])
def test_impossible_buffer_ends_the_run(tmp_path, length):
    r = run(tmp_path, "eabuf", length, " RDATA ", "fx2fx:WRITE_HEAD")
    assert r.status == 1
    assert r.stdout == ("\n **ERROR: Cannot allocate buffer RDATA\n"
                        "          Buffer needed = " + length.rjust(21) + "\n"
                        "\n **ERROR: An error occurred in program/subroutine WRITE_HEAD\n")


def test_possible_buffer_is_allocated(tmp_path):
    r = run(tmp_path, "eabuf", "1000", "DATA", "X")
    assert (r.status, r.stdout) == (0, "allocated 1000\n")
