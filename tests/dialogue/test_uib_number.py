"""Number questions as a dialogue program asks them: on a terminal, in batch mode, from answer
files, from stored defaults and as question records for the front end."""
import pytest

import kxtest

DRV = kxtest.driver("kx_numdrv")
TAG = "numpy"
ALL = ["NIMAGES", "PIXEL", "CORNER", "SHIFT", "ITER", "SILENT", "WEIGHT"]
HELP = """C-NIMAGES
C  The number of images to be processed.
C  Give a positive number.
C-END
"""


def prompt(text):
    return text.ljust(50) + " : "


def prepare(tmp_path):
    (tmp_path / "lognames.drv").write_text("numdrv:   %s/\n" % tmp_path)
    (tmp_path / "numtest.hlp").write_text(HELP)


def run(tmp_path, answers=None, args=(), ask=None, batch=False, gui=False, pty=False, files=None, plain=False):
    """Runs the driver; answers on a pipe (or typed on a pseudo-terminal with pty)."""
    prepare(tmp_path)
    for name, text in (files or {}).items():
        (tmp_path / name).write_text(text)
    gui_file = tmp_path / ("acc_" + TAG + ".gui")
    if gui:
        gui_file.write_text("")
    else:
        gui_file.unlink(missing_ok=True)
    env = {"KORVEX_PID": TAG}
    if ask is not None:
        env["KX_NUMDRV_ASK"] = ",".join(ask)
    if batch:
        env["KORVEX_BATCH"] = "1"
    if plain:
        env["KORVEX_PLAIN_ANSWERS"] = "1"
    unset = () if batch else ("KORVEX_BATCH",)
    if pty:
        r = kxtest.run_pty([DRV, *args], tmp_path, answers=answers, env=env, unset=unset)
        r.stdout = r.stdout.replace("\r", "")
        return r
    return kxtest.run([DRV, *args], tmp_path, answers=answers, env=env, unset=unset)


def marker(r):
    """The values of the marker line, as a dict; None when the program did not get there."""
    at = r.stdout.rfind("NUMDRV:")  # on a pipe it follows the last prompt on its line
    if at < 0:
        return None
    return dict(item.split("=") for item in r.stdout[at:].split("\n")[0].split()[1:])


def defaults(tmp_path):
    p = tmp_path / "_numtest.dff"
    return p.read_text() if p.exists() else None


TYPED = ["5", "", "4,5,6", "1,2,3", "7", ""]
GOT = {"NIMAGES": "5", "PIXEL": "1.5", "CORNER": "4,5,6", "SHIFT": "1,2,3", "ITER": "7", "SILENT": "4",
       "WEIGHT": "0"}
STORED = "NIMAGES:  5\nPIXEL:  1.5\nCORNER:  4,5,6\nSHIFT:  1,2,3\nITER:  7\n"


# ---- the answer order -------------------------------------------------------------------------

@pytest.mark.parametrize("pty", [True, False], ids=["terminal", "pipe"])
def test_interactive_answers_become_stored_defaults(tmp_path, pty):
    r = run(tmp_path, TYPED, pty=pty)
    assert r.status == 0, r.stdout
    assert marker(r) == GOT
    for q in ("Number of images [10]", "Pixel size [1.5]", "Box corner [1,2,3]", "Shift in x, y and z",
              "Iterations", "Optional weight"):
        assert prompt(q) in r.stdout
    assert "RBF" not in r.stdout and "offset" not in r.stdout  # the silent question
    assert defaults(tmp_path) == STORED


def test_stored_defaults_answer_empty_lines_except_in_batch(tmp_path):
    stored = "NIMAGES:  7\nCORNER:  4,_no_default_,_no_default_\nSHIFT:  0.5,1,2\nITER:  9\n"
    r = run(tmp_path, [""] * 6, files={"_numtest.dff": stored})
    assert r.status == 0, r.stdout
    assert prompt("Number of images [7]") in r.stdout
    # a stored default lacking a value that is asked for is not offered
    assert prompt("Box corner [1,2,3]") in r.stdout
    assert prompt("Shift in x, y and z [0.5,1,2]") in r.stdout
    assert marker(r) == dict(GOT, NIMAGES="7", CORNER="1,2,3", SHIFT="0.5,1,2", ITER="9")

    # batch mode consults only the defaults written in the questions
    r = run(tmp_path, ["", "", "", "1,1,1", "2", ""], batch=True, files={"_numtest.dff": stored})
    assert r.status == 0, r.stdout
    assert marker(r) == dict(GOT, NIMAGES="10", CORNER="1,2,3", SHIFT="1,1,1", ITER="2")
    assert defaults(tmp_path) == stored


