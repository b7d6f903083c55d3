"""korvex_gui's guided start as a user goes it: a working directory typed, a project created, the
pages walked with Next, the page menu and Back, About with its links, the Shell terminal and Exit;
the page menu on a low screen; the font size saved with a restart of the same process."""
import os
import re
import pytest

import kxgui

pytestmark = pytest.mark.skipif(bool(kxgui.missing_tools()), reason="X tools missing: %s" % kxgui.missing_tools())

# Places in the main window as first built (1540 x 900).
CWD_FIELD = (200, 132)
NAME_FIELD = (200, 247)
PREFIX_FIELD = (200, 302)
SAVE_AS_NEW = (322, 367)
SETTINGS_TOGGLE = (220, 417)
SAVE_SETTINGS = (117, 587)
MENU = (75, 872)
SHELL = (978, 872)
BACK = (1150, 872)
NEXT = (1370, 872)
EXIT = (1480, 872)
ABOUT = (770, 15)
TITLE_BOX = (15, 30, 315, 55)


def title(gui, win):
    return gui.screenshot(win).crop(TITLE_BOX).tobytes()


def wait_title_change(gui, win, before, what):
    return kxgui.poll(lambda: (lambda t: t if t != before else None)(title(gui, win)), 10, what)


def settle_field(gui, win, at, text):
    gui.click(win, *at)
    gui.key(win, "End", "shift+Home", "BackSpace")
    gui.type(win, text)


def running(argv):
    """Whether a process with exactly this argument vector runs."""
    want = "\0".join(argv).encode() + b"\0"
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                if f.read() == want:
                    return True
        except OSError:
            pass
    return False


def test_a_new_users_way(tmp_path):
    with kxgui.Xvfb(1920, 1080) as x:
        home = kxgui.Home(tmp_path / "home")
        root = kxgui.TestRoot(tmp_path / "root")
        work = tmp_path / "work dir"
        work.mkdir()
        with kxgui.Gui(x, home, root, tmp_path / "start") as gui:
            win = gui.wait_window(cls="^TAKU$")
            x.wait_drawn(win)
            settle_field(gui, win, CWD_FIELD, str(work))
            kxgui.poll(lambda: "CWD: %s/" % work in home.settings(), 10, "the working directory stored")
            settle_field(gui, win, NAME_FIELD, "ribo")
            settle_field(gui, win, PREFIX_FIELD, "r1")
            gui.click(win, *SAVE_AS_NEW)
            projects = lambda: sorted(p for p in os.listdir(work) if p.startswith(".korvex_project_"))
            kxgui.poll(projects, 10, "the project file")
            [name] = projects()
            assert re.fullmatch(r"\.korvex_project_XXXX\w{6}", name)
            assert (work / name).read_text() == ("0000_SINGLE_PARTICLES_ANALYIS:\nPAGE_00_001_projectName: ribo\n"
                                                 "PAGE_00_002_prefixName: r1\n")

            start_title = title(gui, win)
            gui.click(win, *NEXT)
            import_title = wait_title_change(gui, win, start_title, "page 1")
            gui.click(win, *MENU)
            menu = gui.wait_window(name="^KORVEX menu$")
            g = gui.geometry(menu)
            assert (g["width"], g["height"]) == (400, 850)
            x.wait_drawn(menu)
            gui.click(menu, 200, 40 + 3 * 30 + 12)   # the fourth built page: Camera Correction
            x.wait_no_window(name="^KORVEX menu$")
            camera_title = wait_title_change(gui, win, import_title, "page 3")
            gui.click(win, *BACK)
            project_title = wait_title_change(gui, win, camera_title, "page 2")
            assert len({start_title, import_title, camera_title, project_title}) == 4

            gui.click(win, *ABOUT)
            about = gui.wait_window(name="^About TAKU$")
            g = gui.geometry(about)
            assert (g["width"], g["height"]) == (400, 240)
            x.wait_drawn(about)
            gui.click(about, 200, 127)
            kxgui.poll(lambda: len(gui.opened()) == 1, 10, "the first link opened")
            # A link gives the focus back to Next, which brings the main window to the front.
            x.run("xdotool", "windowraise", str(about))
            gui.click(about, 200, 162)
            kxgui.poll(lambda: len(gui.opened()) == 2, 10, "both links opened")
            assert gui.opened() == ["https://www.velorin.org/single-particles/", "https://www.velorin.org/"]
            x.run("xdotool", "windowraise", str(about))
            gui.click(about, 200, 240 - 40 + 12)
            x.wait_no_window(name="^About TAKU$")

            gui.click(win, *SHELL)
            term = gui.wait_window(name="^KORVEX Terminal$")
            g = gui.geometry(term)
            assert (g["width"], g["height"], g["x"], g["y"]) == (820, 520, 1920 - 820 - 30, 1080 - 520 - 100)
            x.wait_drawn(term)
            gui.type(term, "env > env.txt; echo $0 > shell.txt")
            gui.key(term, "Return")
            kxgui.poll(lambda: (work / "shell.txt").exists() and (work / "shell.txt").read_text(), 10, "the command")
            assert (work / "shell.txt").read_text() == "/bin/sh\n"
            env = dict(l.split("=", 1) for l in (work / "env.txt").read_text().splitlines())
            assert env.pop("PWD", None) in (None, str(work))
            env.pop("SHLVL", None)
            env.pop("_", None)
            env.pop("OLDPWD", None)
            assert env == {"KORVEX_ROOT": str(root.path), "LD_LIBRARY_PATH": "", "TERM": "vt100",
                           "DISPLAY": x.display, "PATH": gui.env["PATH"], "KORVEX_BATCH": "FALSE"}
            # Closed while its command runs, the terminal asks; "Yes" ends the command.
            gui.type(term, "sleep 61")
            gui.key(term, "Return")
            kxgui.poll(lambda: running(["sleep", "61"]), 10, "the command")
            x.delete_window(term)
            question = gui.answer_dialog(cls="^TAKU$", exclude=(win, term))
            gui.key(question, "Return")
            x.wait_no_window(name="^KORVEX Terminal$")
            kxgui.poll(lambda: not running(["sleep", "61"]), 10, "the command ended")

            gui.click(win, *EXIT)
            assert gui.wait_exit() == 0
        assert "CWD: %s/" % work in home.settings()
        assert (work / name).read_text().splitlines()[:3] == [
            "0000_SINGLE_PARTICLES_ANALYIS:", "PAGE_00_001_projectName: ribo", "PAGE_00_002_prefixName: r1"]


