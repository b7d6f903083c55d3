"""The stand-in kit through its own stand-in: the transcript, every control directive, keys and
pairs read back, the "zuno" head, and recording into a job script."""
import os
import signal
import subprocess
import time
from pathlib import Path

import numpy as np
import pytest

import korvex_pair
import standin_run as sr
from kxtest import alive


def project(cwd):
    p = Path(cwd, ".korvex_project_XXXXtest01")
    p.write_text("0000_SINGLE_PARTICLES_ANALYIS\n")
    return p


def test_transcript_of_a_run_typed_in_one_go(tmp_path):
    prog = sr.install(tmp_path / "fx2fx", "fx2fx")
    sr.control(tmp_path, "fx2fx", "QUESTIONS: 3")
    r = sr.typed([prog], tmp_path, ["first answer", "B", "x" * 200, "*"], sr.env({"LANG": "C"}), ahead=True)
    assert r.status == 0, r.out
    # the list was typed before the program started: the terminal echoes it ahead of the prompt
    assert r.out.index("first answer") < r.out.index("Answer 1")
    (run,) = sr.transcript(tmp_path, "fx2fx")
    assert run.pid == r.pid and run.argv0 == str(prog) and run.args == []
    assert run.env == sr.env({"LANG": "C"})
    assert run.env["KORVEX_ROOT"] == str(sr.kxtest.ROOT)
    assert run.tty and run.mode == "interactive"
    assert run.answers == [("QUESTION_1", "first answer"), ("QUESTION_2", "B"), ("QUESTION_3", "x" * 200)]
    assert run.end == ("EXIT", 0)
    # a second run appends
    assert sr.typed([prog], tmp_path, ["a", "b", "c", "*"], sr.env()).status == 0
    assert len(sr.transcript(tmp_path, "fx2fx")) == 2


def test_without_a_count_it_answers_until_the_star(tmp_path):
    prog = sr.install(tmp_path / "zuno", "halvorn")
    r = sr.typed([prog], tmp_path, ["one", "two", "*", "never"], sr.env())
    (run,) = sr.transcript(tmp_path, "halvorn")
    assert run.answers == [("QUESTION_1", "one"), ("QUESTION_2", "two")]
    assert run.end == ("EXIT", 0) and r.status == 0


# directives, answers, expected status, texts in the print-out, whether the key was written
ENDINGS = [
    (["ERROR: Cannot read micrograph"], 1, ["**ERROR: Cannot read micrograph"], False),
    (["ERROR_GO_ON: Half done", "EXIT: 3"], 3, ["**ERROR: Half done"], True),
    (["EXIT: 7"], 7, [], True),
    (["SIGNAL: TERM"], -signal.SIGTERM, [], True),
    (["SIGNAL: 11"], -signal.SIGSEGV, [], True),
]


@pytest.mark.parametrize("lines,status,texts,written", ENDINGS)
def test_endings(tmp_path, lines, status, texts, written):
    prog = sr.install(tmp_path / "zuno", "halvorn")
    pf = project(tmp_path)
    sr.control(tmp_path, "halvorn", "QUESTIONS: 1", "PROJECT: " + pf.name, "KEY: 0100_DONE yes", *lines)
    r = sr.typed([prog], tmp_path, ["a", "*"], sr.env())
    assert r.status == status, r.out
    for t in texts:
        assert t in r.out
    assert ("0100_DONE" in sr.project_keys(pf)) == written
    (run,) = sr.transcript(tmp_path, "halvorn")
    assert run.end == (("SIGNAL", -status) if status < 0 else ("EXIT", status))


def test_error_reask_asks_the_question_again(tmp_path):
    prog = sr.install(tmp_path / "zuno", "halvorn")
    sr.control(tmp_path, "halvorn", "QUESTIONS: 2", "ERROR_REASK: Not a micrograph")
    r = sr.typed([prog], tmp_path, ["bad", "good", "second", "*"], sr.env())
    assert r.status == 0, r.out
    assert r.out.count("**ERROR: Not a micrograph") == 1
    (run,) = sr.transcript(tmp_path, "halvorn")
    assert run.answers == [("QUESTION_1", "bad"), ("QUESTION_1", "good"), ("QUESTION_2", "second")]


def test_error_reask_with_the_terminal_closed_after_the_error_leaves_no_output(tmp_path):
    # what the runner does after "**ERROR": the re-asked question finds the end of its input
    prog = sr.install(tmp_path / "zuno", "halvorn")
    pf = project(tmp_path)
    sr.control(tmp_path, "halvorn", "QUESTIONS: 1", "ERROR_REASK: Bad", "PROJECT: " + pf.name,
               "KEY: 0100_DONE yes", "PAIR: out")
    r = subprocess.run([str(prog)], cwd=tmp_path, input=b"bad\n", env=sr.env(), capture_output=True)
    assert r.returncode != 0
    assert b"**ERROR: Bad" in r.stdout
    assert "0100_DONE" not in sr.project_keys(pf)
    assert not (tmp_path / "out.hed").exists()


