"""Yes/no, text, pause and option questions as a dialogue program asks them: on a terminal, from
answer files, from a "CODE CHOICE" argument pair, from stored defaults, in batch mode and as
question records for the front end."""
import os
import subprocess

import pytest

import kxtest

DRV = kxtest.driver("kx_qdrv")
TAG = "qpy"
HELP = """C-CONT
C  Whether to go on.
C-END
C-MODE
C  The mode of operation.
C-END
C-TITLE
C  A title for the run.
C-END
"""

CONT = "Y|CONT|Continue [YES]|0"
ODD = "Y|ODD|Use odd images|1"
FLAG = "Y|FLAG|Flag it|0"
TITLE = "C|TITLE|Title [none]"
NAME = "K|NAME|Name"
MODE = "O|MODE|Mode of operation|ALPHA,BETA,GAMMA|ALPHA"
PAUSE = "P|PAUSE|Press return [x]"
ALL = [CONT, TITLE, NAME, MODE, PAUSE]


def prompt(text):
    return text.ljust(50) + " : "


def prepare(tmp_path, files=None, gui=False):
    (tmp_path / "lognames.drv").write_text("qdrv:   %s/\n" % tmp_path)
    (tmp_path / "qtest.hlp").write_text(HELP)
    for name, text in (files or {}).items():
        (tmp_path / name).write_text(text)
    gui_file = tmp_path / ("acc_" + TAG + ".gui")
    if gui:
        gui_file.write_text("")
    else:
        gui_file.unlink(missing_ok=True)


def environment(spec, batch):
    env = {"KORVEX_PID": TAG, "KX_QDRV": "\n".join(spec)}
    if batch:
        env["KORVEX_BATCH"] = "1"
    return env, (() if batch else ("KORVEX_BATCH",))


def run(tmp_path, spec, answers=None, args=(), batch=False, gui=False, pty=False, files=None):
    prepare(tmp_path, files, gui)
    env, unset = environment(spec, batch)
    if pty:
        r = kxtest.run_pty([DRV, *args], tmp_path, answers=answers, env=env, unset=unset)
        r.stdout = r.stdout.replace("\r", "")
        return r
    return kxtest.run([DRV, *args], tmp_path, answers=answers, env=env, unset=unset)


def marker(r):
    """The values of the marker lines, as a dict; None when the program did not get there."""
    got = {}
    for line in r.stdout.split("\n"):
        if line.startswith("QDRV: "):
            code, value = line[6:].split("=", 1)
            got[code] = value
    return got or None


def defaults(tmp_path):
    p = tmp_path / "_qtest.dff"
    return p.read_text() if p.exists() else None


# ---- the answer order ---------------------------------------------------------------------------

def test_questions_answered_at_a_terminal(tmp_path):
    r = run(tmp_path, ALL, ["y", "my title", "abc", "b", "q"], pty=True)
    assert r.status == 0, r.stdout
    assert marker(r) == {"CONT": "[T]", "TITLE": "[my title]", "NAME": "[ABC]",
                         "MODE": "[BETA] left=[,,]", "PAUSE": "[113]"}
    for q in ("Continue [YES]", "Title [none]", "Name", "Press return"):
        assert prompt(q) in r.stdout
    assert ("\nMode of operation:\n  ALPHA  BETA  GAMMA\n" + prompt("Please specify option [ALPHA]")
            in r.stdout)
    # answers are stored as typed (yes/no cut to the length given), the pause as a blank
    assert defaults(tmp_path) == "CONT:  Y\nTITLE:  my title\nNAME:  ABC\nMODE:  B\nPAUSE:\n"


def test_empty_answers_take_stored_defaults_except_in_batch(tmp_path):
    stored = "CONT:  NO\nTITLE:  old title\nMODE:  gam\n"
    r = run(tmp_path, [CONT, TITLE, MODE], ["", "", ""], files={"_qtest.dff": stored})
    assert r.status == 0, r.stdout
    assert marker(r) == {"CONT": "[F]", "TITLE": "[old title]", "MODE": "[GAMMA] left=[,,]"}
    assert prompt("Continue [NO]") in r.stdout
    assert prompt("Title [old title]") in r.stdout
    assert prompt("Please specify option [gam]") in r.stdout

    # batch mode: the question's own default, the caller's blank default for text, echoed answers
    r = run(tmp_path, [CONT, TITLE, MODE, NAME], ["", "", "", "x"], batch=True, files={"_qtest.dff": stored})
    assert r.status == 0, r.stdout
    assert marker(r) == {"CONT": "[T]", "TITLE": "[]", "MODE": "[ALPHA] left=[,,]", "NAME": "[X]"}
    assert prompt("Continue [YES]") + " \n" in r.stdout
    assert prompt("Title [none]") + " \n" in r.stdout
    assert prompt("Name") + " x\n" in r.stdout


