"""The file-name, number-sequence and header-index questions as a dialogue program asks them: on a
terminal, from answer files, in batch mode and as question records for the front end."""
import os

import pytest

import kxtest

DRV = kxtest.driver("kx_fdrv")
TAG = "fdrv"
HELP = """C-FILEIN
C  The input image.
C-END
C-SEQ
C  The locations wanted.
C-END
"""
NO_DEFAULT = "_no_default_"


def prompt(text):
    return text.ljust(50) + " : "


def run(tmp_path, answers=None, ask=("FILE",), args=(), batch=False, gui=False, pty=False, files=None,
        env=None):
    """Runs the driver; answers on a pipe (or typed on a pseudo-terminal with pty)."""
    (tmp_path / "lognames.drv").write_text("fdrv:   %s/\n" % tmp_path)
    (tmp_path / "ftest.hlp").write_text(HELP)
    for name, text in (files or {}).items():
        (tmp_path / name).write_text(text)
    gui_file = tmp_path / ("acc_" + TAG + ".gui")
    if gui:
        gui_file.write_text("")
    else:
        gui_file.unlink(missing_ok=True)
    e = {"KORVEX_PID": TAG, "KX_FDRV_ASK": ",".join(ask)}
    e.update(env or {})
    if batch:
        e["KORVEX_BATCH"] = "1"
    unset = () if batch else ("KORVEX_BATCH",)
    if pty:
        r = kxtest.run_pty([DRV, *args], tmp_path, answers=answers, env=e, unset=unset)
        r.stdout = r.stdout.replace("\r", "")
        return r
    return kxtest.run([DRV, *args], tmp_path, answers=answers, env=e, unset=unset)


def marker(r):
    """The values of the marker line, as a dict; None when the program did not get there."""
    at = r.stdout.rfind("FDRV:")
    if at < 0:
        return None
    return dict(item.split("=", 1) for item in r.stdout[at:].split("\n")[0].split()[1:])


def defaults(tmp_path):
    p = tmp_path / "_ftest.dff"
    return p.read_text() if p.exists() else None


def stored(tmp_path, code):
    for line in (defaults(tmp_path) or "").splitlines():
        if line.split(":")[0] == code:
            return line.split(":", 1)[1].strip()
    return None


# A defaults file, so that the program defaults written in the questions are offered (without
# any table every code reads "_no_default_").
TABLE = {"_ftest.dff": "OTHER:  1\n"}


def answer_file(tmp_path, text, ask, **kw):
    files = dict(kw.pop("files", {}) or {}, **{"answers.txt": text})
    return run(tmp_path, ask=ask, args=["ZUNO_INP", "answers.txt"], files=files, **kw)


# ---- file names ------------------------------------------------------------------------------

@pytest.mark.parametrize("given, got", [
    ("a.hed,3,7", "a.hed|3|7|-"),
    ("a.hed,3", "a.hed|3|0|-"),
    ("a.hed", "a.hed|0|0|-"),
    ("a.hed,d", "a.hed|0|0|D"),
    ("a.hed,2,D", "a.hed|2|0|D"),
    ("a.hed,2,5,D", "a.hed|2|5|D"),
    ("a.hed , 2 , 5 , x , D", "a.hed|2|5|-"),
    ("a.hed,,4", "a.hed|0|4|-"),
    ("_no_default_", "<blank>|0|0|-"),
])
def test_file_name_with_locations_and_marker(tmp_path, given, got):
    r = answer_file(tmp_path, "FILEIN: %s\n" % given, ["FILE"])
    assert r.status == 0, r.stdout
    assert marker(r) == {"FILE": got}
    assert prompt("Input file") + given + "\n" in r.stdout  # the echo, without the default


