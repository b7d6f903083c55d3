"""The start and the end of a dialogue run, as a small dialogue program (kx_rundrv) shows them:
answer files, stored defaults, the question records of GUI wrapper mode, the job-script block of
accumulate and shadow mode replayed under /bin/sh, the protocol, batch mode and the abort."""
import os
import re
import shlex
import stat

import pytest

import kxtest

DRV = kxtest.driver("kx_rundrv")
TAG = "t1"
N = lambda n: " " + str(n).rjust(20) + "\n"  # a count line of a record
WIDE = lambda text: text.ljust(50) + " : "   # a question as the driver shows it

FRONT_END_HEADER = [
    "#!/bin/sh", "#", "# KORVEX BATCH FILE - DO NOT EDIT", "#",
    'echo "! "', 'echo "! "', 'echo "! ================= "', 'echo "! KORVEX BATCH FILE "',
    'echo "! ================= "', 'echo "! "', "#", "# KORVEX environment", "#",
    "export KORVEX_BATCH=1", "#", "# Working directory", "#",
]
FRONT_END_TRAILER = ["#", "# Exit", "#", "exit 0"]


def run(cwd, *args, answers=(), env=None, exe=DRV):
    extra = {"KORVEX_PID": TAG}
    extra.update(env or {})
    unset = () if "KORVEX_BATCH" in extra else ("KORVEX_BATCH",)
    return kxtest.run([exe, *args], cwd, answers=list(answers), env=extra, unset=unset)


def processed(result):
    return [l for l in result.lines if l.startswith(("PROCESS:", "ARGS:"))]


def start_script(cwd):
    """The job script as the front end begins it, and its empty answers file."""
    script = cwd / ("acc_%s.b" % TAG)
    script.write_text("\n".join(FRONT_END_HEADER + ["cd " + str(cwd) + "/"]) + "\n")
    script.chmod(0o770)
    (cwd / ("acc_%s.add" % TAG)).write_text("")
    return script


def block(short, command, answers):
    return ['echo "! "', 'echo "! KORVEX program: %s %s"' % (short, "-" * (53 - len(short))), 'echo "! "',
            command + " <<'EOF'", *answers, "EOF"]


def script_lines(script):
    return script.read_text().split("\n")[len(FRONT_END_HEADER) + 1:-1]


# ---- answer files and stored defaults -------------------------------------------------------------

def test_answer_file_and_stored_defaults(tmp_path):
    answers = tmp_path / "answers"
    answers.write_text("NIMG: 3 ! three images\n\nOUTF: never.img\n")
    r = run(tmp_path, "ZUNO_INP", "answers", answers=["x.img", "hello"])
    assert r.status == 0
    assert WIDE("Number of images") + "3\n" in r.stdout
    assert processed(r) == ["PROCESS: NIMG=[3] OUTF=[x.img] TEXT=[hello]", "ARGS: [ZUNO_INP] [answers]"]
    assert "Next KORVEX command suggested" not in r.stdout   # a run with an answer file
    assert answers.read_text() == "NIMG: 3 ! three images\n\nOUTF: never.img\n"
    assert (tmp_path / "_rundrv.dff").read_text() == "NIMG:  3\nOUTF:  x.img\nTEXT:  hello\n"
    assert (tmp_path / "_korvex.dff").read_text() == "CMD: SHOW-RESULT\n"

    # The next run offers the stored defaults, and an empty answer takes them.
    r = run(tmp_path, answers=["", "", ""])
    assert WIDE("Number of images [3]") in r.stdout and WIDE("Comment [hello]") in r.stdout
    assert processed(r)[0] == "PROCESS: NIMG=[3] OUTF=[x.img] TEXT=[hello]"
    assert "\n\nNext KORVEX command suggested: SHOW-RESULT\n" in r.stdout

    # A batch run does not load them: the program defaults stand.
    r = run(tmp_path, answers=["", "", ""], env={"KORVEX_BATCH": "1"})
    assert WIDE("Number of images [10]") in r.stdout
    assert processed(r)[0] == "PROCESS: NIMG=[10] OUTF=[out.img] TEXT=[none]"


def test_answer_file_rewritten_with_the_answers_used(tmp_path):
    answers = tmp_path / "answers"
    answers.write_text("NIMG: 3 ! c\nSTALE: x\n")
    (tmp_path / "answers.tmp").write_text("LEFT: over\n")  # left by an earlier run
    r = run(tmp_path, "ZUNO_INPOUT", "answers", answers=["x.img", "hello"])
    assert r.status == 0
    assert processed(r)[0] == "PROCESS: NIMG=[3] OUTF=[x.img] TEXT=[hello]"
    assert answers.read_text() == "NIMG: 3\nOUTF: x.img\nTEXT: hello\n"
    assert not (tmp_path / "answers.tmp").exists()


