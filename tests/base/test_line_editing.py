"""Answer lines typed on a terminal: editing keys, the history of earlier answers by kind of answer
and its file, TAB completion of file names and commands, the plain read on a pipe and the
terminal signals. kx_editdrv runs one reader per argument and prints each answer on a marker line
"KXEDIT <kind> len=<n> answer=<text>" (the line end shown as \\n)."""
import os
import pty
import select
import shutil
import signal
import subprocess
import time

import pytest

import kxtest

DRIVER = kxtest.driver("kx_editdrv")
HISTORY = ".korvex_history"
ARROW = "\u27aa".encode("utf-8").decode("latin-1")  # as the terminal output is decoded

CTRL_A, CTRL_B, CTRL_D, CTRL_K, CTRL_P = "\x01", "\x02", "\x04", "\x0b", "\x10"
LEFT = "\x1b[D"


def edit(tmp_path, steps, keys, env=None):
    """Runs the driver on a terminal; returns the status, the marker lines and the whole output."""
    r = kxtest.run_pty([DRIVER] + steps, tmp_path, answers=keys, env=env, delay=0.2)
    marks = [line[line.index("KXEDIT"):].rstrip("\r") for line in r.stdout.split("\n") if "KXEDIT" in line]
    return r.status, marks, r.stdout.replace("\r", "")


def history(tmp_path):
    """The history entries as (group, line) pairs."""
    lines = (tmp_path / HISTORY).read_text().split("\n")
    entries = []
    for comment, line in zip(lines[::2], lines[1::2]):
        assert comment.startswith("# "), comment
        entries.append((int(comment.split()[-1]), line))
    return entries


# ---- editing and the prompt ----------------------------------------------------------------------

@pytest.mark.parametrize("keys, answer, env", [
    ("abcXYZ" + CTRL_B * 3 + CTRL_K + "def", "abcdef", None),   # cursor back and kill to the end
    ("bc" + CTRL_A + "a", "abc", None),                            # to the line start, insert
    ("ac" + LEFT + "b", "abc", {"TERM": "xterm"}),                 # the arrow key
])
def test_editing_keys(tmp_path, keys, answer, env):
    status, marks, out = edit(tmp_path, ["num=Count of things"], [keys], env)
    assert status == 0
    assert marks == ["KXEDIT num len=%d answer=%s\\n" % (len(answer) + 1, answer)]
    assert "Count of things : " in out


def test_prompt_shows_the_first_50_characters(tmp_path):
    question = "Q" * 50 + "tail of the question"
    status, marks, out = edit(tmp_path, ["yn=" + question, "opt=Pick one"], ["y", "B"])
    assert status == 0
    assert "Q" * 50 + " : " in out and "tail" not in out
    assert "Pick one : " in out
    assert marks == ["KXEDIT yn len=2 answer=y\\n", "KXEDIT opt len=2 answer=B\\n"]


@pytest.mark.parametrize("step", ["num=Count", "yn=Go on", "opt=Pick", "file=Name|Name|!ALL!", "cmd=KORVEX-COMMAND"])
def test_end_of_input_gives_the_abort_answer(tmp_path, step):
    # The first answer is typed while the terminal may still be in line mode; the end-of-input
    # key goes to the second question.
    status, marks, _ = edit(tmp_path, ["num=Warm up", step], ["0", CTRL_D])
    assert status == 0
    assert marks[1] == "KXEDIT %s len=2 answer=* " % step.split("=")[0]
    assert history(tmp_path) == [(4, "0")]


def test_yes_no_tab_on_an_empty_line_explains(tmp_path):
    _, marks, out = edit(tmp_path, ["yn=Go on"], ["\t" + "n"])
    assert "\nPlease enter YES or NO\n\n" in out
    assert marks == ["KXEDIT yn len=2 answer=n\\n"]