def test_file_name_typed_at_a_terminal(tmp_path):
    # the line editor reads it; logical names are resolved, the stored default keeps them
    r = run(tmp_path, ["?", "Help", "HELPME", "$echo hi > ran.txt", "kx:data/a.hed,3,7"],
            ask=["FILE", "FILE"], pty=True, files=TABLE)
    assert r.status == 0, r.stdout
    assert r.stdout.count("   The input image.\n") == 2
    assert (tmp_path / "ran.txt").read_text() == "hi\n"
    assert prompt("Input file [in.hed]") in r.stdout
    assert prompt("Input file [HELPME]") in r.stdout  # "HELP" and more is a name
    assert "FDRV: FILE=HELPME|0|0|- FILE=%s/data/a.hed|3|7|-\n" % kxtest.ROOT in r.stdout
    assert stored(tmp_path, "FILEIN") == "kx:data/a.hed,3,7"


def test_file_name_from_the_stored_default_and_in_batch(tmp_path):
    files = {"_ftest.dff": "FILEIN:  b.hed,2\n"}
    r = run(tmp_path, [""], files=files)
    assert prompt("Input file [b.hed,2]") in r.stdout
    assert marker(r) == {"FILE": "b.hed|2|0|-"}
    # batch mode offers the question's own default, and echoes the answer as read
    r = run(tmp_path, [""], files=files, batch=True)
    assert r.status == 0
    assert prompt("Input file [in.hed]") + " \n" in r.stdout
    assert marker(r) == {"FILE": "in.hed|0|0|-"}


def test_long_prompt_and_long_echo(tmp_path):
    question = "Name of the file holding the reference images for the alignment"
    default = "/a/very/long/directory/name/for/the/reference/images/refs.hed"
    env = {"KX_FDRV_QUESTION": "%s [%s]" % (question, default)}
    r = run(tmp_path, [""], env=env, files=TABLE)
    assert r.status == 0, r.stdout
    # the question in lines of 50 characters, then the default in brackets in lines of 50
    assert ("\n" + question[:50] + "\n" + question[50:] + "\n[" + default[:49] + "\n"
            + prompt(default[49:] + "]")) in r.stdout
    assert marker(r) == {"FILE": "%s|0|0|-" % default}
    # an answer-file answer longer than 25 characters goes right-justified to column 78
    name = "/a/very/long/directory/name/for/x.hed,2"
    r = answer_file(tmp_path, "FILEIN: %s\n" % name, ["FILE"])
    assert "\n" + prompt("Input file") + "\n" + name.rjust(78) + "\n" in r.stdout


def test_empty_file_name(tmp_path):
    # allowed by the caller: a blank name without a message
    r = run(tmp_path, [""], ask=["OPTF"], files=TABLE)
    assert r.status == 0 and "**ERROR" not in r.stdout
    assert marker(r) == {"OPTF": "<blank>|0|0|-"}
    # not allowed: refused and asked again, in batch the end of the run
    r = run(tmp_path, ["", "c.tif"], ask=["IMPORT"], files=TABLE)
    assert r.stdout.count("**ERROR: No file name specified") == 1
    assert marker(r) == {"IMPORT": "c.tif|0|0|-"}
    r = run(tmp_path, [""], ask=["IMPORT"], batch=True)
    assert (r.status, marker(r)) == (1, None)
    assert "**ERROR: No file name specified" in r.stdout


def test_wrong_locations_are_refused(tmp_path):
    r = run(tmp_path, ["a.hed,x", "a.hed,2,y", ""], files=TABLE)
    assert r.status == 0, r.stdout
    assert r.stdout.count("**ERROR: Location(s) specified incorrectly") == 2
    # after a wrong last location the name and the first location are offered
    assert prompt("Input file [a.hed,2]") in r.stdout
    assert marker(r) == {"FILE": "a.hed|2|0|-"}
    assert stored(tmp_path, "FILEIN") == "a.hed,2"

    r = run(tmp_path, ["a.hed,x"], batch=True)
    assert (r.status, marker(r)) == (1, None)
    assert "**ERROR: Location(s) specified incorrectly" in r.stdout


def test_too_long_file_name_is_refused(tmp_path):
    r = run(tmp_path, ["x" * 509, "a.hed"], files=TABLE)
    assert "**ERROR: Too long file name specified" in r.stdout
    assert marker(r) == {"FILE": "a.hed|0|0|-"}


PROJECT = ".korvex_project_abcdefghij"
PROJECT_TEXT = "0000_SINGLE_PARTICLES_ANALYIS\n0020_MICROGRAPH_IMPORT: micro.hed ! imported\n" \
               "0030_RUN: $echo hi > ran.txt\n"