def test_print_before_the_first_question(tmp_path):
    prog = sr.install(tmp_path / "zuno", "halvorn")
    sr.control(tmp_path, "halvorn", "QUESTIONS: 1", "PRINT_BEFORE: 200000")
    r = subprocess.run([str(prog)], cwd=tmp_path, input=b"a\n", env=sr.env(), capture_output=True)
    assert r.returncode == 0
    out = r.stdout.decode("latin-1")
    before = out[:out.index("Answer 1")]
    filler = "".join(l + "\n" for l in before.split("\n") if l.startswith(" filler line "))
    # the last line of the filler may be cut short, so count the bytes up to the prompt's line
    assert 199900 < len(filler) <= 200000 + 64


def test_wait_pause_rounds_and_keys(tmp_path):
    prog = sr.install(tmp_path / "zuno", "halvorn")
    pf = project(tmp_path)
    sr.control(tmp_path, "halvorn", "QUESTIONS: 1", "PROJECT: " + pf.name, "WAIT: 0.4", "PAUSE: 0.3",
               "ROUNDS: 3", "KEY: 0200_SIZE 300", "KEY: 0100_DONE yes with blanks")
    start = time.monotonic()
    r = sr.typed([prog], tmp_path, ["a", "*"], sr.env())
    took = time.monotonic() - start
    assert r.status == 0, r.out
    assert took >= 0.4 + 2 * 0.3
    keys = sr.project_keys(pf)
    assert keys["0100_DONE"] == "yes with blanks" and keys["0200_SIZE"] == "300"
    # keys in label order behind the file mark, each once
    lines = pf.read_text().splitlines()
    assert lines == ["0000_SINGLE_PARTICLES_ANALYIS", "0100_DONE: yes with blanks", "0200_SIZE: 300"]
    (run,) = sr.transcript(tmp_path, "halvorn")
    assert run.event_values("KEY") == ["0200_SIZE: 300", "0100_DONE: yes with blanks"] * 3


def test_ignored_signals_and_children_in_the_process_group(tmp_path):
    prog = sr.install(tmp_path / "zuno", "halvorn")
    sr.control(tmp_path, "halvorn", "QUESTIONS: 1", "IGNORE: HUP TERM", "CHILD: 60", "WAIT: 60")
    seen = {}

    def look(pid):
        # wait until the children are recorded, then read the signal mask and the groups
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            runs = sr.transcript(tmp_path, "halvorn")
            if runs and runs[-1].event_values("GRANDCHILD"):
                break
            time.sleep(0.02)
        run = sr.transcript(tmp_path, "halvorn")[-1]
        seen["children"] = [int(run.event_values("CHILD")[0]), int(run.event_values("GRANDCHILD")[0])]
        status = Path("/proc/%d/status" % pid).read_text()
        seen["ignored"] = int(status.split("SigIgn:")[1].split()[0], 16)
        seen["groups"] = [os.getpgid(p) for p in [pid] + seen["children"]]
        os.kill(pid, signal.SIGTERM)
        os.kill(pid, signal.SIGHUP)
        time.sleep(0.2)
        seen["alive_after_term"] = alive(pid)
        os.killpg(pid, signal.SIGKILL)

    r = sr.typed([prog], tmp_path, ["a", "*"], sr.env(), on_start=look)
    assert r.status == -signal.SIGKILL
    mask = (1 << (signal.SIGHUP - 1)) | (1 << (signal.SIGTERM - 1))
    assert seen["ignored"] & mask == mask
    assert seen["alive_after_term"]
    assert seen["groups"] == [r.pid] * 3
    deadline = time.monotonic() + 10
    while any(alive(p) for p in seen["children"]) and time.monotonic() < deadline:
        time.sleep(0.02)
    assert not any(alive(p) for p in seen["children"])


def test_children_end_on_their_own(tmp_path):
    prog = sr.install(tmp_path / "zuno", "halvorn")
    sr.control(tmp_path, "halvorn", "QUESTIONS: 1", "CHILD: 0.2")
    r = sr.typed([prog], tmp_path, ["a", "*"], sr.env())
    assert r.status == 0
    (run,) = sr.transcript(tmp_path, "halvorn")
    kids = [int(run.event_values("CHILD")[0]), int(run.event_values("GRANDCHILD")[0])]
    deadline = time.monotonic() + 10
    while any(alive(p) for p in kids) and time.monotonic() < deadline:
        time.sleep(0.02)
    assert not any(alive(p) for p in kids)