def test_tab_changes_nothing_in_number_and_option_answers(tmp_path):
    (tmp_path / "12.hed").write_text("")
    _, marks, _ = edit(tmp_path, ["num=Count", "opt=Pick"], ["1\t", "A\t"])
    assert marks == ["KXEDIT num len=2 answer=1\\n", "KXEDIT opt len=2 answer=A\\n"]


# ---- history ---------------------------------------------------------------------------------------------

def test_history_groups_keep_the_kinds_of_answer_apart(tmp_path):
    steps = ["file=Input file|Input file|!ALL!", "num=Count", "yn=Go on", "cmd=KORVEX-COMMAND", "opt=Pick"]
    status, marks, _ = edit(tmp_path, steps, ["fileA", "42", "n", "MSA-RUN", "B"])
    assert status == 0
    assert history(tmp_path) == [(0, "fileA"), (4, "42"), (2, "No"), (1, "MSA-RUN"), (3, "B")]
    # Going back twice in each group reaches only that group's own line.
    _, marks, _ = edit(tmp_path, steps, [CTRL_P * 2] * 5)
    assert marks == ["KXEDIT file len=6 answer=fileA\\n", "KXEDIT num len=3 answer=42\\n",
                     "KXEDIT yn len=3 answer=No\\n", "KXEDIT cmd len=8 answer=MSA-RUN\\n",
                     "KXEDIT opt len=2 answer=B\\n"]
    assert len(history(tmp_path)) == 5     # recalled answers are not stored again


def test_yes_no_history_keeps_each_word_once(tmp_path):
    edit(tmp_path, ["yn=A", "yn=B"], ["n", "yes"])
    _, marks, _ = edit(tmp_path, ["yn=A", "yn=B", "yn=C"], ["N", "YES", "y"])
    assert marks == ["KXEDIT yn len=2 answer=N\\n", "KXEDIT yn len=4 answer=YES\\n", "KXEDIT yn len=2 answer=y\\n"]
    assert history(tmp_path) == [(2, "No"), (2, "Yes")]
    # A file name beginning with "No" in another group does not stand in for the answer.
    (tmp_path / HISTORY).unlink()
    edit(tmp_path, ["file=F|F|!ALL!", "yn=A"], ["Notes.txt", "n"])
    assert history(tmp_path) == [(0, "Notes.txt"), (2, "No")]


def test_answers_that_are_not_stored(tmp_path):
    # "$" and "!" lines, the abort "*" and an empty line are returned but kept out of the history;
    # a line whose text begins the newest entry of its kind is not stored again.
    _, marks, _ = edit(tmp_path, ["num=N"] * 6, ["$5", "!ls", "*", "", "123", "12"])
    assert [m.split("answer=")[1] for m in marks] == ["$5\\n", "!ls\\n", "*\\n", "\\n", "123\\n", "12\\n"]
    assert history(tmp_path) == [(4, "123")]
    # The newest line of another kind does not count.
    (tmp_path / HISTORY).unlink()
    edit(tmp_path, ["file=F|F|!ALL!", "num=N"], ["10.hed", "1"])
    assert history(tmp_path) == [(0, "10.hed"), (4, "1")]


def test_command_and_file_lines_ending_in_a_dot_lose_their_line_end(tmp_path):
    _, marks, _ = edit(tmp_path, ["file=F|F|!ALL!", "cmd=KORVEX-COMMAND", "num=N"], ["img.", "RUN.", "1."])
    assert marks == ["KXEDIT file len=4 answer=img.", "KXEDIT cmd len=4 answer=RUN.", "KXEDIT num len=3 answer=1.\\n"]
    assert history(tmp_path) == [(0, "img."), (1, "RUN."), (4, "1.")]


