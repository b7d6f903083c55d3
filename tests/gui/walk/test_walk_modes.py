"""korvex_gui's other front ends as a user starts them: "-command", "-emx" and "-fsc", each
window shown with its own class and ended with "&Exit" (status 0); and the quit question of the
guided front end: Escape asks it once (a second Escape while it is open asks nothing more), "No"
leaves the window as usable as before."""
import pytest

import kxgui
import walk

pytestmark = pytest.mark.skipif(bool(kxgui.missing_tools()), reason="X tools missing: %s" % kxgui.missing_tools())


@pytest.fixture(scope="module")
def x():
    with kxgui.Xvfb(1920, 1200) as server:
        yield server


@pytest.mark.parametrize("mode", ["command", "emx", "fsc"])
def test_each_front_end_starts_shows_its_window_and_exits(x, tmp_path, mode):
    with walk.Walk(x, tmp_path, mode, shots="modes-" + mode) as w:
        g = x.geometry(w.win)
        assert (g["width"], g["height"]) == (1540, 900)
        w.shot(mode, "shown")
        w.no_dialog()
        w.exit()
    assert w.fx2fx_starts() == []


def test_escape_asks_once_and_no_keeps_the_window(x, tmp_path):
    with walk.Walk(x, tmp_path, "guided", shots="modes-quit") as w:
        w.key("Escape")
        question = w.dialog()
        assert w.shows_text(question, "Do you really want to quit the program ?")
        w.shot("Start", "the quit question")
        # Escape in the question answers No: it closes, korvex_gui goes on, and a second question
        # is answered with its No button
        w.key("Escape", win=question)
        kxgui.poll(lambda: not w.dialogs(), 10, "the question to close")
        assert w.gui.process.poll() is None
        w.key("Escape")
        question = w.dialog()
        w.gui.click_button(question, "No")
        kxgui.poll(lambda: not w.dialogs(), 10, "the question to close")
        assert w.gui.process.poll() is None
        # the window is as usable as before: a project is made and Next shows the import page
        w.new_project("walk", "wk")
        w.next("the import page", page=1)
        w.exit()
