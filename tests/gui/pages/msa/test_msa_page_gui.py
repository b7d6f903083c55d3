"""korvex_gui's MSA refinement page (18) as a user drives it under Xvfb: the page menu to page 18,
the particles preset from the original particles, "Use hermitian images" switched off so that the
red circle of the MSA mask is drawn over the particle, then the circle dragged wider with the mouse
through xdotool (a press held past the click time, a move, the release)."""
import numpy as np
import pytest

import korvex_pair as kp
import kxgui

pytestmark = pytest.mark.skipif(bool(kxgui.missing_tools()), reason="X tools missing: %s" % kxgui.missing_tools())

PROJECT = ".korvex_project_guitest018"
MENU = (75, 872)
NEXT = (1370, 872)
TITLE_BOX = (15, 30, 315, 55)
GALLERY = (955, 80, 1520, 640)      # the input tab's client area
HERMITIAN = (674, 170)              # the "Use hermitian images" check box


def red_box(image):
    """The bounding box (x0, y0, x1, y1) of the red pixels of the gallery, in window pixels; None
    without any."""
    a = np.asarray(image.convert("RGB").crop(GALLERY)).astype(int)
    red = (a[:, :, 0] > 200) & (a[:, :, 1] < 80) & (a[:, :, 2] < 80)
    ys, xs = np.nonzero(red)
    if xs.size == 0:
        return None
    return (GALLERY[0] + xs.min(), GALLERY[1] + ys.min(), GALLERY[0] + xs.max(), GALLERY[1] + ys.max())


def test_the_mask_circle_is_drawn_over_the_particle_and_dragged_wider(tmp_path):
    work = tmp_path / "work"
    work.mkdir()
    yy, xx = np.mgrid[0:64, 0:64]
    particle = np.exp(-((xx - 32) ** 2 + (yy - 32) ** 2) / 200.0).astype(np.float32)
    kp.write_pair(work / "parts", particle[None], headers={75: 40})
    (work / PROJECT).write_text("0000_SINGLE_PARTICLES_ANALYIS:\nPAGE_00_001_projectName: msa\n"
                                "PAGE_00_002_prefixName: m\n0295_PARTICLES_ORIGINAL: parts\n")
    with kxgui.Xvfb(1920, 1080) as x:
        home = kxgui.Home(tmp_path / "home", {"CWD": str(work)})
        root = kxgui.TestRoot(tmp_path / "root")
        with kxgui.Gui(x, home, root, work) as gui:
            win = gui.wait_window(cls="^TAKU$")
            x.wait_drawn(win)

            def changed(box, action, what):
                gui.after_change(win, box, action, what)

            changed(TITLE_BOX, lambda: gui.click(win, *NEXT), "the import page")
            gui.click(win, *MENU)
            menu = gui.wait_window(name="^KORVEX menu$")
            x.wait_drawn(menu)
            changed(TITLE_BOX, lambda: gui.click(menu, 200, 40 + 18 * 30 + 12), "page 18")
            x.wait_no_window(name="^KORVEX menu$")
            # hermitian images (the reset's default) draw no mask; switched off, the circle comes
            assert red_box(gui.screenshot(win)) is None
            gui.click(win, *HERMITIAN)
            first = kxgui.poll(lambda: red_box(gui.screenshot(win)), 20, "the red circle over the particle")
            cx, cy = (first[0] + first[2]) // 2, (first[1] + first[3]) // 2
            width = first[2] - first[0]

            # a press near the centre held past the click time makes the circle follow the pointer
            x.run("xdotool", "mousemove", "--sync", "--window", str(win), str(cx + 3), str(cy))
            x.run("xdotool", "mousedown", "1")
            kxgui.poll(lambda: (lambda b: b is not None and b[2] - b[0] < width)(red_box(gui.screenshot(win))), 20,
                       "the circle drawn to the press")
            x.run("xdotool", "mousemove", "--sync", "--window", str(win), str(cx + 25), str(cy))
            wider = kxgui.poll(lambda: (lambda b: b if b is not None and b[2] - b[0] > 30 else None)(
                red_box(gui.screenshot(win))), 20, "the circle dragged wider")
            x.run("xdotool", "mouseup", "1")
            # the radius is the pointer's distance from the tile's centre, plus one, in screen pixels
            assert abs((wider[2] - wider[0]) / 2 - 26) <= 4, (first, wider)
            gui.stop()
