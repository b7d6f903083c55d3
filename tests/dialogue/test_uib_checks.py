"""Answer checks, device questions and the point-group question as a dialogue program runs them:
on a terminal, on a pipe, in batch mode, from answer files and program arguments, and as question
records for the front end."""
import pytest

import kxtest

DRV = kxtest.driver("kx_chkdrv")
TAG = "chkpy"
NO3 = "_no_default_,_no_default_,_no_default_"


def prompt(text):
    return text.ljust(50) + " : "


def run(tmp_path, steps, answers=None, args=(), batch=False, gui=False, first=False, pty=False, files=None,
        env=None, driver=None, delay=0.05, timeout=60):
    """Runs the driver with the steps; answers on a pipe (or typed on a pseudo-terminal, `delay`
    seconds apart)."""
    (tmp_path / "lognames.drv").write_text("chkdrv:   %s/\n" % tmp_path)
    for name, text in (files or {}).items():
        (tmp_path / name).write_text(text)
    for ext, wanted in ((".gui", gui or first), (".1st", first)):
        marker_file = tmp_path / ("acc_" + TAG + ext)
        if wanted:
            marker_file.write_text("")
        else:
            marker_file.unlink(missing_ok=True)
    e = {"KORVEX_PID": TAG, "KX_CHKDRV": ",".join(steps)}
    if batch:
        e["KORVEX_BATCH"] = "1"
    if driver is not None:
        e["KORVEX_ROOT"] = str(site_root(tmp_path, driver))
    e.update(env or {})
    unset = () if batch else ("KORVEX_BATCH",)
    if pty:
        r = kxtest.run_pty([DRV, *args], tmp_path, answers=answers, env=e, unset=unset, timeout=timeout,
                           delay=delay)
        r.stdout = r.stdout.replace("\r", "")
        return r
    return kxtest.run([DRV, *args], tmp_path, answers=answers, env=e, unset=unset, timeout=timeout)


def site_root(tmp_path, driver):
    """An installation root like the installed one, with its own driver file."""
    root = tmp_path / "root"
    if not root.exists():
        root.mkdir()
        for entry in kxtest.ROOT.iterdir():
            if entry.name != "korvex_unx.drv":
                (root / entry.name).symlink_to(entry)
    (root / "korvex_unx.drv").write_text(driver)
    return root


def marker(r):
    """The items of the marker line, a list of "NAME=value"; None when the run did not get there."""
    at = r.stdout.rfind("CHKDRV:")
    if at < 0:
        return None
    return r.stdout[at:].split("\n")[0].split()[1:]


def stored(tmp_path):
    p = tmp_path / "_chktest.dff"
    if not p.exists():
        return {}
    return dict((l.split(":", 1)[0], l.split(":", 1)[1].strip()) for l in p.read_text().splitlines() if ":" in l)


def head():
    """The start of every GUI wrapper print-out."""
    return " STARTUIB:\n ** Check test welcomes you **\nchkdrv:chktest.f\n"


def count(n):
    return " %20d\n" % n


def help_line(tmp_path, code):
    return "%s:%s/chktest.hlp\n" % (code, tmp_path)


# ---- bound and parity checks ------------------------------------------------------------------

# step, question, refused answer, accepted answer, first box line, marker after the accepted
# answer, marker when a batch run goes on, line 3 of the batch box
CHECKS = [
    ("min", "Minimum value [0]", "0", "3", " **ERROR: The desired value has to be > or = 1", "MIN=3/0", "MIN=5/1",
     "         Increased value used = 5"),
    ("max", "Maximum value [20]", "12", "9", " **ERROR: The desired value has to be < or = 10", "MAX=9/0", "MAX=8/1",
     "         Decreased value used = 8"),
    ("minr", "Real minimum [0.5]", "0.5", "2", " **ERROR: The desired value has to be > or = 1.5", "MINR=2/0",
     "MINR=2.5/1", "         Increased value used = 2.5"),
    ("maxr", "Real maximum [3.5]", "3.5", "1", " **ERROR: The desired value has to be < or = 2.5", "MAXR=1/0",
     "MAXR=2/1", "         Decreased value used = 2.0"),
    ("minmax", "Value in range [12]", "12", "5", " **ERROR: The desired value has to be < or = 10", "MINMAX=5/0",
     "MINMAX=10/1", "         Decreased value used = 10"),
    ("even", "Even value [3]", "3", "6", "**ERROR: The desired value has to be even", "EVEN=6/0", "EVEN=4/1",
     "         Increased value used = 4"),
    ("odd", "Odd value [4]", "4", "7", "**ERROR: The desired value has to be odd", "ODD=7/0", "ODD=5/1",
     "         Increased value used = 5"),
]
CODES = {"min": "MINV", "max": "MAXV", "minr": "MINR", "maxr": "MAXR", "minmax": "MMV", "even": "EVENV",
         "odd": "ODDV"}