@pytest.mark.parametrize("args, message, command", [
    (["ZUNO_INP", "missing"],
     " \n **ERROR: Cannot find ZUNO input file (STARTUIB)\n          File = missing\n", "ZUNO_INP missing"),
    # the output would be the answer file itself
    (["ZUNO_INPOUT", "a.tmp"],
     " \n **ERROR: Cannot open ZUNO output file (STARTUIB)\n          File = a.tmp\n", "ZUNO_INPOUT a.tmp"),
    # only the exact keyword names an answer file
    (["zuno_inp", "a.tmp"], "", "zuno_inp a.tmp"),
])
def test_unusable_answer_file_leaves_the_run_on_the_terminal(tmp_path, args, message, command):
    (tmp_path / "a.tmp").write_text("NIMG: 3\n")
    r = run(tmp_path, *args, answers=["4", "y.img", "hi"], env={"KX_RUNDRV_HOOK": "state"})
    assert r.status == 0
    assert r.stdout.startswith(message + " \n ** Run test welcomes you **\n \n")
    assert "zin=0 zout=0" in r.stdout
    assert "COMMAND: %s %s\n" % (DRV, command) in r.stdout
    assert processed(r)[0] == "PROCESS: NIMG=[4] OUTF=[y.img] TEXT=[hi]"
    assert (tmp_path / "a.tmp").read_text() == "NIMG: 3\n"


# ---- GUI wrapper mode ---------------------------------------------------------------------------------

def test_gui_wrapper_records(tmp_path):
    (tmp_path / "acc_t1.gui").write_text("")
    (tmp_path / "_rundrv.dff").write_text("NIMG:  5\n")
    r = run(tmp_path)
    assert r.status == 0
    assert r.stdout.startswith(" STARTUIB:\n ** Run test welcomes you **\ndrv:rundrv.f\n INPUTCH:\n")
    assert r.stdout.endswith(" Number of images\n 5\n" + " INPUTCH:\nOUTF:drv:rundrv.f\n Output file name\n out.img\n"
                             " INPUTCH:\nTEXT:drv:rundrv.f\n Comment\n none\n ENDUIB:\n" + N(0))
    assert (tmp_path / "_rundrv.dff").read_text() == "NIMG:  5\n"

    # A title beginning with a blank: no "STARTUIB:" record.
    r = run(tmp_path, env={"KX_RUNDRV_TITLE": " Quiet"})
    assert r.stdout.startswith(" INPUTCH:\nNIMG:")

    # The question pass of a job being recorded: the welcome says so, nothing is recorded.
    script = start_script(tmp_path)
    before = script.read_text()
    (tmp_path / "acc_t1.1st").write_text("")
    r = run(tmp_path, env={"KX_RUNDRV_HOOK": "state"})
    assert r.stdout.startswith(" STARTUIB:\n ** Run test (ACC.) welcomes you **\ndrv:rundrv.f\n")
    assert "gui=1 accumulate=1 shadow=0 first_pass=1" in r.stdout
    assert r.stdout.endswith(" ENDUIB:\n" + N(0))
    assert script.read_text() == before


def test_parallel_run_launch_lines(tmp_path):
    launchers = tmp_path / "mpi bin"
    launchers.mkdir()
    (launchers / "mpirun").write_text("")
    (tmp_path / "lognames.drv").write_text("mpi:      %s/\n" % launchers)
    exe = tmp_path / "my prog.e"
    exe.symlink_to(DRV)
    env = {"KX_RUNDRV_HOOK": "mpi", "KX_RUNDRV_HOSTS": "-4"}

    (tmp_path / "acc_t1.gui").write_text("")
    r = run(tmp_path, exe=exe, env=env)
    launch = "%s/mpirun;-np;4;-machinefile hosts.mpi;-x;KORVEX_BATCH;;%s_mpi" % (launchers, exe)
    assert r.status == 0
    assert r.stdout.endswith(" ENDUIB:\n" + N(len(str(exe))) + str(exe) + "\n" + N(len(launch)) + launch + "\n")
    (tmp_path / "acc_t1.gui").unlink()

    script = start_script(tmp_path)
    r = run(tmp_path, "A", "b c", exe=exe, env=env, answers=["1", "2", "3"])
    assert r.status == 0
    command = "%s -np 4 -machinefile hosts.mpi -x KORVEX_BATCH %s A 'b c'" % (
        shlex.quote(str(launchers / "mpirun")), shlex.quote(str(exe) + "_mpi"))
    assert script_lines(script) == block("my prog", command, ["1", "2", "3"])


