"""korvex_gui's interactive-picking page (9) as a user drives it under Xvfb: the page menu to page 9,
the micrograph the modulation page's choice recorded shown in the picking view, two particles
clicked with the mouse through xdotool, each drawn as its box, and the coordinates file written
when the user leaves the page."""
import numpy as np
import pytest

import korvex_pair as kp
import kxgui

pytestmark = pytest.mark.skipif(bool(kxgui.missing_tools()), reason="X tools missing: %s" % kxgui.missing_tools())

PROJECT = ".korvex_project_guitest009"
MENU = (75, 872)
NEXT = (1370, 872)
TITLE_BOX = (15, 30, 315, 55)
VIEW = (810, 90, 1510, 800)         # inside the picking view, off its borders and controls
SIDE = 96


def dark_box(image):
    """The bounding box (x0, y0, x1, y1) of the dark pixels of the picking view, in window pixels."""
    a = np.asarray(image.convert("RGB").crop(VIEW)).astype(int)
    ys, xs = np.nonzero(a.sum(axis=2) < 60)
    if xs.size == 0:
        return None
    return (VIEW[0] + xs.min(), VIEW[1] + ys.min(), VIEW[0] + xs.max(), VIEW[1] + ys.max())


def coloured(image, x, y, r=3):
    """Whether a pixel near (x, y) is neither white nor grey (a pick's box is drawn in colour)."""
    a = np.asarray(image.convert("RGB").crop((x - r, y - r, x + r + 1, y + r + 1))).astype(int)
    return bool(((a.max(axis=2) - a.min(axis=2)) > 80).any())


def pick_line(row, column, location):
    return "%10d %10d %10d\n" % (row, column, location)


def test_two_clicked_picks_are_drawn_and_written_when_the_page_is_left(tmp_path):
    work = tmp_path / "work"
    work.mkdir()
    # a white micrograph inside a black frame: the frame shows where the picture lies
    mic = np.ones((SIDE, SIDE), np.float32)
    mic[0, :] = mic[-1, :] = mic[:, 0] = mic[:, -1] = 0
    kp.write_pair(work / "mics", mic[None], headers={75: 20})
    (work / PROJECT).write_text("0000_SINGLE_PARTICLES_ANALYIS:\nPAGE_00_001_projectName: int\n"
                                "PAGE_00_002_prefixName: m\n0231_PICK_INTERACTIVE_MICROGRAPH: mics\n")
    with kxgui.Xvfb(1920, 1080) as x:
        home = kxgui.Home(tmp_path / "home", {"CWD": str(work)})
        root = kxgui.TestRoot(tmp_path / "root")
        with kxgui.Gui(x, home, root, work) as gui:
            win = gui.wait_window(cls="^TAKU$")
            x.wait_drawn(win)

            def changed(box, action, what):
                gui.after_change(win, box, action, what)

            def to_page(n):
                gui.click(win, *MENU)
                menu = gui.wait_window(name="^KORVEX menu$")
                x.wait_drawn(menu)
                changed(TITLE_BOX, lambda: gui.click(menu, 200, 40 + n * 30 + 12), "page %d" % n)
                x.wait_no_window(name="^KORVEX menu$")

            changed(TITLE_BOX, lambda: gui.click(win, *NEXT), "the import page")
            to_page(9)
            frame = kxgui.poll(lambda: dark_box(gui.screenshot(win)), 20, "the micrograph in the picking view")
            assert (frame[2] - frame[0] + 1, frame[3] - frame[1] + 1) == (SIDE, SIDE), frame
            x0, y0 = frame[0], frame[1]
            for column, row in ((30, 40), (70, 60)):
                gui.click(win, x0 + column, y0 + row)
                # the box of side 24 around the pick: its left edge 12 pixels off the click
                kxgui.poll(lambda: coloured(gui.screenshot(win), x0 + column - 12, y0 + row), 20,
                           "the box of the pick at %d,%d" % (column, row))
            assert not (work / "m_int_picks.plt").exists()
            to_page(8)
            picks = work / "m_int_picks.plt"
            kxgui.poll(picks.exists, 20, "the coordinates file")
            assert picks.read_text() == pick_line(40, 30, 1) + pick_line(60, 70, 1)
            gui.stop()