@pytest.mark.parametrize("pty", [True, False], ids=["terminal", "pipe"])
def test_interactive_runs_ask_again(tmp_path, pty):
    answers = [a for c in CHECKS for a in (c[2], c[3])]
    r = run(tmp_path, [c[0] for c in CHECKS], answers, pty=pty, delay=0.3)
    assert r.status == 0, r.stdout
    assert marker(r) == [c[5] for c in CHECKS]
    for step, question, bad, _good, line1, *_ in CHECKS:
        box = "\n%s\n         Value given = %s\n\n" % (line1, bad)
        # asked again, the refused answer no longer offered (the question's own default shows);
        # on the terminal an answer typed ahead may be echoed between the box and the prompt
        assert (box + prompt(question) in r.stdout) if not pty else (box in r.stdout)
        assert r.stdout.count(prompt(question)) == 2
    assert stored(tmp_path) == {CODES[c[0]]: c[3] for c in CHECKS}


def test_batch_runs_go_on_with_the_replaced_value(tmp_path):
    r = run(tmp_path, [c[0] for c in CHECKS], [c[2] for c in CHECKS], batch=True)
    assert r.status == 0, r.stdout
    assert marker(r) == [c[6] for c in CHECKS]
    for step, question, bad, _good, line1, _m, _b, used in CHECKS:
        box = "%s\n         Value given          = %s\n%s\n" % (line1, bad, used)
        assert prompt(question) + " " + bad + "\n" + box in r.stdout


def test_answer_file_answers_are_not_asked_again(tmp_path):
    # The answer file would give the refused answer again: an interactive run goes on as a batch
    # run does, and the answer stays recorded as given.
    r = run(tmp_path, ["min", "even"], args=["ZUNO_INPOUT", "answers.txt"],
            files={"answers.txt": "MINV: 0\nEVENV: 3   ! odd\n"})
    assert r.status == 0, r.stdout
    assert marker(r) == ["MIN=5/1", "EVEN=4/1"]
    assert (prompt("Minimum value") + "0\n" + CHECKS[0][4] + "\n         Value given          = 0\n"
            "         Increased value used = 5\n") in r.stdout
    assert (tmp_path / "answers.txt").read_text() == "MINV: 0\nEVENV: 3\n"


def test_refused_silent_question_goes_on_as_in_batch(tmp_path):
    # A silent question never reads the terminal: asked again it would bring back the refused
    # default. On a terminal the run goes on with the replaced value, as a batch run does.
    # (The time-out makes a question asked without end fail the test.)
    r = run(tmp_path, [c[0] for c in CHECKS], pty=True, timeout=60,
            env={"KX_CHKDRV_SILENT": ",".join(CODES.values())})
    assert r.status == 0, r.stdout
    assert marker(r) == [c[6] for c in CHECKS]
    for step, question, _bad, _good, line1, _m, _b, used in CHECKS:
        text, default = question[:-1].split(" [")  # the program default is the value given
        assert "\n%s\n         Value given          = %s\n%s\n" % (line1, default, used) in r.stdout
        assert text not in r.stdout
    assert "RBF" not in r.stdout
    assert stored(tmp_path) == {CODES[c[0]]: NO3 for c in CHECKS}


def test_silent_and_asked_questions_side_by_side(tmp_path):
    # The silent question takes its stored default and goes on; the next one, asked on the
    # terminal, is asked again after its refusal.
    r = run(tmp_path, ["min", "max"], ["12", "9"], pty=True, timeout=60, delay=0.3,
            env={"KX_CHKDRV_SILENT": "MINV"}, files={"_chktest.dff": "MINV:  -3\n"})
    assert r.status == 0, r.stdout
    assert marker(r) == ["MIN=5/1", "MAX=9/0"]
    assert (CHECKS[0][4] + "\n         Value given          = -3\n         Increased value used = 5\n") in r.stdout
    assert "\n%s\n         Value given = 12\n\n" % CHECKS[1][4] in r.stdout
    assert r.stdout.count(prompt("Maximum value [20]")) == 2 and "Minimum value" not in r.stdout


