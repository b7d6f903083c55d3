"""The harness itself: plain and pseudo-terminal runs report status and print-out."""
import sys
import kxtest


def test_run_pipes_answers_and_status(tmp_path):
    r = kxtest.run([sys.executable, "-c", "import sys; print(input()[::-1]); sys.exit(3)"],
                   tmp_path, ["abc"])
    assert r.status == 3
    assert r.stdout == "cba\n"


def test_run_pty_is_a_terminal(tmp_path):
    r = kxtest.run_pty([sys.executable, "-c",
                        "import os,sys; print(os.isatty(0), os.isatty(2)); print('got', input())"],
                       tmp_path, ["xyz"])
    assert r.status == 0
    assert "True True" in r.stdout
    assert "got xyz" in r.stdout