# ---- job scripts: accumulate and shadow mode, and the replay --------------------------------------------

ODD_ARGS = ["OPT CODE", "$HOME `id`"]
ODD_ANSWERS = ["7", "$(touch pwned) it's \"quoted\"  and  blanks", "  `touch pwned2` $HOME  "]
ODD_ACCEPTED = ["7", "$(touch pwned) it's \"quoted\"  and  blanks", "`touch pwned2` $HOME"]


def odd_program(tmp_path):
    d = tmp_path / "my prog's dir"
    d.mkdir()
    exe = d / "kx_rundrv.e"
    exe.symlink_to(DRV)
    return exe


def test_accumulate_records_the_block_and_the_script_replays_the_run(tmp_path):
    exe = odd_program(tmp_path)
    script = start_script(tmp_path)
    # "EOF" would end the answers of the block early: refused, and asked again.
    typed = ODD_ANSWERS[:2] + ["EOF"] + ODD_ANSWERS[2:]
    r = run(tmp_path, *ODD_ARGS, exe=exe, answers=typed)
    assert r.status == 0
    assert " \n ** Run test (ACC.) welcomes you **\n \n" in r.stdout
    assert ("\n **ERROR: Answer cannot be recorded in accumulate file\n"
            "          The answer EOF would end the recorded answers\n"
            "          File = acc_t1.b\n") in r.stdout
    assert processed(r) == []        # accumulate mode never processes
    command = " ".join(shlex.quote(w) for w in [str(exe)] + ODD_ARGS)
    assert script_lines(script) == block("kx_rundrv", command, ODD_ACCEPTED)
    assert not (tmp_path / "acc_t1.add").exists()
    assert (tmp_path / "_korvex.dff").read_text() == "CMD:  \n"
    assert "TEXT:  _no_default_" not in (tmp_path / "_rundrv.dff").read_text()

    with script.open("a") as f:
        f.write("\n".join(FRONT_END_TRAILER) + "\n")
    recorded = script.read_text()
    replay = kxtest.run(["/bin/sh", str(script)], tmp_path, env={"KORVEX_PID": TAG}, unset=("KORVEX_BATCH",))
    direct = run(tmp_path, *ODD_ARGS, exe=exe, answers=ODD_ACCEPTED, env={"KORVEX_BATCH": "1"})
    assert replay.status == 0 and direct.status == 0
    assert processed(replay) == processed(direct) == [
        "PROCESS: NIMG=[%s] OUTF=[%s] TEXT=[%s]" % tuple(ODD_ACCEPTED), "ARGS: [%s] [%s]" % tuple(ODD_ARGS)]
    assert script.read_text() == recorded  # a batch run records nothing
    assert not list(tmp_path.rglob("pwned*"))


def test_shadow_records_and_processes(tmp_path):
    script = start_script(tmp_path)
    (tmp_path / "acc_t1.shd").write_text("")
    # a refused answer is taken back from the block
    r = run(tmp_path, answers=["many", "5", "", "note"])
    assert r.status == 0
    assert " \n ** Run test (SHAD.) welcomes you **\n \n" in r.stdout
    assert "**ERROR: Number of images is not a number" in r.stdout
    assert processed(r)[0] == "PROCESS: NIMG=[5] OUTF=[out.img] TEXT=[note]"
    assert script_lines(script) == block("kx_rund", str(DRV), ["5", "out.img", "note"])
    assert not (tmp_path / "acc_t1.add").exists()


def test_protocol(tmp_path):
    log = tmp_path / "acc_t1.log"
    log.write_text("earlier run\n")
    (tmp_path / "answers").write_text("NIMG: 3\n")
    r = run(tmp_path, "ZUNO_INP", "answers", answers=["", "note"])
    assert r.status == 0 and processed(r)[0] == "PROCESS: NIMG=[3] OUTF=[out.img] TEXT=[note]"
    assert log.read_text() == ("earlier run\n \n" + " " * 19 + "- Run test -\n" + " 3\n" +
                               WIDE("Output file name [out.img]") + "out.img\n" + WIDE("Comment [none]") + "note\n")
    assert not (tmp_path / "acc_t1.add").exists()