def test_history_file_is_kept_to_2000_lines(tmp_path):
    with open(tmp_path / HISTORY, "w") as f:
        for i in range(2100):
            f.write("# 20260101000000 %d\nentry%04d\n" % (i % 5, i))
    status, marks, _ = edit(tmp_path, ["num=Count"], ["777"])
    assert status == 0 and marks == ["KXEDIT num len=4 answer=777\\n"]
    kept = history(tmp_path)
    assert [line for _, line in kept] == ["entry%04d" % i for i in range(101, 2100)] + ["777"]
    assert kept[-1][0] == 4 and kept[0][0] == 101 % 5


# ---- TAB in file-name questions ---------------------------------------------------------------------------

@pytest.fixture
def folder(tmp_path):
    for name in ("a.hed", "a.img", "b.plt"):
        (tmp_path / name).write_text("")
    (tmp_path / "sub").mkdir()
    (tmp_path / "sub" / "c.hed").write_text("")
    (tmp_path / "empty").mkdir()
    (tmp_path / "qa b.mrc").write_text("")
    return tmp_path


@pytest.mark.parametrize("ext, keys, answer, shown, hidden", [
    ("!KX!", "a\t", "a", ["a.hed", "a.img"], ["b.plt"]),        # common part "." is dropped
    ("!KX!", "b\t", "b", [" %s No (usable) files found in this folder - please specify\n" % ARROW], []),
    ("!KXPLT!", "b\t", "b.plt", [], []),
    ("!KX!", "a.h\t", "a.hed", [], []),
    ("!KX!", "su\t", "sub/", [" %s Usable files found in this subfolder\n" % ARROW, "c.hed"], []),
    ("!KX!", "em\t", "empty/", [" %s No (usable) files found in this subfolder - please specify\n" % ARROW], []),
    (".plt", "\t", "", ["b.plt", "sub/"], ["a.hed"]),
    ("!ALL!", "q\t", "qa b.mrc", [], []),                    # the answer is the name, not its escape
])
def test_file_name_completion(folder, ext, keys, answer, shown, hidden):
    status, marks, out = edit(folder, ["file=Image|Image|" + ext], [keys])
    assert status == 0
    assert marks == ["KXEDIT file len=%d answer=%s\\n" % (len(answer) + 1, answer)]
    listing = out.split("Image : ", 1)[1]
    for text in shown:
        assert text in listing
    for text in hidden:
        assert text not in listing


def test_long_file_question_is_shown_again_above_the_prompt(folder):
    question = "a" * 50 + "b" * 50 + "c" * 20
    _, marks, out = edit(folder, ["file=%s|%s|!KX!" % (question, "b" * 50), "file=%s|short|!KX!" % question],
                         ["a.i\t", CTRL_D])
    assert marks[0] == "KXEDIT file len=6 answer=a.img\\n"
    assert "b" * 50 + " : " in out                           # the first prompt
    assert "\n" + "a" * 50 + "\n" + "b" * 50 + "\n" in out     # the question above the new prompt
    assert "c" * 20 + " " * 30 + " : a.img" in out


# ---- TAB in the command shell ----------------------------------------------------------------------------

COMMANDS = [("IMAGE-SEARCH", 6), ("MSA", 8), ("MSA-RUN", 10), ("SEARCH-ALL", None)]


@pytest.fixture
def shell_root(tmp_path):
    """An installation root holding a small command dictionary of 72-character records."""
    root = tmp_path / "root"
    root.mkdir()
    shutil.copy(kxtest.ROOT / "lognames_unx.drv", root)
    records = ["NUMBER OF ENTRIES : %5d," % len(COMMANDS)]
    records += ["&" + name + ("%5d," % rec if rec else "") for name, rec in COMMANDS]
    records += ["C first line", "ENTRY IMAGE-SEARCH INTERACTIVE a.icm", "     kx:imsearch.e",
                "ENTRY MSA INTERACTIVE a.icm", "     kx:msa.e", "ENTRY MSA-RUN BATCH a.icm", "     kx:run.e"]
    (root / "commands.dat").write_bytes(b"".join(r.ljust(72).encode() for r in records))
    work = tmp_path / "work"
    work.mkdir()
    return work, {"KORVEX_ROOT": str(root)}


