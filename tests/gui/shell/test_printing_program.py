"""korvex_gui beside a program that never stops printing: the command front end's list program
(misc/opslist, run with its errors ignored when the command pane opens) replaced by a script that prints a line every 50 ms and
never ends. The window stays alive while it prints (the clock goes on), and Exit, answered "Abort",
ends the front end and the program within the runner's kill limits."""
import time

import pytest

import kxgui
from kxtest import alive

pytestmark = pytest.mark.skipif(bool(kxgui.missing_tools()), reason="X tools missing: %s" % kxgui.missing_tools())

CLOCK = (1330, 0, 1530, 30)     # the top bar's clock, in the window's pixels at 1540 x 900
EXIT = (1480, 872)
COMMAND = (874, 872)            # the bottom bar's "Command" toggle
KILL_LIMITS = 2.0 + 3.0         # the runner's SIGTERM and SIGKILL delays


def test_exit_ends_a_program_that_keeps_printing(tmp_path):
    pid_file = tmp_path / "printer.pid"
    root = kxgui.TestRoot(tmp_path / "root")
    root.add_file("misc/opslist.e", "#!/bin/sh\necho $$ > %s\nwhile :; do echo 'a line of the list'; sleep 0.05; done\n"
                  % pid_file, mode=0o755)
    with kxgui.Xvfb(1920, 1080) as x:
        work = tmp_path / "work"
        work.mkdir()
        home = kxgui.Home(tmp_path / "home", {"CWD": str(work)})
        with kxgui.Gui(x, home, root, work, args=["-command"]) as gui:
            win = gui.wait_window(cls="^guiKORVEX$")
            x.wait_drawn(win)
            gui.click(win, *COMMAND)      # the command pane: its list program starts
            printer = int(kxgui.poll(lambda: pid_file.exists() and pid_file.read_text().strip(), 20,
                                     "the printing program to start"))
            # the clock ticks twice while the program prints
            shown = gui.screenshot(win).crop(CLOCK).tobytes()
            for tick in (1, 2):
                shown = kxgui.poll(lambda: (lambda now: now if now != shown else None)(
                    gui.screenshot(win).crop(CLOCK).tobytes()), 5, "clock tick %d while the program prints" % tick)
            assert alive(printer)
            pressed = time.monotonic()
            gui.click(win, *EXIT)
            question = gui.answer_dialog(cls="^guiKORVEX$", exclude=(win,), timeout=KILL_LIMITS)
            asked = time.monotonic()
            gui.click_button(question, "Abort", timeout=KILL_LIMITS)
            answered = time.monotonic()
            assert gui.wait_exit(timeout=KILL_LIMITS) == 0
            kxgui.poll(lambda: not alive(printer), KILL_LIMITS, "the printing program to end")
            ended = time.monotonic()
            print("Exit press to the question: %.2f s; Abort to the end of both: %.2f s; in all %.2f s"
                  % (asked - pressed, ended - answered, ended - pressed))
            assert ended - answered < KILL_LIMITS
