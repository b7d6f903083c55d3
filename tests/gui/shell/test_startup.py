"""korvex_gui started as a user starts it, on virtual screens of several sizes: each mode's X
class, title and fitted size, the saved window size, the quit question answered from the keyboard,
the window manager's close, and the starts that end with status 1 (no installation root, no
project page defaults)."""
import pytest

import kxgui

pytestmark = pytest.mark.skipif(bool(kxgui.missing_tools()), reason="X tools missing: %s" % kxgui.missing_tools())

MODES = [
    ([], "TAKU"),
    (["-camera"], "cameraCorrection"),
    (["-movie"], "TAKU"),
    (["-FSC"], "tamsel"),
    (["-command"], "guiKORVEX"),
    (["-emx"], "guiFX2FX"),
]

# screen -> main window, the last fitting row deciding
FITS = [
    ((1920, 1080), (1540, 900)),
    ((1600, 900), (1368, 800)),
    ((1366, 768), (1260, 740)),
    ((1024, 768), (1000, 585)),
    ((800, 480), (768, 450)),
]


@pytest.fixture(scope="module", params=FITS, ids=["%dx%d" % s for s, _ in FITS])
def screen(request):
    (w, h), fitted = request.param
    with kxgui.Xvfb(w, h) as x:
        yield x, fitted


@pytest.fixture
def parts(tmp_path):
    return kxgui.Home(tmp_path / "home"), kxgui.TestRoot(tmp_path / "root"), tmp_path / "work"


def quit_by_escape(gui, win, xclass):
    gui.key(win, "Escape")
    question = gui.answer_dialog(cls="^%s$" % xclass, exclude=(win,))
    gui.key(question, "Return")   # "Yes", the default button
    return gui.wait_exit()


def test_every_mode_fits_the_screen_and_quits_on_escape(screen, parts):
    x, (fw, fh) = screen
    home, root, work = parts
    # every mode on the smallest and the largest screen, the guided mode on the others
    modes = MODES if (fw, fh) in ((768, 450), (1540, 900)) else MODES[:1]
    for args, xclass in modes:
        with kxgui.Gui(x, home, root, work, args=args) as gui:
            win = gui.wait_window(cls="^%s$" % xclass)
            # the toolkit writes the class as the instance name and, capitalised, as the class
            assert x.wm_class(win) == (xclass, xclass[0].upper() + xclass[1:]), args
            assert not x.title(win), args          # no title away from CentOS
            g = gui.geometry(win)
            assert (g["width"], g["height"]) == (fw, fh), args
            assert quit_by_escape(gui, win, xclass) == 0, args
            x.wait_no_window(cls="^%s$" % xclass)


def test_saved_window_size_and_window_manager_close(tmp_path):
    with kxgui.Xvfb(1920, 1080) as x:
        root = kxgui.TestRoot(tmp_path / "root")
        cases = [
            ({"WINDOWSIZE": "X=1000 Y=700", "FONTSIZE": "16"}, (1000, 700)),
            ({"WINDOWSIZE": "X=1000"}, (1540, 900)),
            ({"WINDOWSIZE": "Y=700 X=1000", "FONTSIZE": "junk"}, (1540, 900)),
        ]
        for n, (settings, size) in enumerate(cases):
            home = kxgui.Home(tmp_path / ("home%d" % n), settings)
            with kxgui.Gui(x, home, root, tmp_path / "work", args=["-c"]) as gui:
                win = gui.wait_window(cls="^guiKORVEX$")
                g = gui.geometry(win)
                assert (g["width"], g["height"]) == size, settings
                if n == 0:
                    gui.click(win, 30, 15)        # the maker line opens the maker's web page
                    kxgui.poll(gui.opened, 10, "the web page opened")
                    assert gui.opened() == ["https://www.velorin.org/"]
                gui.close(win, "delete")          # no program runs: ends at once
                assert gui.wait_exit() == 0
            # reading the settings never changes them
            assert home.settings() == ["%s: %s" % kv for kv in settings.items()]


@pytest.mark.parametrize("case", ["no root", "no project.auto"])
def test_a_start_that_cannot_go_on_ends_with_status_one(tmp_path, case):
    with kxgui.Xvfb(1280, 1024) as x:
        home = kxgui.Home(tmp_path / "home")
        if case == "no root":
            root = kxgui.TestRoot(tmp_path / "root")
            gui = kxgui.Gui(x, home, root, tmp_path / "work", unset=["KORVEX_ROOT"])
        else:
            root = kxgui.TestRoot(tmp_path / "root", leave_out=["zuno/project.auto"])
            gui = kxgui.Gui(x, home, root, tmp_path / "work", args=["-movie"])
        with gui:
            alert = gui.answer_dialog(cls="^TAKU$")
            assert x.search(cls="^TAKU$") == [alert]   # the alert only: no main window was built
            gui.key(alert, "Return")
            assert gui.wait_exit() == 1