@pytest.mark.parametrize("source", ["terminal", "pipe", "batch", "stored default"])
def test_file_name_from_the_project_file(tmp_path, source):
    taku = "!TAKU! %s 0020_MICROGRAPH_IMPORT" % PROJECT
    files = {PROJECT: PROJECT_TEXT}
    if source == "stored default":
        files["_ftest.dff"] = "FILEIN:  %s\n" % taku
    typed = [""] if source == "stored default" else [taku]
    r = run(tmp_path, typed, files=files, pty=source == "terminal", batch=source == "batch")
    assert r.status == 0, r.stdout
    assert marker(r) == {"FILE": "micro.hed|0|0|-"}
    assert (" " * 53 + "micro.hed\n" in r.stdout) == (source != "batch")  # the value is shown
    assert (tmp_path / PROJECT).read_text() == PROJECT_TEXT
    # the name found is what is remembered
    assert stored(tmp_path, "FILEIN") == (None if source == "batch" else "micro.hed")


def test_project_file_value_is_never_run(tmp_path):
    r = run(tmp_path, ["!TAKU! %s 0030_RUN" % PROJECT], files={PROJECT: PROJECT_TEXT}, pty=True)
    assert r.status == 0, r.stdout
    assert not (tmp_path / "ran.txt").exists()
    assert "FILE=$echo hi > ran.txt|0|0|-" in r.stdout


@pytest.mark.parametrize("taku, message", [
    ("!TAKU! %s" % PROJECT, "**ERROR: No TAKU information sent"),
    ("!TAKU!", "**ERROR: No TAKU information sent"),
    ("!TAKU! %s 0099_MISSING" % PROJECT, "**ERROR: Cannot get TAKU project information"),
    ("!TAKU! .korvex_project_missing 0020_MICROGRAPH_IMPORT", "**ERROR: Cannot get TAKU project information"),
])
def test_incomplete_project_reference_ends_the_run(tmp_path, taku, message):
    r = run(tmp_path, [taku], files={PROJECT: PROJECT_TEXT})
    assert r.status == 1
    assert "\n" + message + "\n" in r.stdout
    assert "READ_FILE_ALL" in r.stdout
    assert marker(r) is None
    assert (tmp_path / PROJECT).read_text() == PROJECT_TEXT


def test_shell_command_from_an_answer_file_is_a_name(tmp_path):
    r = answer_file(tmp_path, "FILEIN: $echo hi > ran.txt\n", ["FILE"])
    assert not (tmp_path / "ran.txt").exists()
    assert "FILE=$echo hi > ran.txt|0|0|-" in r.stdout


def test_silent_file_question(tmp_path):
    r = run(tmp_path, [], ask=["SILENTF"], files=TABLE)
    assert r.status == 0, r.stdout
    assert "silent" not in r.stdout.replace("FDRV:", "")
    assert marker(r) == {"SILENTF": "s.hed|0|0|-"}
    assert stored(tmp_path, "FILESIL") is None  # nothing is recorded for it
    r = answer_file(tmp_path, "FILESIL: t.hed,4\n", ["SILENTF"], files=TABLE)
    assert marker(r) == {"SILENTF": "t.hed|4|0|-"}
    assert "t.hed,4" not in r.stdout.split("FDRV:")[0]


def readfil(code, question, name, filter_, first, last, kind, help_file):
    return "".join(line + "\n" for line in [
        " READFIL:", code + ":" + help_file, " " + question, name, " " + filter_, " " + first, " " + last,
        " " + kind])