def test_batch_answers_are_echoed_after_the_prompt(tmp_path):
    r = run(tmp_path, TYPED, batch=True)
    assert r.status == 0, r.stdout
    assert marker(r) == GOT
    assert prompt("Number of images [10]") + " 5\n" in r.stdout
    assert prompt("Pixel size [1.5]") + " \n" in r.stdout
    assert defaults(tmp_path) is None
    assert not (tmp_path / ("acc_" + TAG + ".add")).exists()


ANSWERS = """NIMAGES: 3   ! images
PIXEL: 0.5
CORNER: 7,8,9
SHIFT: 1.5,2.5,3.5
ITER: 4
SILENT: 6
WEIGHT: 2
"""


def test_answer_file_answers_every_question(tmp_path):
    r = run(tmp_path, args=["ZUNO_INP", "answers.txt"], files={"answers.txt": ANSWERS})
    assert r.status == 0, r.stdout
    assert marker(r) == {"NIMAGES": "3", "PIXEL": "0.5", "CORNER": "7,8,9", "SHIFT": "1.5,2.5,3.5",
                         "ITER": "4", "SILENT": "6", "WEIGHT": "2"}
    # the answer is echoed where the prompt would stand, after the question without its default
    assert prompt("Number of images") + "3\n" in r.stdout
    assert prompt("Box corner") + "7,8,9\n" in r.stdout
    assert (tmp_path / "answers.txt").read_text() == ANSWERS


def test_answer_output_file_holds_the_answers_used(tmp_path):
    # SHIFT from the file lacks a value and ITER typed at first is no integer: both refused
    # answers are replaced by the corrected ones in the rewritten answer file.
    given = "NIMAGES: 3\nSHIFT: 1,2\n"
    r = run(tmp_path, ["", "", "1,2,3", "2.5", "8", "1.5"], args=["ZUNO_INPOUT", "answers.txt"],
            files={"answers.txt": given})
    assert r.status == 0, r.stdout
    assert "**ERROR: Not enough value(s) specified" in r.stdout
    assert "**ERROR: Value(s) specified incorrectly" in r.stdout
    assert marker(r) == dict(GOT, NIMAGES="3", CORNER="1,2,3", ITER="8", WEIGHT="1.5")
    assert (tmp_path / "answers.txt").read_text() == (
        "NIMAGES: 3\nPIXEL: 1.5\nCORNER: 1,2,3\nSHIFT: 1,2,3\nITER: 8\nWEIGHT: 1.5\n")
    assert not (tmp_path / "answers.tmp").exists()


# ---- question records -----------------------------------------------------------------------

def record(tag, code, question, count, *values, help_file):
    lines = [" " + tag, code + ":" + help_file, " " + question, " " + str(count)]
    return "".join(line + "\n" for line in lines + [" " + v for v in values])


def test_gui_wrapper_prints_one_record_per_question(tmp_path):
    h = str(tmp_path / "numtest.hlp")
    r = run(tmp_path, gui=True, files={"_numtest.dff": "ITER:  12\n"})
    assert r.status == 0, r.stdout
    nd = "_no_default_"
    assert r.stdout == (
        " STARTUIB:\n ** Number test welcomes you **\nnumdrv:numtest.f\n"
        + record("INPUT_I:", "NIMAGES", "Number of images", 1, "10", nd, nd, help_file=h)
        + record("INPUT_R:", "PIXEL", "Pixel size", 1, "1.5", nd, nd, help_file=h)
        + record("INPUT_I:", "CORNER", "Box corner", 3, "1", "2", "3", help_file=h)
        + record("INPUT_R:", "SHIFT", "Shift in x, y and z", 3, nd, nd, nd, help_file=h)
        + record("INPUT_I:", "ITER", "Iterations", 1, "12", nd, nd, help_file=h)
        + record("INPUT_R:", "WEIGHT", "Optional weight", -1, nd, nd, nd, help_file=h)
        + " ENDUIB:\n" + " " + "0".rjust(20) + "\n")


