"""kxgui finding a dialog's button by its label, on the front end's quit question: "Yes" (the
default button, drawn with its return arrow) and "No"."""
import pytest

import kxgui

pytestmark = pytest.mark.skipif(bool(kxgui.missing_tools()), reason="X tools missing: %s" % kxgui.missing_tools())


def test_quit_question_answered_by_button_labels(tmp_path):
    with kxgui.Xvfb(800, 480) as x:
        home = kxgui.Home(tmp_path / "home", {"FONTSIZE": "14", "WINDOWSIZE": "X=700 Y=400"})
        root = kxgui.TestRoot(tmp_path / "root")
        with kxgui.Gui(x, home, root, tmp_path / "work") as gui:
            win = gui.wait_window(cls="^TAKU$")
            gui.key(win, "Escape")
            question = gui.answer_dialog(cls="^TAKU$", exclude=(win,))
            x.wait_drawn(question)
            assert x.find_label(question, "Maybe") == []
            assert len(x.find_label(question, "No")) == 1
            gui.click_button(question, "No")
            kxgui.poll(lambda: question not in x.search(cls="^TAKU$"), 20, "the question to close")
            assert gui.process.poll() is None, "No keeps the program running"
            gui.key(win, "Escape")
            gui.answer_dialog(cls="^TAKU$", exclude=(win,), button="Yes")
            assert gui.wait_exit() == 0