def test_file_question_records(tmp_path):
    h = str(tmp_path / "ftest.hlp")
    files = {"_ftest.dff": "FILEIN:  kx:a.hed,0,9\nFILEIMP:  x.tif\nFILEOPT:  c.plt,4\n"}
    r = run(tmp_path, gui=True, ask=["FILE", "IMPORT", "OPTF"], files=files)
    assert r.status == 0, r.stdout
    a = "%s/a.hed" % kxtest.ROOT
    assert r.stdout == (
        " STARTUIB:\n ** File test welcomes you **\nfdrv:ftest.f\n"
        + readfil("FILEIN", "Input file", a, "!KX!", "1", "9", "KORVEX", h)
        + readfil("FILEIMP", "File to import", "x.tif", "!ALL!", "", "", "IMPORT", h)
        + readfil("FILEOPT", "Optional file", "c.plt", ".plt", "4", "4", "FSC_OUTPUT_PLT", h)
        + " ENDUIB:\n " + "0".rjust(20) + "\n")
    assert defaults(tmp_path) == "FILEIN:  %s,1,9\nFILEIMP:  x.tif\nFILEOPT:  c.plt,4,4\n" % a


def test_file_question_without_default_redoes_the_pass(tmp_path):
    h = str(tmp_path / "ftest.hlp")
    r = run(tmp_path, gui=True, ask=["IMPORT"], files=TABLE)
    assert r.status == 0
    assert r.stdout.endswith("fdrv:ftest.f\n REDO:\n")
    assert stored(tmp_path, "FILEIMP") == NO_DEFAULT
    # the next pass asks the front end for it
    r = run(tmp_path, gui=True, ask=["IMPORT"])
    assert r.status == 0
    assert readfil("FILEIMP", "File to import", NO_DEFAULT, "!ALL!", "", "", "IMPORT", h) in r.stdout
    assert " ENDUIB:" in r.stdout
    # a wrong location in the stored default: REDO, and the front end asks again
    r = run(tmp_path, gui=True, files={"_ftest.dff": "FILEIN:  a.hed,x\n"})
    assert (r.status, r.stdout.endswith(" REDO:\n")) == (0, True)
    assert "READFIL:" not in r.stdout
    assert stored(tmp_path, "FILEIN") == NO_DEFAULT


# ---- number sequences ----------------------------------------------------------------------

def expand(answer, room, increment=1):
    """An independent reading of the sequence syntax."""
    a = answer.strip()
    while a and (a[0] in ";," or a.startswith("--")):
        a = a[2:] if a.startswith("--") else a[1:]
        a = a.strip()
    a = a.rstrip(";,- ")

    def span(lo, hi):
        step = increment if hi >= lo else -increment
        return list(range(lo, hi + (1 if step > 0 else -1), step))

    if "," in a and ";" not in a and "-" not in a:
        lo, hi = a.split(",")[:2]
        out = span(int(lo), int(hi))
    else:
        out = []
        for item in filter(None, (i.strip() for i in a.split(";"))):
            dash = item.find("-", 1)
            out += [int(item)] if dash < 0 else span(int(item[:dash]), int(item[dash + 1:]))
    return out[:room]


SEQUENCES = ["1-5;8;10-12", "12-10", "3,6", "10,7", ";;1-3,,", "5--3", "-5-3", "-4", "1;1;2;1", "3-3",
             " 1 - 3 ; 5 ", "--7", "2,9,20", "1-30", "9;1-8", "0-25;3"]


@pytest.mark.parametrize("given", SEQUENCES)
def test_sequence_values_in_the_order_given(tmp_path, given):
    r = answer_file(tmp_path, "SEQ: %s\n" % given, ["SEQ"], env={"KX_FDRV_OPTION": "0"})
    assert r.status == 0, r.stdout
    want = expand(given, 20)
    assert marker(r) == {"SEQ": "%d:%s" % (len(want), ",".join(map(str, want)))}
    assert ("**WARNING: Too many values specified" in r.stdout) == (len(expand(given, 1000)) > 20)


@pytest.mark.parametrize("given, room, want, warning", [
    ("1-8", 5, [1, 2, 3, 4, 5], ("values", 8)),
    ("9;1-8", 5, [9, 1, 2, 3, 4], ("values", 8)),
    ("1;2;3", 2, [1, 2], ("values", 3)),
    ("1;2;3;4", 2, [1, 2], ("numbers", 3)),
])
def test_sequence_beyond_the_room(tmp_path, given, room, want, warning):
    r = answer_file(tmp_path, "SEQ: %s\n" % given, ["SEQ"], env={"KX_FDRV_OPTION": "0", "KX_FDRV_MAX": str(room)})
    assert r.status == 0, r.stdout
    assert marker(r) == {"SEQ": "%d:%s" % (len(want), ",".join(map(str, want)))}
    what, at = warning  # the position the value would take, or the values the range gives
    assert ("**WARNING: Too many %s specified = %d\n" % (what, at)) in r.stdout
    assert ("           Maximal # of %s is    = %d\n" % (what, room)) in r.stdout
    assert expand(given, room) == want