@pytest.mark.parametrize("step,answers,silent,files,routine", [
    ("exist", [], "INFILE", "INFILE:  gone.dat\n", "UIB_CHECK_EXIST"),
    ("same", ["a.hed"], "OUTFILE", "OUTFILE:  a.hed\n", "UIB_CHECK_SAME"),
])
def test_refused_silent_file_answer_ends_the_run(tmp_path, step, answers, silent, files, routine):
    r = run(tmp_path, [step], answers, pty=True, timeout=60, env={"KX_CHKDRV_SILENT": silent},
            files={"_chktest.dff": files})
    assert r.status == 1, r.stdout
    assert routine in r.stdout and marker(r) is None
    assert r.stdout.count("**ERROR:") == 2  # the check's box and the fatal error, once each


def test_refused_answer_is_taken_back_from_the_recordings(tmp_path):
    # The answer file written by the run and the job script keep only the accepted answer.
    r = run(tmp_path, ["min", "pair"], ["0", "3", "0,4", "2,4"], args=["ZUNO_INPOUT", "answers.txt"],
            files={"answers.txt": "UNUSED: 1\n"})
    assert r.status == 0, r.stdout
    assert marker(r) == ["MIN=3/0", "PAIR=2,4/0"]
    assert (tmp_path / "answers.txt").read_text() == "MINV: 3\nPAIR: 2,4\n"

    script = tmp_path / ("acc_" + TAG + ".b")
    script.write_text("#!/bin/sh\n")
    r = run(tmp_path, ["min", "even"], ["0", "3", "5", "8"])
    assert r.status == 0, r.stdout
    lines = script.read_text().splitlines()
    start = next(i for i, l in enumerate(lines) if l.endswith("<<'EOF'"))
    assert lines[start + 1:] == ["3", "8", "EOF"]


def test_gui_wrapper_mode_reports_then_redoes(tmp_path):
    # A stored default the check refuses: its box as a record, "REDO:", exit code 0.
    cases = [
        ("min", "MINV", "0", " INPUT_I:\n", " Minimum value\n 1\n 0\n _no_default_\n _no_default_\n",
         " ERROR:\n" + count(2) + "  **ERROR: The desired value has to be > or = 1\n          Value given = 0\n"),
        ("minr", "MINR", "0.5", " INPUT_R:\n", " Real minimum\n 1\n 0.5\n _no_default_\n _no_default_\n",
         " ERROR:\n" + count(1) + "  **ERROR: The desired value has to be > or = 1.5\n"),
        ("odd", "ODDV", "4", " INPUT_I:\n", " Odd value\n 1\n 4\n _no_default_\n _no_default_\n",
         ""),  # the parity checks stay silent while the default holds a value
    ]
    for step, code, value, tag, fields, box in cases:
        r = run(tmp_path, [step], gui=True, files={"_chktest.dff": "%s:  %s\n" % (code, value)})
        assert r.status == 0, r.stdout
        record = head() + tag + help_line(tmp_path, code) + fields
        if box:
            assert r.stdout == record + box + " REDO:\n"
            assert stored(tmp_path)[code] == NO3
            # the next pass finds the question marked and goes through to the end
            r = run(tmp_path, [step], gui=True)
            assert r.status == 0, r.stdout
            assert " ENDUIB:\n" in r.stdout and "ERROR" not in r.stdout
        else:
            assert r.stdout.startswith(record) and " ENDUIB:\n" in r.stdout and "ERROR" not in r.stdout


def test_first_pass_redoes_once_without_a_message(tmp_path):
    r = run(tmp_path, ["max"], first=True, files={"_chktest.dff": "MAXV:  12\n"})
    assert r.status == 0, r.stdout
    assert r.stdout.endswith(" _no_default_\n REDO:\n") and "ERROR" not in r.stdout
    assert stored(tmp_path)["MAXV"] == NO3
    r = run(tmp_path, ["max"], first=True)
    assert r.status == 0, r.stdout
    assert " ENDUIB:\n" in r.stdout and "REDO" not in r.stdout