def test_gui_wrapper_stored_question_mark_redoes_the_pass(tmp_path):
    h = str(tmp_path / "numtest.hlp")
    r = run(tmp_path, gui=True, files={"_numtest.dff": "NIMAGES:  ?\n"})
    assert r.status == 0
    assert r.stdout.endswith(
        record("INPUT_I:", "NIMAGES", "Number of images", 1, "10", "_no_default_", "_no_default_",
               help_file=h) + " REDO:\n")
    assert defaults(tmp_path) == "NIMAGES:  10,_no_default_,_no_default_\n"
    # the next pass takes the stored program default
    r = run(tmp_path, gui=True)
    assert r.status == 0 and " ENDUIB:\n" in r.stdout and "REDO" not in r.stdout


# ---- special answers -------------------------------------------------------------------------

@pytest.mark.parametrize("asked", ["?", "h", "He", "?x"])
def test_help_answers_print_the_help_text(tmp_path, asked):
    r = run(tmp_path, [asked, "5"], ask=["NIMAGES"])
    assert r.status == 0, r.stdout
    assert "   The number of images to be processed.\n   Give a positive number.\n" in r.stdout
    assert r.stdout.count(prompt("Number of images [10]")) == 2
    assert marker(r) == {"NIMAGES": "5"}


def test_help_words_are_numbers_elsewhere(tmp_path):
    r = run(tmp_path, ["HELPME", "5"], ask=["NIMAGES"])
    assert "**ERROR: Value(s) specified incorrectly" in r.stdout
    assert "The number of images" not in r.stdout
    assert marker(r) == {"NIMAGES": "5"}


@pytest.mark.parametrize("pty", [True, False], ids=["terminal", "pipe"])
def test_star_ends_the_run_cleanly(tmp_path, pty):
    r = run(tmp_path, ["5", "*"], pty=pty)
    assert r.status == 0
    assert marker(r) is None
    assert "** Thank you for working with KORVEX **" in r.stdout
    assert defaults(tmp_path) == "NIMAGES:  5\n"


def test_star_in_batch_mode_is_a_wrong_answer(tmp_path):
    r = run(tmp_path, ["*"], batch=True)
    assert r.status == 1
    assert "**ERROR: Value(s) specified incorrectly" in r.stdout


def test_shell_command_typed_at_a_terminal_runs(tmp_path):
    r = run(tmp_path, ["$echo hi > a.txt", "!echo ho > b.txt", "5"], ask=["NIMAGES"], pty=True)
    assert r.status == 0, r.stdout
    assert (tmp_path / "a.txt").read_text() == "hi\n"
    assert (tmp_path / "b.txt").read_text() == "ho\n"
    assert marker(r) == {"NIMAGES": "5"}
    assert r.stdout.count(prompt("Number of images [10]")) == 3


@pytest.mark.parametrize("source", ["answer file", "stored default", "pipe", "batch", "plain answers"])
def test_shell_command_from_elsewhere_never_runs(tmp_path, source):
    command = "$echo hi > a.txt"
    files, args, pty, batch, typed = {}, [], True, False, [command, "5"]
    plain = source == "plain answers"  # typed at a terminal by a program that drives this one
    if source == "answer file":
        files["answers.txt"] = "NIMAGES: %s\n" % command
        args, typed = ["ZUNO_INP", "answers.txt"], ["5"]
    elif source == "stored default":
        files["_numtest.dff"] = "NIMAGES:  %s\n" % command
        typed = ["", "5"]
    elif source == "pipe":
        pty = False
    else:
        pty, batch = False, True
    r = run(tmp_path, typed, args=args, ask=["NIMAGES"], files=files, pty=pty, batch=batch, plain=plain)
    assert not (tmp_path / "a.txt").exists()
    assert "**ERROR: Value(s) specified incorrectly" in r.stdout
    if batch:
        assert r.status == 1 and marker(r) is None
    else:
        assert r.status == 0 and marker(r) == {"NIMAGES": "5"}


# ---- checks of the answer --------------------------------------------------------------------