@pytest.mark.parametrize("answers, want", [
    (["EVEN"], [2, 4, 6, 8, 10]),
    (["ODD"], [1, 3, 5, 7, 9]),
    (["ALL"], list(range(1, 11))),
    (["INCREMENT", "3"], [1, 4, 7, 10]),
])
def test_sequence_option_question(tmp_path, answers, want):
    r = run(tmp_path, ["1-10"] + answers, ask=["SEQ"])
    assert r.status == 0, r.stdout
    assert "  ALL  ODD  EVEN  INCREMENT\n" in r.stdout
    assert marker(r) == {"SEQ": "%d:%s" % (len(want), ",".join(map(str, want)))}
    # without a range, or with a ";", there is no option question; a later call offers all values
    r = run(tmp_path, ["1-10;20"], ask=["SEQ"])
    assert "Numbers wanted" not in r.stdout
    assert marker(r)["SEQ"] == "11:1,2,3,4,5,6,7,8,9,10,20"


@pytest.mark.parametrize("increment", ["0", "-2"])
def test_increment_below_one_is_refused(tmp_path, increment):
    # interactive: asked again
    r = run(tmp_path, ["1-10", "INCREMENT", increment, "4"], ask=["SEQ"])
    assert r.status == 0, r.stdout
    assert "**ERROR: The increment has to be > or = 1\n         Increment given = %s\n" % increment in r.stdout
    assert marker(r) == {"SEQ": "3:1,5,9"}
    # from an answer file in batch mode: the end of the run, not a loop without end
    r = answer_file(tmp_path, "SEQ: 1-10\nODDEVEN: INCREMENT\nICREMENT: %s\n" % increment, ["SEQ"], batch=True)
    assert (r.status, marker(r)) == (1, None)
    assert "**ERROR: The increment has to be > or = 1" in r.stdout


@pytest.mark.parametrize("given, message", [
    ("1,5-7", '**ERROR: Incorrect syntax to specify values = "1,5-7"'),
    ("1;--3", '**ERROR: Incorrect syntax to specify values = "--3"'),
    ("abc", "**ERROR: Cannot read (last) single value in sequence\n         Last number = abc"),
    ("x;3", '**ERROR: Cannot read (next) single value in sequence = "x"'),
    ("a-3", '**ERROR: Cannot read range specifying values = "a"'),
    ("1-b", "**ERROR: Sequence specified incorrectly"),
    ("1,b", '**ERROR: Cannot read old style sequence = "b"'),
    ("99999999999999999999", "**ERROR: Cannot read (last) single value in sequence"),
])
def test_wrong_sequences_are_refused(tmp_path, given, message):
    r = run(tmp_path, [given, "4"], ask=["SEQ"], env={"KX_FDRV_OPTION": "0"})
    assert r.status == 0, r.stdout
    assert "\n" + message + "\n" in r.stdout
    assert marker(r) == {"SEQ": "1:4"}
    r = run(tmp_path, [given], ask=["SEQ"], env={"KX_FDRV_OPTION": "0"}, batch=True)
    assert (r.status, marker(r)) == (1, None)


def test_shell_command_from_a_pipe_is_a_wrong_sequence(tmp_path):
    r = run(tmp_path, ["$echo hi > ran.txt", "2"], ask=["SEQ"], env={"KX_FDRV_OPTION": "0"})
    assert not (tmp_path / "ran.txt").exists()
    assert "**ERROR: Cannot read (last) single value in sequence" in r.stdout
    assert marker(r) == {"SEQ": "1:2"}