def test_stored_no_default_shows_the_question_as_written(tmp_path):
    r = run(tmp_path, [CONT], [""], files={"_qtest.dff": "CONT:  _no_default_\n"})
    assert r.status == 0, r.stdout
    assert prompt("Continue [YES]") in r.stdout
    assert marker(r) == {"CONT": "[T]"}


ANSWERS = "CONT: no\nTITLE: From the file\nNAME: lower\nMODE: GA\n"


def test_answer_file_answers_every_question(tmp_path):
    r = run(tmp_path, [CONT, TITLE, NAME, MODE, PAUSE], [""], args=["ZUNO_INP", "answers.txt"],
            files={"answers.txt": ANSWERS})
    assert r.status == 0, r.stdout
    assert marker(r) == {"CONT": "[F]", "TITLE": "[From the file]", "NAME": "[LOWER]",
                         "MODE": "[GAMMA] left=[,,]", "PAUSE": "[0]"}
    assert prompt("Continue") + "no\n" in r.stdout
    assert prompt("Title") + "From the file\n" in r.stdout
    # the option question tells what the file chose, as written there
    assert prompt("Mode of operation") + "GA\n" in r.stdout
    assert "Please specify option" not in r.stdout
    assert prompt("Press return") in r.stdout  # a pause always reads the terminal
    assert (tmp_path / "answers.txt").read_text() == ANSWERS


def test_answer_output_file_holds_the_answers(tmp_path):
    r = run(tmp_path, [CONT, TITLE, MODE], ["n", "be"], args=["ZUNO_INPOUT", "answers.txt"],
            files={"answers.txt": "TITLE: given\n"})
    assert r.status == 0, r.stdout
    assert marker(r) == {"CONT": "[F]", "TITLE": "[given]", "MODE": "[BETA] left=[,,]"}
    # the option question keeps the answer as typed and adds the option chosen
    assert (tmp_path / "answers.txt").read_text() == "CONT: N\nTITLE: given\nMODE: BE\nMODE: BETA\n"


@pytest.mark.parametrize("args, got", [(["MODE", "B"], "BETA"), (["MODE", "b"], "b"), (["MODE", "X"], "X")])
def test_code_choice_argument_pair_answers_the_option_question(tmp_path, args, got):
    r = run(tmp_path, [CONT, MODE], ["y"], args=args)
    assert r.status == 0, r.stdout
    assert marker(r) == {"CONT": "[T]", "MODE": "[%s] left=[,,]" % got}
    assert prompt("Mode of operation") + args[1] + "\n" in r.stdout
    assert "Please specify option" not in r.stdout
    assert "MODE" not in (defaults(tmp_path) or "")


def test_argument_pair_of_another_code_is_ignored(tmp_path):
    # the pair answers only the option question of its code: not a yes/no question, not another code
    r = run(tmp_path, [CONT, MODE], ["", "g"], args=["CONT", "NO"])
    assert r.status == 0, r.stdout
    assert marker(r) == {"CONT": "[T]", "MODE": "[GAMMA] left=[,,]"}
    assert prompt("Please specify option [ALPHA]") in r.stdout


# ---- question records -------------------------------------------------------------------------

def test_gui_wrapper_prints_the_records_and_stores_the_defaults(tmp_path):
    h = str(tmp_path / "qtest.hlp")
    r = run(tmp_path, ALL, gui=True, files={"_qtest.dff": "MODE:  GAMMA\n"})
    assert r.status == 0, r.stdout
    assert r.stdout == (
        " STARTUIB:\n ** Question test welcomes you **\nqdrv:qtest.f\n"
        " ANSWER:\nCONT:%s\n Continue\n 1\n YES\n"
        " INPUTCH:\nTITLE:%s\n Title\n none\n"
        " INPUTCH:\nNAME:%s\n Name\n  \n"
        " INPUTOP:\nMODE:%s\n Mode of operation\n GAMMA\n 3\n ALPHA\n BETA\n GAMMA\n"
        " ENDUIB:\n" % (h, h, h, h) + " " + "0".rjust(20) + "\n")
    assert defaults(tmp_path) == "MODE:  GAMMA\nCONT:  YES\nTITLE:  none\nNAME:\n"