# ---- file checks --------------------------------------------------------------------------------

@pytest.mark.parametrize("pty", [True, False], ids=["terminal", "pipe"])
def test_missing_file_is_asked_again(tmp_path, pty):
    r = run(tmp_path, ["exist", "same"], ["gone", "here", "a.hed", "a.hed", "b.hed"], pty=pty,
            env={"KX_CHKDRV_KIND": "9"}, files={"here.txt": "x\n"}, delay=0.3)
    assert r.status == 0, r.stdout
    assert marker(r) == ["EXIST=here/0", "SAME=a.hed,b.hed/0"]
    assert "\n**ERROR: No such text file available:\n         gone.txt\n\n" in r.stdout
    assert " **ERROR: Input file must be different from Output file\n" in r.stdout
    assert r.stdout.count(prompt("File to read")) == 2 and r.stdout.count(prompt("Output file")) == 2
    assert stored(tmp_path)["OUTFILE"] == "b.hed"


@pytest.mark.parametrize("steps,answers,files,routine", [
    (["exist"], None, "INFILE: gone.dat\n", "UIB_CHECK_EXIST"),
    (["same"], None, "INFILE: a.hed\nOUTFILE: a.hed\n", "UIB_CHECK_SAME"),
    (["exist"], ["gone.dat"], "UNUSED: 1\n", "UIB_CHECK_EXIST"),  # an answer file is in use
])
def test_file_checks_end_runs_that_cannot_ask_again(tmp_path, steps, answers, files, routine):
    r = run(tmp_path, steps, answers, args=["ZUNO_INP", "answers.txt"], files={"answers.txt": files})
    assert r.status == 1, r.stdout
    assert routine in r.stdout and marker(r) is None


def test_file_checks_by_mode(tmp_path):
    r = run(tmp_path, ["exist"], ["gone.dat"], batch=True)
    assert r.status == 1 and r.stdout.endswith("**ERROR: No such file available:\n         gone.dat\n")
    r = run(tmp_path, ["same"], ["a", "a"], batch=True)
    assert r.status == 1 and r.stdout.endswith(" **ERROR: Input file must be different from Output file\n")
    # accumulate mode records without looking
    (tmp_path / ("acc_" + TAG + ".b")).write_text("#!/bin/sh\n")
    r = run(tmp_path, ["exist"], ["gone.dat"])
    assert r.status == 0 and "ERROR" not in r.stdout


# ---- device questions -------------------------------------------------------------------------------

DEVICES = "    1X11,MYUNX\n    2PS,MYUNX\n    3FAR,OTHER\n"


@pytest.mark.parametrize("pty", [True, False], ids=["terminal", "pipe"])
def test_device_file_question(tmp_path, pty):
    # (typed slowly: the shell command must have ended before the next answer is typed)
    r = run(tmp_path, ["findev"] * 3, ["!echo ran-$((6*7))", "bad", "ps", "far", ""], pty=pty,
            files={"devices.drv": DEVICES}, delay=0.3)
    assert r.status == 0, r.stdout
    # a device of another node is known too; an empty answer takes the node's first device
    assert marker(r) == ["DEV=PS/2/0", "DEV=FAR/3/0", "DEV=X11/1/0"]
    q = prompt("Output device (X11, PS) [X11]")
    assert r.stdout.count(q) == 5
    assert "**ERROR: Something wrong with device name (FINDEV)\n" + q in r.stdout
    # a shell command runs only when typed at a terminal; from a pipe it is an unknown device
    assert ("ran-42" in r.stdout) == pty
    assert r.stdout.count("Something wrong with device name") == (1 if pty else 2)
    assert stored(tmp_path)["DEVICE1"] == "X11"


DISP = "DISP1 = 1,X11,MYUNX\nDISP2 = 2,FAR,OTHER  # another node\nDISP3 = 3,ps,myunx\nDISP10 = 10,BIG,OTHER\n"


