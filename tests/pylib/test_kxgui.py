"""The GUI test frame itself, on plain X programs (xlogo, xmessage) and on the test root: the
server's screen size, windows found by title and class, xprop and xwininfo, a screenshot, keys
into a dialog, WM_DELETE_WINDOW, exit statuses; the home directory, the linked test root with
files and stand-ins added or left out, the recording wrapper in front of the real fx2fx and the
recording xdg-open."""
import os
import shutil
import subprocess

import pytest

import kxgui

pytestmark = pytest.mark.skipif(bool(kxgui.missing_tools(kxgui.TOOLS + ("xlogo", "xmessage"))),
                                reason="X tools missing: %s" % kxgui.missing_tools())


@pytest.fixture(scope="module")
def x():
    with kxgui.Xvfb(800, 480) as server:
        yield server


@pytest.fixture
def parts(tmp_path):
    home = kxgui.Home(tmp_path / "home", {"FONTSIZE": "14", "WINDOWSIZE": "X=700 Y=400"})
    root = kxgui.TestRoot(tmp_path / "root")
    return home, root, tmp_path / "work"


def test_the_screen_has_the_size_asked_for(x):
    g = x.geometry()
    assert (g["width"], g["height"]) == (800, 480)
    assert x.display.startswith(":")


def test_window_found_read_shot_and_answered_by_key(x, parts):
    home, root, work = parts
    gui = kxgui.Gui(x, home, root, work, program="/usr/bin/xmessage",
                    args=["-name", "kxprobe", "-title", "Probe dialog", "-geometry", "300x120+10+20",
                          "-bg", "red", "-buttons", "Yes:3,No:4", "-default", "Yes", "Answer me"])
    with gui:
        win = gui.wait_window(name="^Probe dialog$")
        assert gui.windows(cls="kxprobe") == [win]
        assert x.search(name="Probe", cls="Xmessage") == [win]
        assert x.wm_class(win) == ("kxprobe", "Xmessage")
        assert x.title(win) == "Probe dialog"
        assert x.xprop(win, "WM_PROTOCOLS") == "protocols  WM_DELETE_WINDOW"
        assert x.xprop(win, "_NO_SUCH_PROPERTY") is None
        g = gui.geometry(win)
        assert (g["width"], g["height"], g["map_state"]) == (300, 120, "IsViewable")
        shot = gui.screenshot(win)
        assert shot.size == (300, 120)
        colours = shot.getcolors(300 * 120)
        assert max(colours)[1] == (255, 0, 0)          # mostly the red background
        whole = gui.screenshot()
        assert whole.size == (800, 480) and whole.getpixel((10 + 150, 20 + 110))[0] > 200
        # the dialog answered by its default button
        assert gui.answer_dialog(name="Probe", key="Return") == win
        assert gui.wait_exit() == 3
        x.wait_no_window(name="^Probe dialog$")


def test_close_as_a_window_manager_does_and_exit_status(x, parts):
    home, root, work = parts
    with kxgui.Gui(x, home, root, work, program="/usr/bin/xlogo", args=["-name", "kxlogo"]) as gui:
        win = gui.wait_window(cls="kxlogo")
        x.wait_drawn(win)
        gui.close(win, "delete")
        assert gui.wait_exit() == 0


def test_a_program_that_ends_is_reported_while_waiting(x, parts):
    home, root, work = parts
    gui = kxgui.Gui(x, home, root, work, program="/usr/bin/xmessage", args=["-nosuchoption"],
                    env={"DISPLAY": "no-such-display:9"})
    with pytest.raises(kxgui.GuiError, match="ended"):
        gui.wait_window(name="never", timeout=20)
    with pytest.raises(kxgui.GuiError, match="timed out"):
        kxgui.poll(lambda: False, 0.1, "nothing")


def test_environment_home_and_recording_opener(x, parts, tmp_path):
    home, root, work = parts
    assert home.settings() == ["FONTSIZE: 14", "WINDOWSIZE: X=700 Y=400"]
    script = tmp_path / "probe.sh"
    script.write_text('#!/bin/sh\nenv > env.txt\nxdg-open "http://example.org/a b" /tmp/paper.pdf\n')
    script.chmod(0o755)
    gui = kxgui.Gui(x, home, root, work, program=script, unset=["LANG"])
    assert gui.wait_exit() == 0
    env = dict(l.split("=", 1) for l in (work / "env.txt").read_text().splitlines())
    assert env["HOME"] == str(home.path) and env["FLTK_HOME"] == str(root / "gui")
    assert env["KORVEX_ROOT"] == str(root.path) and env["DISPLAY"] == x.display
    assert "LANG" not in env
    assert gui.opened() == ["http://example.org/a b", "/tmp/paper.pdf"]