def test_image_numbers_are_positive(tmp_path):
    r = run(tmp_path, ["-2-2"], ask=["IMN"])
    assert r.status == 0, r.stdout
    assert "\n  Your specified values < 1 will be ignored\n" in r.stdout
    assert marker(r) == {"IMN": "2:1,2"}
    r = run(tmp_path, ["-3--1", "", "5"], ask=["IMN"])
    assert "**ERROR: Incorrect sequence specified: no values" in r.stdout
    assert "**ERROR: No sequence specified" in r.stdout
    assert marker(r) == {"IMN": "1:5"}


def test_values_are_listed_up_to_one_hundred(tmp_path):
    env = {"KX_FDRV_OPTION": "0", "KX_FDRV_MAX": "200"}
    r = run(tmp_path, ["1-100"], ask=["SEQ"], env=env)
    rows = "".join("%5d :: %s\n" % (i, "".join("%6d" % v for v in range(i, i + 10))) for i in range(1, 101, 10))
    assert "   Am using the following values:\n\n" + rows + "\n" in r.stdout
    r = run(tmp_path, ["1-101"], ask=["SEQ"], env=env)
    assert "Am using" not in r.stdout and marker(r)["SEQ"].startswith("101:")
    # a cut sequence is always listed
    r = run(tmp_path, ["1-300"], ask=["SEQ"], env=env)
    assert "Am using" in r.stdout and marker(r)["SEQ"].startswith("200:")


def test_refused_sequence_is_taken_back_from_the_answer_file(tmp_path):
    # the refused answer and the option answer given for it are replaced by the corrected ones
    r = run(tmp_path, ["3-3", "EVEN", "1-4", "ALL"], ask=["FILE", "SEQ"], args=["ZUNO_INPOUT", "answers.txt"],
            files={"answers.txt": "FILEIN: a.hed\n"})
    assert r.status == 0, r.stdout
    assert "**ERROR: Incorrect sequence specified: no values" in r.stdout
    assert marker(r) == {"FILE": "a.hed|0|0|-", "SEQ": "4:1,2,3,4"}
    text = (tmp_path / "answers.txt").read_text()
    assert "3-3" not in text and "ODDEVEN: EVEN" not in text
    assert text.startswith("FILEIN: a.hed\nSEQ: 1-4\nODDEVEN: ALL\n")


@pytest.mark.parametrize("text, ask, message", [
    ("SEQ: 1,5-7\n", "SEQ", "**ERROR: Incorrect syntax to specify values"),
    ("SEQ: 1-10\nODDEVEN: SOME\n", "SEQ", "**ERROR: Option specified incorrectly"),
    ("SEQ: 1-10\nODDEVEN: INCREMENT\nICREMENT: 0\n", "SEQ", "**ERROR: The increment has to be > or = 1"),
    ("MODE_INDEX_SINGLE: L\nINDEX_LABEL: nolabel\n", "HSINGLE", 'Label = "NOLABEL" not found'),
    ("MODE_INDEX_SINGLE: X\n", "HSINGLE", "**ERROR: Option specified incorrectly"),
])
def test_refused_answer_file_answers_end_the_run(tmp_path, text, ask, message):
    # asked again, an answer-file answer would come back unchanged: the run ends instead
    r = answer_file(tmp_path, text, [ask])
    assert r.status == 1, r.stdout
    assert r.stdout.count(message) == 1
    assert marker(r) is None


def test_refused_sequence_is_taken_back_from_the_job_script(tmp_path):
    script = tmp_path / ("acc_" + TAG + ".b")
    script.write_text("#!/bin/sh\n")
    r = run(tmp_path, ["1,5-7", "3-3", "EVEN", "1-4", "ODD"], ask=["SEQ"])
    assert r.status == 0, r.stdout
    lines = script.read_text().split("\n")
    eof = lines.index("EOF")
    assert lines[eof - 2:eof] == ["1-4", "ODD"]
    assert "1,5-7" not in lines and "EVEN" not in lines


def inputch(code, question, value, help_file):
    return " INPUTCH_NO_BLANK:\n%s:%s\n %s\n %s\n" % (code, help_file, question, value)