@pytest.mark.parametrize("ask, answers, message, got", [
    ("CORNER", ["3", "3,", "3,4,_no_default_", "3,4,5"], "Not enough value(s) specified", "3,4,5"),
    ("CORNER", ["1 2 3", "7,,9"], "Not enough value(s) specified", "7,0,9"),
    ("ITER", ["2.5", "1e3", "x", "-4"], "Value(s) specified incorrectly", "-4"),
    ("ITER", ["", "3"], "No value(s) specified", "3"),
    ("ITER", ["_no_default_", "3"], "No correct value(s) specified", "3"),
    ("PIXEL", ["2"], None, "2"),
    ("PIXEL", ["1.5d2"], None, "150"),
    ("SHIFT", ["1,2,3,4"], None, "1,2,3"),
    ("WEIGHT", [""], None, "0"),
])
def test_refused_answers_are_asked_again(tmp_path, ask, answers, message, got):
    r = run(tmp_path, answers, ask=[ask])
    assert r.status == 0, r.stdout
    refusals = len(answers) - 1
    if message:
        assert r.stdout.count("**ERROR: " + message) == refusals, r.stdout
    else:
        assert "**ERROR" not in r.stdout
    assert marker(r) == {ask: got}


def test_refusal_blanks_the_stored_default(tmp_path):
    r = run(tmp_path, ["x", "*"], ask=["NIMAGES"], files={"_numtest.dff": "NIMAGES:  7\n"})
    assert r.status == 0
    assert defaults(tmp_path) == "NIMAGES:\n"


def test_batch_refusals_end_the_run(tmp_path):
    r = run(tmp_path, ["3"], ask=["CORNER"], batch=True)
    assert (r.status, marker(r)) == (1, None)
    r = run(tmp_path, ["3.5"], ask=["ITER"], batch=True)
    assert (r.status, marker(r)) == (1, None)
    assert "**ERROR: Value(s) specified incorrectly" in r.stdout


# ---- answers that cannot be had ------------------------------------------------------------

@pytest.mark.parametrize("ask", ["ITER", "SHIFT"], ids=["count 1", "count 3"])
def test_batch_empty_answer_without_default_is_refused(tmp_path, ask):
    r = run(tmp_path, [""], ask=[ask], batch=True)
    assert r.status == 1
    assert "**ERROR: No value(s) specified" in r.stdout
    assert marker(r) is None


@pytest.mark.parametrize("batch", [True, False], ids=["batch", "interactive"])
def test_end_of_input_without_default_ends_the_run(tmp_path, batch):
    r = run(tmp_path, ["5"], ask=["NIMAGES", "ITER"], batch=batch)
    assert r.status == 1
    assert "**ERROR: End of input, no answer given (INPUT_IR)\n         Code = ITER\n" in r.stdout
    assert marker(r) is None


def test_end_of_input_takes_the_defaults(tmp_path):
    # questions with a default, or allowing an empty answer, take it at the end of input
    r = run(tmp_path, [], ask=["NIMAGES", "PIXEL", "CORNER", "WEIGHT"])
    assert r.status == 0, r.stdout
    assert marker(r) == {"NIMAGES": "10", "PIXEL": "1.5", "CORNER": "1,2,3", "WEIGHT": "0"}
    # ... but a default refused once is not taken again without end
    r = run(tmp_path, [], ask=["NIMAGES"], files={"_numtest.dff": "NIMAGES:  2.5\n"})
    assert r.status == 1
    assert "**ERROR: Value(s) specified incorrectly" in r.stdout
    assert "**ERROR: End of input, no answer given (INPUT_IR)" in r.stdout


# ---- recording the answers ------------------------------------------------------------------

def test_accumulate_mode_records_the_answers_as_given(tmp_path):
    (tmp_path / ("acc_" + TAG + ".b")).write_text("#!/bin/sh\n")
    r = run(tmp_path, ["5", "", "x", "4,5,6", "1,2,3", "7", ""])
    assert r.status == 0, r.stdout
    assert marker(r) is None  # accumulate mode ends at the end of the dialogue
    script = (tmp_path / ("acc_" + TAG + ".b")).read_text().split("\n")
    eof = script.index("EOF")
    # the refused "x" is not recorded; the empty answer is recorded as its default
    assert script[eof - 6:eof] == ["5", "1.5", "4,5,6", "1,2,3", "7", " "]


def test_protocol_mode_records_prompt_and_answer(tmp_path):
    (tmp_path / ("acc_" + TAG + ".log")).write_text("")
    r = run(tmp_path, ["5", "2"], ask=["NIMAGES", "PIXEL"])
    assert r.status == 0, r.stdout
    log = (tmp_path / ("acc_" + TAG + ".log")).read_text()
    assert prompt("Number of images [10]").rstrip() + " 5\n" in log
    assert prompt("Pixel size [1.5]").rstrip() + " 2\n" in log