def test_pairs_are_seeded_noise_and_blobs(tmp_path):
    prog = sr.install(tmp_path / "zuno", "halvorn")
    sr.control(tmp_path, "halvorn", "QUESTIONS: 0", "PAIR: mic_01 48 32 2", "PAIR: other")
    r = sr.typed([prog], tmp_path, ["*"], sr.env())
    assert r.status == 0, r.out
    p = korvex_pair.read_pair(tmp_path / "mic_01")
    assert [loc.data.shape for loc in p.locations] == [(48, 32), (48, 32)]
    first = p.locations[0]
    assert first.header["TYPE"] == "REAL" and first.header["IXLP"] == 48 and first.header["IYLP"] == 32
    d = first.data.astype(np.float64)
    assert abs(first.header["AVDENS"] - d.mean()) < 1e-4 and abs(first.header["DENSMAX"] - d.max()) < 1e-4
    # blobs stand far above the noise; the two sections differ; the other pair has its own numbers
    assert d.max() > 1.0 and np.median(d) < 0.5
    assert not np.array_equal(p.locations[0].data, p.locations[1].data)
    other = korvex_pair.read_pair(tmp_path / "other").locations[0].data
    assert other.shape == (64, 64)
    # the same name gives the same numbers in another directory
    again = tmp_path / "again"
    again.mkdir()
    prog2 = sr.install(again / "zuno", "halvorn")
    sr.control(again, "halvorn", "QUESTIONS: 0", "PAIR: mic_01 48 32 2")
    sr.typed([prog2], again, ["*"], sr.env())
    assert np.array_equal(korvex_pair.read_pair(again / "mic_01").locations[1].data, p.locations[1].data)


def test_zuno_head_and_keys_into_its_project_file(tmp_path):
    prog = sr.install(tmp_path / "zuno", "halvorn")
    pf = project(tmp_path)
    sr.control(tmp_path, "halvorn", "ZUNO_HEAD: YES", "QUESTIONS: 1", "KEY: 0300_PICKED 17")
    r = sr.typed([prog], tmp_path, ["GUI_MODE", "mic_", str(pf), "PICK", "*"], sr.env())
    assert r.status == 0, r.out
    (run,) = sr.transcript(tmp_path, "halvorn")
    assert run.answers == [("GUI_MODE", "GUI_MODE"), ("FILE_PREFIX", "mic_"), ("PROJECT_FILE", str(pf)),
                           ("QUESTION_1", "PICK")]
    assert sr.project_keys(pf)["0300_PICKED"] == "17"


def test_zuno_head_refuses_a_list_without_it(tmp_path):
    prog = sr.install(tmp_path / "zuno", "halvorn")
    sr.control(tmp_path, "halvorn", "ZUNO_HEAD: YES", "QUESTIONS: 1")
    r = sr.typed([prog], tmp_path, ["mic_", "x", "y", "*"], sr.env())
    assert r.status == 1
    assert '**ERROR: The first answer must be GUI_MODE, not "mic_"' in r.out


@pytest.mark.parametrize("line", ["EXIT: many", "EXIT: 300", "SIGNAL: NOPE", "WAIT: -1", "IGNORE: KILL",
                                  "PAIR: a 10", "KEY: lonely", "FLY: away", "no colon"])
def test_a_control_line_not_understood_ends_before_the_dialogue(tmp_path, line):
    prog = sr.install(tmp_path / "zuno", "halvorn")
    sr.control(tmp_path, "halvorn", "QUESTIONS: 1", line)
    r = sr.typed([prog], tmp_path, ["a"], sr.env())
    assert r.status == 1
    assert "**ERROR: Control file" in r.out and "line 2 (" + line + ")" in r.out
    assert "Answer 1" not in r.out


def test_recording_into_a_job_script_then_the_script_processes(tmp_path):
    prog = sr.install(tmp_path / "zuno", "halvorn")
    pf = project(tmp_path)
    sr.control(tmp_path, "halvorn", "QUESTIONS: 2", "PROJECT: " + pf.name, "KEY: 0100_DONE yes",
               "PAIR: result 8 8")
    script = tmp_path / "acc_4711.b"
    script.write_text("#!/bin/sh\n")
    tricky = "`touch x` \"$HOME\" \\"
    r = sr.typed([prog], tmp_path, ["it's here", tricky, "*"], sr.env({"KORVEX_PID": "4711"}))
    assert r.status == 0, r.out
    (rec,) = sr.transcript(tmp_path, "halvorn")
    assert rec.mode == "accumulate" and rec.env["KORVEX_PID"] == "4711"
    assert rec.answers == [("QUESTION_1", "it's here"), ("QUESTION_2", tricky)]
    assert rec.end == ("EXIT", 0) and rec.events == []
    assert "0100_DONE" not in sr.project_keys(pf) and not (tmp_path / "result.hed").exists()
    text = script.read_text()
    assert "%s <<'EOF'\nit's here\n%s\nEOF\n" % (prog, tricky) in text
    # the script runs the program in batch mode on the recorded answers, which then processes
    run = subprocess.run(["sh", str(script)], cwd=tmp_path, env=sr.env({"KORVEX_BATCH": "1"}),
                         capture_output=True, timeout=60)
    assert run.returncode == 0, run.stdout
    rec = sr.transcript(tmp_path, "halvorn")[-1]
    assert rec.mode == "batch" and not rec.tty
    assert rec.answers == [("QUESTION_1", "it's here"), ("QUESTION_2", tricky)]
    assert sr.project_keys(pf)["0100_DONE"] == "yes" and (tmp_path / "result.hed").exists()
    assert not (tmp_path / "x").exists()