def test_test_root_links_adds_and_leaves_out(tmp_path):
    build = kxgui.ROOT
    root = kxgui.TestRoot(tmp_path / "r", leave_out=["fx2fx"])
    for entry in build.iterdir():
        if entry.name == "fx2fx":
            assert not (root / "fx2fx").exists()
        elif entry.is_dir():
            assert (root / entry.name).is_dir() and not (root / entry.name).is_symlink()
            assert sorted(p.name for p in (root / entry.name).iterdir()) == sorted(p.name for p in entry.iterdir())
        else:
            assert (root / entry.name).resolve() == entry.resolve()
    if (build / "gui" / "korvex_gui").exists():
        gui = root / "gui" / "korvex_gui"
        assert not gui.is_symlink() and gui.read_bytes() == (build / "gui" / "korvex_gui").read_bytes()
    # files added and removed, in new and in deeper directories, never in the build root
    root.add_file("zuno/project.auto", "0100_X: 1\n")
    root.add_file("new/dir/file.txt", "x")
    assert (root / "zuno/project.auto").read_text() == "0100_X: 1\n"
    assert (root / "new/dir/file.txt").read_text() == "x"
    if (build / "zuno" / "project.auto").exists():
        assert (build / "zuno" / "project.auto").read_text() != "0100_X: 1\n"
    deep = [d for d in build.glob("*/*") if d.is_dir() and any(d.iterdir())]
    if deep:
        rel = deep[0].relative_to(build)
        victim = sorted(deep[0].iterdir())[0].name
        root.remove(rel / victim)
        assert not (root / rel / victim).exists() and (build / rel / victim).exists()
        assert not (root / rel).is_symlink()


def test_standin_and_recording_wrapper_in_front_of_the_real_fx2fx(tmp_path):
    root = kxgui.TestRoot(tmp_path / "r")
    work = tmp_path / "w"
    work.mkdir()
    prog = root.add_standin("zuno/halvorn.e")
    kxgui.standin_control(work, "halvorn", "QUESTIONS: 1")
    p = subprocess.run([str(prog)], cwd=work, input=b"one\n", capture_output=True,
                       env={"PATH": "/usr/bin:/bin", "KORVEX_ROOT": str(root.path)}, timeout=60)
    assert p.returncode == 0, p.stdout
    (run,) = kxgui.transcript(work, "halvorn")
    assert run.answers == [("QUESTION_1", "one")] and run.end == ("EXIT", 0)

    if not (kxgui.ROOT / "fx2fx" / "fx2fx.e").exists():
        pytest.skip("fx2fx is not installed")
    starts = root.wrap("fx2fx/fx2fx.e")
    assert starts() == []
    env = {"PATH": "/usr/bin:/bin", "KORVEX_ROOT": str(root.path)}
    outs = []
    for _ in range(2):
        p = subprocess.run([str(root / "fx2fx/fx2fx.e")], cwd=work, stdin=subprocess.DEVNULL,
                           capture_output=True, env=env, timeout=60)
        outs.append(p.stdout.decode("latin-1"))
    runs = starts()
    assert len(runs) == 2 and all(cwd == str(work) for _, cwd in runs)
    # the real program ran: its welcome, not the wrapper's
    assert all("FX2FX" in o.upper() for o in outs)


PROBE = r'''
import sys
from Xlib import X, XK, display
d = display.Display()
s = d.screen()
w = s.root.create_window(40, 30, 200, 100, 0, s.root_depth, X.InputOutput, X.CopyFromParent,
                         background_pixel=s.white_pixel,
                         event_mask=X.KeyPressMask | X.ButtonPressMask | X.StructureNotifyMask)
w.set_wm_name("Input probe")
w.set_wm_class("kxinput", "KxInput")
w.map()
d.flush()
out = open(sys.argv[1], "a")
while True:
    e = d.next_event()
    if e.type == X.KeyPress:
        sym = d.keycode_to_keysym(e.detail, 1 if e.state & X.ShiftMask else 0)
        if 0xffe1 <= sym <= 0xffee:
            continue                     # modifier keys
        name = "Escape" if sym == XK.XK_Escape else XK.keysym_to_string(sym) or str(sym)
        out.write("KEY %s %s\n" % (name, e.send_event))
    elif e.type == X.ButtonPress:
        out.write("CLICK %d %d %d %s\n" % (e.detail, e.event_x, e.event_y, e.send_event))
    out.flush()
    if e.type == X.KeyPress and d.keycode_to_keysym(e.detail, 0) == XK.XK_Escape:
        break
'''


def test_keys_text_and_clicks_reach_the_window_as_real_input(x, parts, tmp_path):
    home, root, work = parts
    script = tmp_path / "probe.py"
    script.write_text(PROBE)
    log = tmp_path / "input.log"
    log.touch()
    gui = kxgui.Gui(x, home, root, work, program="/usr/bin/python3", args=[script, log],
                    env={"PYTHONPATH": os.environ.get("PYTHONPATH", "")})
    with gui:
        win = gui.wait_window(cls="KxInput")
        gui.type(win, "aZ1")
        gui.click(win, 12, 34)
        gui.click(win, 150, 80, button=3)
        gui.close(win, "escape")
        assert gui.wait_exit() == 0
    lines = log.read_text().splitlines()
    # XTEST input, not synthetic events that toolkits may ignore
    assert lines and all(l.endswith(" False") for l in lines), lines
    keys = [l.split()[1] for l in lines if l.startswith("KEY")]
    assert keys == ["a", "Z", "1", "Escape"]
    clicks = [tuple(map(int, l.split()[1:4])) for l in lines if l.startswith("CLICK")]
    assert clicks == [(1, 12, 34), (3, 150, 80)]