def test_sequence_records(tmp_path):
    h = str(tmp_path / "ftest.hlp")
    env = {"KX_FDRV_OPTION": "0"}
    r = run(tmp_path, gui=True, ask=["SEQ"], env=env, files={"_ftest.dff": "SEQ:  ;4-6;\n"})
    assert r.status == 0, r.stdout
    # one record per question, with the answer as it is used
    assert r.stdout.count("INPUTCH_NO_BLANK:") == 1
    assert inputch("SEQ", "Locations", "4-6;", h) + "   Am using the following values:\n" in r.stdout
    assert stored(tmp_path, "SEQ") == "4-6;"
    # a dash left at the end is named
    r = run(tmp_path, gui=True, ask=["SEQ"], env=env, files={"_ftest.dff": "SEQ:  2-3-\n"})
    assert "\n WARNING:\n" + " " + "1".rjust(20) + "\n **WARNING: Incorrect dash at the end removed\n" in r.stdout
    assert "    1 ::      2     3\n" in r.stdout
    # without any default the front end is to ask; a wrong one ends the pass with REDO
    r = run(tmp_path, gui=True, ask=["IMN"], files={"_ftest.dff": "IMN:  _no_default_\n"})
    assert inputch("IMN", "Image numbers", NO_DEFAULT, h) + " ENDUIB:" in r.stdout
    r = run(tmp_path, gui=True, ask=["SEQ"], env=env, files={"_ftest.dff": "SEQ:  abc\n"})
    assert r.status == 0 and r.stdout.endswith(" REDO:\n")
    assert stored(tmp_path, "SEQ") == NO_DEFAULT


def test_sequence_on_a_terminal(tmp_path):
    r = run(tmp_path, ["?", "", "2-3"], ask=["SEQ"], pty=True, env={"KX_FDRV_OPTION": "0"}, files=TABLE)
    assert r.status == 0, r.stdout
    assert "   The locations wanted.\n" in r.stdout
    assert marker(r) == {"SEQ": "3:1,2,3"}  # the empty answer took the default
    assert prompt("Locations [1-3]") in r.stdout


# ---- header indices --------------------------------------------------------------------------

@pytest.mark.parametrize("answers, numerical, slot, refusals", [
    (["L", "pixsize"], False, 123, 0),
    (["N", ""], False, 104, 0),
    (["L", ""], False, 104, 0),
    (["L", "history", "TYPE", "title", "pixsize"], True, 123, 3),
    (["N", "15", "35", "230", "123"], True, 123, 3),
    (["L", "nosuchlabel", "ccc"], False, 104, 0),
])
def test_single_header_index(tmp_path, answers, numerical, slot, refusals):
    r = run(tmp_path, answers, ask=["HSINGLE"], env={"KX_FDRV_NUMONLY": "1" if numerical else "0"}, files=TABLE)
    assert r.status == 0, r.stdout
    assert marker(r) == {"HSINGLE": str(slot)}
    assert r.stdout.count("**ERROR: Only numerical header values allowed") == refusals
    assert "  NUMBER_OF_INDEX  LABEL_OF_INDEX\n" in r.stdout


def test_single_header_index_from_an_answer_file(tmp_path):
    r = answer_file(tmp_path, "MODE_INDEX_SINGLE: N\nINDEX_NUMBER_SINGLE: 45\n", ["HSINGLE"], batch=True)
    assert r.status == 0, r.stdout
    assert marker(r) == {"HSINGLE": "45"}
    r = answer_file(tmp_path, "MODE_INDEX_SINGLE: L\nINDEX_LABEL: history\n", ["HSINGLE"], batch=True,
                    env={"KX_FDRV_NUMONLY": "1"})
    assert (r.status, marker(r)) == (1, None)
    assert "**ERROR: Only numerical header values allowed" in r.stdout


def test_multiple_header_indices_by_number(tmp_path):
    r = run(tmp_path, ["N", "3-5", "ALL"], ask=["HMULTI"], env={"KX_FDRV_HMAX": "10"})
    assert r.status == 0, r.stdout
    assert prompt("Index numbers wanted (maximal # is 10) [104]") in r.stdout
    assert marker(r) == {"HMULTI": "3:3,4,5"}