def test_gui_wrapper_stored_no_and_the_empty_answer_rule(tmp_path):
    h = str(tmp_path / "qtest.hlp")
    r = run(tmp_path, [CONT], gui=True, files={"_qtest.dff": "CONT:  no\n"})
    assert r.status == 0
    assert " ANSWER:\nCONT:%s\n Continue\n 0\n NO\n ENDUIB:\n" % h in r.stdout
    # no default, rule 1: YES is stored and the pass is redone; the next pass has the record
    r = run(tmp_path, [ODD], gui=True, files={"_qtest.dff": ""})
    assert r.status == 0
    assert r.stdout.endswith("qdrv:qtest.f\n REDO:\n")
    assert defaults(tmp_path) == "ODD:  YES\n"
    r = run(tmp_path, [ODD], gui=True)
    assert " ANSWER:\nODD:%s\n Use odd images\n 1\n YES\n ENDUIB:\n" % h in r.stdout


def test_gui_wrapper_argument_pair_gives_a_mode_record(tmp_path):
    r = run(tmp_path, [MODE], gui=True, args=["MODE", "be"])
    assert r.status == 0
    assert " MODE:\n%s\n Mode of operation : be\n ENDUIB:\n" % (" " + "1".rjust(20)) in r.stdout
    assert "INPUTOP" not in r.stdout


# ---- special answers and refusals ---------------------------------------------------------------

def test_yes_no_answers_are_judged_by_their_first_letter(tmp_path):
    r = run(tmp_path, [CONT, FLAG, FLAG.replace("FLAG", "LAST")], ["maybe", "?", "h", "Yellow", "n", "yes"])
    assert r.status == 0, r.stdout
    assert r.stdout.count("**ERROR: Answer YES or NO please") == 1
    assert r.stdout.count("   Whether to go on.\n") == 2  # "?" and "h" print the help text
    assert marker(r) == {"CONT": "[T]", "FLAG": "[F]", "LAST": "[T]"}
    assert defaults(tmp_path) == "CONT:  YES\nFLAG:  N\nLAST:  YES\n"


def test_empty_answer_rule_sets_the_answer(tmp_path):
    r = run(tmp_path, [ODD, ODD.replace("|1", "|-1").replace("ODD", "EVEN")], ["", ""])
    assert r.status == 0, r.stdout
    assert "**WARNING: Answer set to YES\n" in r.stdout and "**WARNING: Answer set to NO\n" in r.stdout
    assert marker(r) == {"ODD": "[T]", "EVEN": "[F]"}
    assert defaults(tmp_path) == "ODD:  YES\nEVEN:  NO\n"


@pytest.mark.parametrize("spec, typed", [(FLAG, ""), (FLAG, "maybe"), (ODD, "")],
                         ids=["no default", "wrong answer", "rule"])
def test_batch_refusals_end_the_run(tmp_path, spec, typed):
    r = run(tmp_path, [spec], [typed], batch=True)
    assert r.status == 1
    assert marker(r) is None


def test_text_answers_are_text(tmp_path):
    r = run(tmp_path, [TITLE, NAME], ["?", "H", "help me"])
    assert r.status == 0, r.stdout
    assert r.stdout.count("   A title for the run.\n") == 1
    assert marker(r) == {"TITLE": "[H]", "NAME": "[HELP ME]"}


def test_option_list_is_shown_again_after_help(tmp_path):
    r = run(tmp_path, [MODE], ["?", "alp"])
    assert r.status == 0, r.stdout
    assert "   The mode of operation.\n" in r.stdout
    assert "\nMode of operation:\n  ALPHA  BETA  GAMMA\n" in r.stdout
    assert "\nPlease specify option:\n  ALPHA  BETA  GAMMA\n" in r.stdout
    assert marker(r) == {"MODE": "[ALPHA] left=[,,]"}


def test_long_option_list_pauses_after_help(tmp_path):
    names = ["OPTION_%07d" % i for i in range(72)]  # 14 characters: 3 a row, 24 rows
    spec = "O|MODE|Mode of operation|%s|%s" % (",".join(names), names[0])
    r = run(tmp_path, [spec], ["?", "ignored", "OPTION_0000071"])
    assert r.status == 0, r.stdout
    assert "\n" + prompt("Give CR/RETURN/ENTER to return to the options list") in r.stdout
    assert "  " + "  ".join(names[:3]) + "\n" in r.stdout
    assert marker(r)["MODE"].startswith("[OPTION_0000071]")


def test_star_ends_the_run_cleanly(tmp_path):
    r = run(tmp_path, [CONT, TITLE], ["y", "*"])
    assert r.status == 0
    assert marker(r) is None
    assert "** Thank you for working with KORVEX **" in r.stdout


# ---- shell commands --------------------------------------------------------------------------