@pytest.mark.parametrize("opened", [True, False])
@pytest.mark.parametrize("keys, answer, shown", [
    ("image\t", "IMAGE-SEARCH", []),                  # one match: the full name in capitals
    ("m-r\t", "MSA-RUN", []),
    ("SEARCH-ALL\t", "SEARCH-ALL", []),                # already complete: editing goes on
    ("msa\t", "msa", ["\n MSA\n MSA-RUN\n\n"]),        # several: listed, line unchanged
    ("*search\t", "*search", ["\n IMAGE-SEARCH\n SEARCH-ALL\n"]),
    ("zz\t", "zz", ["\nPlease enter a valid KORVEX command or MENU for a list of all commands available\n\n"]),
    ("\t", "", ["\nPlease enter an KORVEX command or MENU for a list of all commands available\n\n"]),
])
def test_command_completion(shell_root, opened, keys, answer, shown):
    work, env = shell_root
    steps = (["open"] if opened else []) + ["cmd=KORVEX-COMMAND"]
    status, marks, out = edit(work, steps, [keys], env)
    assert status == 0
    assert marks[-1] == "KXEDIT cmd len=%d answer=%s\\n" % (len(answer) + 1, answer)
    assert "KORVEX-COMMAND : " in out
    for text in shown:
        assert text in out


def test_command_lookup_without_terminal(shell_root):
    work, env = shell_root
    r = kxtest.run([DRIVER, "search=m-r", "search=msa", "search=zz"], work, env=env)
    assert r.status == 0
    assert r.stdout == (" MSA-RUN\nKXEDIT search matches=1 count=7 text=MSA-RUN\n"
                        " MSA\n MSA-RUN\nKXEDIT search matches=2 count=3 text=msa\n"
                        "KXEDIT search matches=0 count=2 text=zz\n")


def test_history_is_never_read_or_written_through_a_link(tmp_path):
    outside = tmp_path / "outside"
    outside.mkdir()
    target = outside / "profile"
    target.write_text("# 20260101000000 4\n!touch planted #\n")
    before = target.read_bytes()
    work = tmp_path / "work"
    work.mkdir()
    (work / HISTORY).symlink_to(target)
    _, marks, _ = edit(work, ["num=N", "num=N"], [CTRL_P, "m;touch PWN.mrc"])
    # The linked file's line is not offered, the link's target is left as it was, nothing is saved.
    assert marks == ["KXEDIT num len=1 answer=\\n", "KXEDIT num len=16 answer=m;touch PWN.mrc\\n"]
    assert target.read_bytes() == before
    assert (work / HISTORY).is_symlink()
    assert sorted(p.name for p in work.iterdir()) == [HISTORY]


def test_history_is_saved_through_a_new_file_renamed_over_it(tmp_path):
    edit(tmp_path, ["num=N"], ["1"])
    first = (tmp_path / HISTORY).stat().st_ino
    edit(tmp_path, ["num=N"], ["2"])
    assert history(tmp_path) == [(4, "1"), (4, "2")]
    assert (tmp_path / HISTORY).stat().st_ino != first
    assert sorted(p.name for p in tmp_path.iterdir()) == [HISTORY]


# ---- plain answers on a terminal ---------------------------------------------------------------------------

def test_plain_answers_take_every_byte_and_use_no_history(tmp_path):
    # KORVEX_PLAIN_ANSWERS: the line as typed, bytes 0x80 to 0xff included (no Meta keys), no
    # history recalled or saved.
    (tmp_path / HISTORY).write_text("# 20260101000000 4\n!touch recalled #\n")
    before = (tmp_path / HISTORY).read_bytes()
    keys = ["café.mrc".encode(), "in–a ¼.mrc".encode(), b"x\xe2\xe2!y\xff"]
    r = kxtest.run_pty([DRIVER, "num=N", "file=F|F|!ALL!", "yn=Q"], tmp_path, answers=keys,
                       env={"KORVEX_PLAIN_ANSWERS": "1"}, delay=0.2)
    assert r.status == 0
    out = r.stdout.encode("latin-1")
    for kind, key in zip(["num", "file", "yn"], keys):
        assert b"KXEDIT %s plain ios=0 answer=%s" % (kind.encode(), key) in out, out
    assert (tmp_path / HISTORY).read_bytes() == before