def test_multiple_header_indices_by_label(tmp_path):
    r = run(tmp_path, ["L", "3", "pixsize", "", "TYPE"], ask=["HMULTI"], files=TABLE)
    assert r.status == 0, r.stdout
    assert prompt("How many indices wanted (maximal # is 4) [1]") in r.stdout
    for i in (1, 2, 3):
        assert prompt("Label wanted # %d [CCC]" % i) in r.stdout
    assert marker(r) == {"HMULTI": "3:123,104,15"}
    assert "INDEX_LABEL,12:  CCC" in defaults(tmp_path)


def test_more_header_indices_than_room_are_refused(tmp_path):
    # interactive: asked again
    r = run(tmp_path, ["L", "9", "2", "pixsize", "ccc"], ask=["HMULTI"])
    assert r.status == 0, r.stdout
    assert "**ERROR: The desired value has to be < or = 4" in r.stdout
    assert marker(r) == {"HMULTI": "2:123,104"}
    # batch: the most the caller can take
    r = run(tmp_path, ["L", "9", "a1", "a2", "a3", "ccc"], ask=["HMULTI"], batch=True)
    assert r.status == 1  # "A1" is no label: a batch run ends
    r = run(tmp_path, ["L", "9", "pixsize", "ccc", "type", "imn"], ask=["HMULTI"], batch=True)
    assert r.status == 0, r.stdout
    assert "         Decreased value used = 4" in r.stdout
    assert marker(r) == {"HMULTI": "4:123,104,15,1"}


def test_header_index_on_a_terminal(tmp_path):
    r = run(tmp_path, ["n", "", "label", "history", "pixsize"], ask=["HSINGLE", "HSINGLE"], pty=True,
            env={"KX_FDRV_NUMONLY": "1"}, files=TABLE)
    assert r.status == 0, r.stdout
    assert "  NUMBER_OF_INDEX  LABEL_OF_INDEX\n" in r.stdout
    assert prompt("Number of wanted header index [104]") in r.stdout
    assert r.stdout.count(prompt("Label wanted [CCC]")) == 2
    assert r.stdout.count("**ERROR: Only numerical header values allowed") == 1
    assert "FDRV: HSINGLE=104 HSINGLE=123\n" in r.stdout


def test_header_index_records(tmp_path):
    h = "%s/lib/uiblib.hlp" % kxtest.ROOT
    files = {"_ftest.dff": "MODE_INDEX_MULTIPLE,10:  L\nLABEL_HOWMANY,10:  2\nINDEX_LABEL,12:  pixsize\n"}
    r = run(tmp_path, gui=True, ask=["HSINGLE", "HMULTI"], files=files)
    assert r.status == 0, r.stdout
    mode = "".join(" " + o + "\n" for o in ["How to specify the wanted header index", "LABEL_OF_INDEX", "2",
                                            "NUMBER_OF_INDEX", "LABEL_OF_INDEX"])
    assert r.stdout == (
        " STARTUIB:\n ** File test welcomes you **\nfdrv:ftest.f\n"
        + " INPUTOP:\nMODE_INDEX_SINGLE,1:%s\n" % h + mode
        + inputch("INDEX_LABEL,2", "Label wanted", "CCC", h)
        + " INPUTOP:\nMODE_INDEX_MULTIPLE,10:%s\n" % h + mode
        + " INPUT_I:\nLABEL_HOWMANY,10:%s\n How many indices wanted (maximal # is 4)\n 1\n 2\n" % h
        + " _no_default_\n _no_default_\n"
        + inputch("INDEX_LABEL,11", "Label wanted # 1", "CCC", h)
        + inputch("INDEX_LABEL,12", "Label wanted # 2", "PIXSIZE", h)
        + " ENDUIB:\n " + "0".rjust(20) + "\n")
    assert stored(tmp_path, "INDEX_LABEL,12") == "PIXSIZE"
    # a wrong label ends the pass, and the next pass offers CCC again
    r = run(tmp_path, gui=True, ask=["HSINGLE"], files={"_ftest.dff": "MODE_INDEX_SINGLE,1:  L\nINDEX_LABEL,2:  nolabel\n"})
    assert r.status == 0 and r.stdout.endswith(" REDO:\n")
    assert stored(tmp_path, "INDEX_LABEL,2") == "CCC"