def test_the_menu_scrolls_on_a_low_screen(tmp_path):
    with kxgui.Xvfb(1024, 768) as x:
        home = kxgui.Home(tmp_path / "home", {"CWD": str(tmp_path)})
        (tmp_path / ".korvex_project_XXXXaaaaaa").write_text(
            "PAGE_00_001_projectName: p\nPAGE_00_002_prefixName: p\n")
        with kxgui.Gui(x, home, kxgui.TestRoot(tmp_path / "root"), tmp_path) as gui:
            win = gui.wait_window(cls="^TAKU$")
            x.wait_drawn(win)
            gui.click(win, 75, 585 - 900 + 872)   # the fitted window is 1000 x 585
            menu = gui.wait_window(name="^KORVEX menu$")
            g = gui.geometry(menu)
            assert (g["width"], g["height"]) == (420, 768)


def test_a_new_font_size_restarts_the_same_process(tmp_path):
    with kxgui.Xvfb(1920, 1080) as x:
        home = kxgui.Home(tmp_path / "home", {"FONTSIZE": "12"})
        with kxgui.Gui(x, home, kxgui.TestRoot(tmp_path / "root"), tmp_path / "work") as gui:
            win = gui.wait_window(cls="^TAKU$")
            x.wait_drawn(win)
            # The start page shows the turning cube: drawn, and drawn differently a moment later.
            cube = lambda: gui.screenshot(win).crop((452, 57, 452 + 1046, 57 + 761))
            first = kxgui.poll(lambda: (lambda c: c if len(c.getcolors(1 << 16) or [0, 0]) > 1 else None)(cube()),
                               10, "the cube drawn")
            kxgui.poll(lambda: cube().tobytes() != first.tobytes(), 10, "the cube turning")
            before = title(gui, win)
            gui.click(win, *SETTINGS_TOGGLE)
            # The spinner's up arrow, four times: 12 to 16 (each at another pixel of the arrow, as
            # a synchronous pointer move to where the pointer already is would wait in vain).
            for dx, dy in ((0, 0), (1, 1), (2, 0), (1, -1)):
                gui.click(win, 412 + dx, 450 + dy)
            gui.click(win, *SAVE_SETTINGS)
            question = gui.answer_dialog(cls="^TAKU$", exclude=(win,))
            g = gui.geometry(question)
            x.wait_drawn(question)
            gui.click(question, g["width"] - 166, g["height"] - 23)   # "Yes", the leftmost button
            kxgui.poll(lambda: "FONTSIZE: 16" in home.settings(), 10, "the font size stored")
            # The same process starts again with the new size: the page's title is drawn larger.
            def restarted():
                found = x.search(cls="^TAKU$")
                if len(found) != 1:
                    return None
                shot = gui.screenshot(found[0]).crop(TITLE_BOX).tobytes()
                return shot if shot != before and len(set(shot)) > 1 else None
            kxgui.poll(restarted, 20, "the restarted window")
            assert gui.process.poll() is None
            with open("/proc/%d/cmdline" % gui.pid, "rb") as f:
                assert f.read().split(b"\0")[1:] == [b""]   # no option