def test_shell_commands_typed_at_a_terminal_run(tmp_path):
    r = run(tmp_path, [CONT, NAME], ["$echo hi > a.txt", "y", "!echo ho > b.txt", "me"], pty=True)
    assert r.status == 0, r.stdout
    assert (tmp_path / "a.txt").read_text() == "hi\n"
    assert (tmp_path / "b.txt").read_text() == "ho\n"
    assert marker(r) == {"CONT": "[T]", "NAME": "[ME]"}
    assert r.stdout.count(prompt("Continue [YES]")) == 2
    assert r.stdout.count(prompt("Name")) == 2


@pytest.mark.parametrize("source", ["answer file", "stored default", "pipe"])
def test_shell_commands_from_elsewhere_never_run(tmp_path, source):
    command = "$echo hi > a.txt"
    files, args, pty, typed = {}, [], True, [command]
    if source == "answer file":
        files["answers.txt"] = "NAME: %s\n" % command
        args, typed = ["ZUNO_INP", "answers.txt"], []
    elif source == "stored default":
        files["_qtest.dff"] = "NAME:  %s\n" % command
        typed = [""]
    else:
        pty = False
    r = run(tmp_path, [NAME], typed, args=args, files=files, pty=pty)
    assert r.status == 0, r.stdout
    assert not (tmp_path / "a.txt").exists()
    assert marker(r) == {"NAME": "[%s]" % command}  # a text answer like any other


# ---- pauses, one-character reads and logical names ---------------------------------------------

def test_pause_help_and_recording(tmp_path):
    r = run(tmp_path, ["P||Press return", PAUSE], ["?", "q", "?", ""])
    assert r.status == 0, r.stdout
    assert " \n Which further help do you expect?  Just give RETURN/ENTER to continue\n\n" in r.stdout
    assert "   Whether to go on." not in r.stdout
    assert marker(r) == {"": "[113]", "PAUSE": "[0]"}
    # accumulate mode records one blank line a pause, whatever was typed
    (tmp_path / ("acc_" + TAG + ".b")).write_text("#!/bin/sh\n")
    r = run(tmp_path, [PAUSE, TITLE], ["q", "t"])
    assert r.status == 0
    script = (tmp_path / ("acc_" + TAG + ".b")).read_text().split("\n")
    assert script[script.index("EOF") - 2:script.index("EOF")] == [" ", "t"]


@pytest.mark.parametrize("typed, value", [("xyz", 120), (" x", 0), ("", 0)])
def test_input_reads_one_character(tmp_path, typed, value):
    r = run(tmp_path, ["I"], [typed])
    assert marker(r) == {"INPUT": "[%d]" % value}


def test_logical_names_in_every_word(tmp_path):
    root = str(kxtest.ROOT) + "/"
    r = run(tmp_path, ["L|kx:a.hed,kx:b.hed kx:c.hed", "L|qdrv:x, qdrv:y"])
    lines = [l for l in r.stdout.split("\n") if l.startswith("QDRV: LINE=")]
    assert lines == ["QDRV: LINE=[%sa.hed,%sb.hed %sc.hed]" % (root, root, root),
                     "QDRV: LINE=[%s/x, %s/y]" % (tmp_path, tmp_path)]
    r = run(tmp_path, ["L|" + " ".join("kx:%d" % i for i in range(9))])
    assert "\n**WARNING: Too many iterations in REPL_LOG\n\n" in r.stdout
    words = r.stdout.split("QDRV: LINE=[")[1].split("]")[0].split()
    assert words[:7] == [root + str(i) for i in range(7)] and words[7:] == ["kx:7", "kx:8"]


# ---- ends that used to loop or pass for success --------------------------------------------------

@pytest.mark.parametrize("spec", [CONT, TITLE], ids=["yes/no", "text"])
def test_read_error_on_the_terminal_ends_with_exit_1(tmp_path, spec):
    prepare(tmp_path)
    env, unset = environment([spec], False)
    fd = os.open("/", os.O_RDONLY)  # reading a directory fails
    try:
        p = subprocess.run([str(DRV)], cwd=tmp_path, stdin=fd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           env=kxtest.base_env(env, unset), timeout=60)
    finally:
        os.close(fd)
    assert p.returncode == 1
    assert b"QDRV:" not in p.stdout


@pytest.mark.parametrize("spec, files", [
    ("Y|SIL|RBF silent [YES]|0", {"answers.txt": "SIL: maybe\n"}),
    ("Y|SIL|RBF silent|0", {}),
], ids=["answer file", "no default"])
def test_refused_silent_question_ends_the_run(tmp_path, spec, files):
    args = ["ZUNO_INP", "answers.txt"] if files else []
    r = run(tmp_path, [spec], [], args=args, files=files)
    assert r.status == 1
    assert marker(r) is None
    assert "silent" not in r.stdout