@pytest.mark.parametrize("env, start", [
    ({"KORVEX_BATCH": "1"}, r"\n \d\d-\d\d-\d{4} \d\d:\d\d:\d\d \*\* Run test running \*\*\n\n"),
    ({"KORVEX_BATCH": ""}, r"\n \d\d-\d\d-\d{4} \d\d:\d\d:\d\d \*\* Run test running \*\*\n\n"),
    ({"KX_RUNDRV_HOOK": "batch"}, r"\n \d\d-\d\d-\d{4} \d\d:\d\d:\d\d \*\* Run test running \*\*\n\n"),
    ({"KORVEX_BATCH": "1", "KX_RUNDRV_TITLE": " Quiet"}, r""),
])
def test_batch_run_records_nothing(tmp_path, env, start):
    script = start_script(tmp_path)
    (tmp_path / "acc_t1.add").unlink()
    (tmp_path / "acc_t1.log").write_text("log\n")
    before = script.read_text()
    r = run(tmp_path, answers=["5", "", ""], env=env)
    assert r.status == 0
    assert re.match(start + re.escape(WIDE("Number of images [10]")), r.stdout), r.stdout
    assert processed(r)[0] == "PROCESS: NIMG=[5] OUTF=[out.img] TEXT=[none]"
    assert script.read_text() == before and (tmp_path / "acc_t1.log").read_text() == "log\n"
    assert not (tmp_path / "acc_t1.add").exists()


def test_abort_ends_the_run_cleanly(tmp_path):
    script = start_script(tmp_path)
    before = script.read_text()
    (tmp_path / "answers").write_text("NIMG: 3\n")
    r = run(tmp_path, "ZUNO_INPOUT", "answers", answers=["x.img", "*"])
    assert r.status == 0
    assert processed(r) == [] and "** Thank you for working with KORVEX **" in r.stdout
    assert script.read_text() == before
    assert (tmp_path / "answers").read_text() == "NIMG: 3\n"
    assert not (tmp_path / "acc_t1.add").exists() and not (tmp_path / "answers.tmp").exists()


# ---- failures at the end of the dialogue ------------------------------------------------------------

def test_answer_output_that_cannot_be_moved_is_kept(tmp_path):
    (tmp_path / "answers").write_text("NIMG: 3\n")
    r = run(tmp_path, "ZUNO_INPOUT", "answers", answers=["x.img", "hello"], env={"KX_RUNDRV_HOOK": "block"})
    assert r.status == 0
    assert ("\n **ERROR: Cannot create ZUNO output file (ENDUIB)\n          File = answers\n"
            "          The answers of this run are kept in\n          File = answers.tmp\n") in r.stdout
    assert (tmp_path / "answers.tmp").read_text() == "NIMG: 3\nOUTF: x.img\nTEXT: hello\n"
    assert processed(r)[0] == "PROCESS: NIMG=[3] OUTF=[x.img] TEXT=[hello]"


def test_incomplete_answer_output_never_replaces_the_answer_file(tmp_path):
    (tmp_path / "answers").write_text("NIMG: 3\n")
    r = run(tmp_path, "ZUNO_INPOUT", "answers", answers=["x.img", "y" * 5000])  # too long a line
    assert r.status == 0
    assert "**WARNING: Cannot write ZUNO output file (ZUNO_PUT)" in r.stdout
    assert ("\n **ERROR: Cannot create ZUNO output file (ENDUIB)\n          File = answers\n"
            "          Not all answers of this run could be written;\n"
            "          the answer file is kept as it was\n") in r.stdout
    assert (tmp_path / "answers").read_text() == "NIMG: 3\n"
    assert not (tmp_path / "answers.tmp").exists()


def test_accumulate_run_that_cannot_be_recorded_fails(tmp_path):
    script = start_script(tmp_path)
    before = script.read_text()
    (tmp_path / "acc_t1.add").unlink()
    (tmp_path / "acc_t1.add").mkdir()      # the add file cannot be made
    r = run(tmp_path, answers=["5", "", ""])
    assert " \n **ERROR: Cannot open accumulate file (STARTUIB)\n          File = acc_t1.add\n" in r.stdout
    assert ("\n **ERROR: Run not recorded in accumulate file (ENDUIB)\n          File = acc_t1.b\n" in r.stdout)
    assert r.status == 1 and processed(r) == []
    assert script.read_text() == before