def test_driver_file_question(tmp_path):
    r = run(tmp_path, ["disp", "disp"], ["bad", "ps", "big"], driver=DISP)
    assert r.status == 0, r.stdout
    assert marker(r) == ["DISP=PS/3/0/DISP", "DISP=BIG/10/0/DISP"]
    q = prompt("Output device (X11, PS) [X11]")
    assert "**ERROR: Something wrong with device name (5)\n" + q in r.stdout

    # "RBF" in the key: the node's first device, no question; the key loses its "RBF" part
    r = run(tmp_path, ["disp"], driver=DISP, env={"KX_CHKDRV_KEY": "DISPRBF"})
    assert r.status == 0, r.stdout
    assert marker(r) == ["DISP=X11/1/0/DISP"] and "Output device" not in r.stdout

    # one device of this node among several: no question
    r = run(tmp_path, ["disp"], driver="DISP1 = 1,X11,MYUNX\nDISP2 = 2,PS,OTHER\n")
    assert marker(r) == ["DISP=X11/1/0/DISP"] and "Output device" not in r.stdout


def test_unknown_device_ends_runs_that_cannot_ask_again(tmp_path):
    r = run(tmp_path, ["disp"], ["bad", "x11"], driver=DISP, batch=True)
    assert r.status == 1 and marker(r) is None
    assert "**ERROR: Something wrong with device name (5)\n" in r.stdout
    r = run(tmp_path, ["findev"], args=["ZUNO_INP", "answers.txt"],
            files={"answers.txt": "DEVICE1: bad\n", "devices.drv": DEVICES})
    assert r.status == 1 and marker(r) is None
    assert r.stdout.count("Something wrong with device name (FINDEV)") == 1
    # from the answer file, letters in any case
    r = run(tmp_path, ["findev"], args=["ZUNO_INP", "answers.txt"],
            files={"answers.txt": "DEVICE1: ps\n", "devices.drv": DEVICES})
    assert r.status == 0 and marker(r) == ["DEV=PS/2/0"]


def test_device_question_record(tmp_path):
    r = run(tmp_path, ["disp"], gui=True, driver=DISP)
    assert r.status == 0, r.stdout
    assert r.stdout.startswith(head() + " INPUTCH:\nDEVICE2:%s/root/lib/uiblib.hlp\n Output device (X11, PS)\n X11\n"
                               % tmp_path)
    assert " ENDUIB:\n" in r.stdout


# ---- point-group question ---------------------------------------------------------------------------

# answers typed, the group they give
TYPED = [
    ([""], "I"),  # no stored default yet: the question's default ICOSAHEDRAL
    (["222"], "D2"),
    (["c5"], "C5"),
    (["NONE"], "C1"),
    (["no"], "C1"),
    (["ICO"], "I"),
    (["icosahedral"], "I"),
    (["532"], "I"),
    (["OCT"], "O"),
    (["TET"], "T"),
    (["23"], "T"),
    (["CN", "24"], "C24"),
    (["N", "5"], "C5"),
    (["DN", "17"], "D17"),
    (["DN", "0", "12"], "D12"),
    (["24", "xyz", "222"], "D2"),
    ([""], "D2"),  # the stored default is the last group
]


def test_point_groups_typed_at_a_terminal(tmp_path):
    answers = [a for typed, _ in TYPED for a in typed]
    r = run(tmp_path, ["pg"] * len(TYPED), answers, pty=True, delay=0.2)
    assert r.status == 0, r.stdout[-3000:]
    assert marker(r) == ["PG=%s/0" % g for _, g in TYPED]
    out = r.stdout
    assert prompt("Please specify option [ICOSAHEDRAL]") in out
    assert prompt("Please specify N [24]") + "5\n" in out
    assert prompt("Give N (N-fold rotational symmetry) [24]") + "17\n" in out
    assert "\n **ERROR: The desired value has to be > or = 1\n         Value given = 0\n" in out
    for bad in ("24", "XYZ"):
        assert ("\n **ERROR: You specified an incorrect pointgroup: %s\n \n**ERROR: Option specified incorrectly\n"
                % bad) in out
    assert prompt("Please specify option [I]") in out
    assert stored(tmp_path)["POINTGROUP_SYMMETRY"] == "D2"


@pytest.mark.parametrize("answers,args,group", [
    ("POINTGROUP_SYMMETRY: 222\n", None, "D2"),
    ("POINTGROUP_SYMMETRY: NONE\n", None, "C1"),
    ("POINTGROUP_SYMMETRY: CN\nC_NFOLD: 7\n", None, "C7"),
    ("POINTGROUP_SYMMETRY: DN\nD_NFOLD: 0\n", None, "D24"),  # the order goes on with 24
    (None, ["POINTGROUP_SYMMETRY", "532"], "I"),
])
def test_point_groups_without_a_terminal(tmp_path, answers, args, group):
    args = args or ["ZUNO_INP", "answers.txt"]
    r = run(tmp_path, ["pg"], args=args, files={"answers.txt": answers or ""})
    assert r.status == 0, r.stdout
    assert marker(r) == ["PG=%s/0" % group]
    assert "Please specify option" not in r.stdout