def test_silent_question_takes_its_default_without_a_word(tmp_path):
    r = run(tmp_path, ["Y|SIL|RBF silent [NO]|0", "Y|SIL2|RBF silent|1"], [])
    assert r.status == 0, r.stdout
    assert marker(r) == {"SIL": "[F]", "SIL2": "[T]"}
    assert "silent" not in r.stdout and "WARNING" not in r.stdout


def test_gui_wrapper_bad_stored_default_is_replaced(tmp_path):
    h = str(tmp_path / "qtest.hlp")
    # a later pass stores the question's own default, so the next pass can answer
    r = run(tmp_path, [CONT], gui=True, files={"_qtest.dff": "CONT:  MAYBE\n"})
    assert r.status == 0 and r.stdout.endswith(" REDO:\n")
    assert defaults(tmp_path) == "CONT:  YES\n"
    r = run(tmp_path, [CONT], gui=True)
    assert " ANSWER:\nCONT:%s\n Continue\n 1\n YES\n ENDUIB:\n" % h in r.stdout
    # the first pass blanks it, as before
    r = run(tmp_path, [CONT], gui=True, files={"_qtest.dff": "CONT:  MAYBE\n", "acc_%s.1st" % TAG: ""})
    assert r.status == 0 and r.stdout.endswith(" REDO:\n")
    assert defaults(tmp_path) == "CONT:\n"


def test_gui_wrapper_question_nothing_can_answer_ends_the_run(tmp_path):
    # no default and no empty-answer rule: a redone pass could only be redone again
    r = run(tmp_path, [FLAG], gui=True)
    assert r.status == 1
    assert "REDO" not in r.stdout
    assert r.stdout.endswith(" ERROR:\n%s\n **ERROR: Answer YES or NO please\n" % (" " + "1".rjust(20)))


@pytest.mark.parametrize("spec, typed, files", [
    (FLAG, [], {}),
    (CONT, [], {"_qtest.dff": "CONT:  maybe\n"}),
    (TITLE, [], {"_qtest.dff": "TITLE:  ?\n"}),
    ("R|TITLE|Title", [], {}),
], ids=["yes/no without default", "refused default", "help default", "asked again"])
def test_end_of_input_where_no_answer_can_be_had_ends_the_run(tmp_path, spec, typed, files):
    r = run(tmp_path, [spec], typed, files=files)
    assert r.status == 1, r.stdout
    code = spec.split("|")[1]
    routine = "ANSWER" if spec.startswith("Y") else "INPUT_CH"
    assert "**ERROR: End of input, no answer given (%s)\n         Code = %s\n" % (routine, code) in r.stdout


def test_end_of_input_takes_the_defaults(tmp_path):
    r = run(tmp_path, [CONT, TITLE, NAME, MODE, PAUSE], [])
    assert r.status == 0, r.stdout
    assert marker(r) == {"CONT": "[T]", "TITLE": "[none]", "NAME": "[]", "MODE": "[ALPHA] left=[,,]",
                         "PAUSE": "[0]"}


def test_answer_that_cannot_be_recorded_is_taken_back(tmp_path):
    # accumulate mode: the answer EOF would end the recorded answers; it is refused and replaced
    # in the answer output file too
    (tmp_path / ("acc_" + TAG + ".b")).write_text("#!/bin/sh\n")
    r = run(tmp_path, [TITLE], ["EOF", "fine"], args=["ZUNO_INPOUT", "answers.txt"],
            files={"answers.txt": "OTHER: 1\n"})
    assert r.status == 0, r.stdout
    assert "**ERROR: Answer cannot be recorded in accumulate file" in r.stdout
    assert (tmp_path / "answers.txt").read_text() == "TITLE: fine\n"
    script = (tmp_path / ("acc_" + TAG + ".b")).read_text().split("\n")
    assert script[script.index("EOF") - 1] == "fine"


def test_protocol_mode_records_prompts_answers_and_the_option_list(tmp_path):
    (tmp_path / ("acc_" + TAG + ".log")).write_text("")
    r = run(tmp_path, [CONT, TITLE, MODE], ["y", "", "g"])
    assert r.status == 0, r.stdout
    log = (tmp_path / ("acc_" + TAG + ".log")).read_text()
    assert prompt("Continue [YES]").rstrip() + " Y\n" in log
    assert prompt("Title [none]").rstrip() + " none\n" in log
    assert "Mode of operation:\n  ALPHA  BETA  GAMMA\n" + prompt("Please specify option [ALPHA]").rstrip() + " G\n" in log