# ---- no terminal ------------------------------------------------------------------------------------------

def test_pipe_is_read_plainly_line_by_line(tmp_path):
    # Plain reads of the caller and the readers take the lines of a pipe in turn, none is lost.
    steps = ["line", "yn=Q1", "num=Q2", "line", "opt=Q3", "file=Q4|Q4|!ALL!", "cmd=KORVEX-COMMAND", "num=Q5"]
    answers = ["first", "y", "5", "between", "B", "x.hed", "MSA", "7"]
    r = kxtest.run([DRIVER] + steps, tmp_path, answers=answers)
    assert r.status == 0
    kinds = [s.split("=")[0] for s in steps]
    assert r.stdout.split("\n") == ["KXEDIT line ios=0 answer=" + a if k == "line" else
                                    "KXEDIT %s plain ios=0 answer=%s" % (k, a) for k, a in zip(kinds, answers)] + [""]
    assert not (tmp_path / HISTORY).exists()


# ---- terminal signals ---------------------------------------------------------------------------------------

def signalled(tmp_path, steps, sig, wait_for):
    """Starts the driver on a terminal, waits for `wait_for` in its output, sends the signal and
    returns the exit status."""
    master, slave = pty.openpty()
    p = subprocess.Popen([str(DRIVER)] + steps, cwd=str(tmp_path), stdin=slave, stdout=slave, stderr=slave,
                         env=kxtest.base_env(), start_new_session=True)
    os.close(slave)
    out = b""
    deadline = time.monotonic() + 20
    try:
        while wait_for not in out:
            assert time.monotonic() < deadline, out
            if select.select([master], [], [], 0.1)[0]:
                out += os.read(master, 4096)
        time.sleep(0.3)
        p.send_signal(sig)
        status = p.wait(timeout=20)
    finally:
        if p.poll() is None:
            p.kill()
        os.close(master)
    return status


@pytest.mark.parametrize("sig, steps, wait_for, status", [
    (signal.SIGINT, ["num=Count"], b"Count : ", 255),
    (signal.SIGTERM, ["file=Name|Name|!ALL!"], b"Name : ", 255),
    (signal.SIGHUP, ["num=Count"], b"Count : ", -signal.SIGHUP),
    # Between answers (no editor object) a hang-up still ends the run.
    (signal.SIGHUP, ["sleep=30"], b"sleeping", -signal.SIGHUP),
])
def test_terminal_signals(tmp_path, sig, steps, wait_for, status):
    assert signalled(tmp_path, steps, sig, wait_for) == status


def test_command_reader_ends_when_the_terminal_goes_away(tmp_path):
    # A read error is not taken for a line that TAB sent back for editing: no endless retry.
    master, slave = pty.openpty()
    p = subprocess.Popen([str(DRIVER), "cmd=KORVEX-COMMAND"], cwd=str(tmp_path), stdin=slave,
                         stdout=slave, stderr=subprocess.PIPE, env=kxtest.base_env(), start_new_session=True)
    os.close(slave)
    out = b""
    deadline = time.monotonic() + 20
    while b"KORVEX-COMMAND : " not in out and time.monotonic() < deadline:
        if select.select([master], [], [], 0.1)[0]:
            out += os.read(master, 4096)
    os.close(master)
    try:
        status = p.wait(timeout=20)
    except subprocess.TimeoutExpired:
        p.kill()
        pytest.fail("the command reader kept reading a terminal that is gone")
    assert status == 0