@pytest.mark.parametrize("how", ["answer file", "arguments", "batch", "silent"])
def test_refused_point_group_that_would_come_back_ends_the_run(tmp_path, how):
    # An answer file choice keeps its letters: "c5" names no option and no group.
    args, batch, env, files = ["ZUNO_INP", "answers.txt"], False, {}, {"answers.txt": "POINTGROUP_SYMMETRY: c5\n"}
    if how == "arguments":
        args = ["POINTGROUP_SYMMETRY", "c5"]
    elif how == "batch":
        batch = True
    elif how == "silent":
        args, files = [], {"_chktest.dff": "POINTGROUP_SYMMETRY:  XYZ\n"}
        env = {"KX_CHKDRV_PGQ": "RBF symmetry"}
    r = run(tmp_path, ["pg"], args=args, batch=batch, env=env, files=files)
    assert r.status == 1, r.stdout
    assert marker(r) is None
    assert r.stdout.count("**ERROR: Option specified incorrectly") == 1
    assert "incorrect pointgroup" in r.stdout


OPTIONS = ["C%d\n %d\n" % (n, n) for n in range(1, 23)]
OPTION_LINES = "".join(" " + o for o in OPTIONS) + "".join(" %s\n" % o for o in (
    "CN", "N", "D2", "222", "D3", "32", "D4", "422", "D5", "52", "D6", "622", "D7", "72", "D8", "822", "D9", "92",
    "TETRAGONAL", "23", "OCTAHEDRAL/CUBIC", "432", "ICOSAHEDRAL", "532", "NONE"))


def pg_record(tmp_path, choice):
    return (" INPUTOP:\nPOINTGROUP_SYMMETRY:%s/lib/uiblib.hlp\n Point-group symmetry to be used\n %s\n 69\n"
            % (kxtest.ROOT, choice) + OPTION_LINES)


def test_point_group_records(tmp_path):
    r = run(tmp_path, ["pg"], gui=True, files={"_chktest.dff": "POINTGROUP_SYMMETRY:  222\n"})
    assert r.status == 0, r.stdout
    assert r.stdout.startswith(head() + pg_record(tmp_path, "222") + " ENDUIB:\n")
    assert stored(tmp_path)["POINTGROUP_SYMMETRY"] == "D2"
    # the normalised name is offered next, expanded where it begins one option only
    r = run(tmp_path, ["pg"], gui=True, files={"_chktest.dff": "POINTGROUP_SYMMETRY:  I\n"})
    assert r.stdout.startswith(head() + pg_record(tmp_path, "ICOSAHEDRAL") + " ENDUIB:\n")

    # an order question follows as its own record
    r = run(tmp_path, ["pg"], gui=True, files={"_chktest.dff": "POINTGROUP_SYMMETRY:  CN\n"})
    assert r.status == 0, r.stdout
    assert r.stdout.startswith(head() + pg_record(tmp_path, "CN") + " INPUT_I:\nC_NFOLD:%s/lib/uiblib.hlp\n"
                               " Give N (N-fold rotational symmetry)\n 1\n 24\n _no_default_\n _no_default_\n"
                               " ENDUIB:\n" % kxtest.ROOT)
    assert stored(tmp_path)["POINTGROUP_SYMMETRY"] == "C24"

    # a refused name: the normaliser's message, the box, "REDO:"; ICOSAHEDRAL is offered next
    r = run(tmp_path, ["pg"], gui=True, files={"_chktest.dff": "POINTGROUP_SYMMETRY:  XYZ\n"})
    assert r.status == 0, r.stdout
    assert r.stdout == (head() + pg_record(tmp_path, "XYZ") + "\n **ERROR: You specified an incorrect pointgroup: XYZ\n"
                        " ERROR:\n" + count(2) + "  \n **ERROR: Option specified incorrectly\n REDO:\n")
    assert stored(tmp_path)["POINTGROUP_SYMMETRY"] == "ICOSAHEDRAL"
