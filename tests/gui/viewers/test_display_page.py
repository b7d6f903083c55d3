"""The Display page of korvex_gui under Xvfb: "&Display" pressed, a pair typed into the input
field, a line dragged with xdotool over the shown image; pardok's transcript holds the pair with its
location and the line's ends as row,column (counted from 1), its profile matches numpy's samples
of the image along that line, and the profile file is gone afterwards. A pair whose data file is cut
short is named with one alert, raised over the gallery already drawn, and shows the image it holds
once the alert is closed, each time it is named."""
import numpy as np
import pytest

import korvex_pair as kp
import kxgui
from viewer_oracles import grey_oracle

pytestmark = pytest.mark.skipif(bool(kxgui.missing_tools()), reason="X tools missing: %s" % kxgui.missing_tools())

DISPLAY_TOGGLE = (562, 872)      # the middle of "&Display" in the bottom bar
GALLERY = (590, 60, 925, 775)    # the image area


def line_samples(image, start, end):
    (r1, c1), (r2, c2) = start, end
    steps = max(abs(r2 - r1), abs(c2 - c1))
    if steps == 0:
        return image[[r1 - 1], [c1 - 1]]
    i = np.arange(steps + 1)
    rows = r1 + np.floor((2 * i * (r2 - r1) + steps) / (2 * steps)).astype(int)
    cols = c1 + np.floor((2 * i * (c2 - c1) + steps) / (2 * steps)).astype(int)
    return image[rows - 1, cols - 1]


def picture_origin(x, win, want):
    """Where the picture's first 15 lines stand on the screen at its own size (the lowest lines may
    carry the tile's number), or None."""
    gx, gy, gw, gh = GALLERY
    shot = np.asarray(x.screenshot(win).convert("RGB"))[gy:gy + gh - 22, gx:gx + gw, 0].astype(int)
    h, w = shot.shape
    hit = np.ones((h - 15, w - 60), bool)
    for r in range(0, 15, 7):
        for c in range(0, 60, 11):
            hit &= shot[r:r + h - 15, c:c + w - 60] == want[r, c]
    for y, x0 in np.argwhere(hit):
        if (shot[y:y + 15, x0:x0 + 60] == want[:15]).all():
            return gx + x0, gy + y
    return None


def test_profile_of_a_line_drawn_with_the_mouse(tmp_path):
    work = tmp_path / "work"
    work.mkdir()
    # 40 lines of 60 pixels; the only black pixel of the picture is its top-left one
    rows, cols = np.mgrid[0:40, 0:60]
    image = (1 + rows * 3 + cols * 2).astype(np.float32)
    image[0, 0] = 0
    image[20:, 30:] += 40 * np.sin(rows[20:, 30:] / 3.0).astype(np.float32)
    kp.write_pair(work / "img", image)

    with kxgui.Xvfb(1600, 1000) as x:
        home = kxgui.Home(tmp_path / "home", {"FONTSIZE": "14", "WINDOWSIZE": "X=1540 Y=900", "CWD": str(work)})
        root = kxgui.TestRoot(tmp_path / "root")
        real = (root / "stand" / "pardok.e").resolve()
        # pardok as installed, and a copy of its profile kept beside it for the numpy check
        root.add_file("stand/pardok.e",
                      "#!/bin/sh\n'%s' \"$@\"\ns=$?\nfor f in .myProfile_*.plt; do [ -f \"$f\" ] && cat \"$f\" > kept.plt; done\n"
                      "exit $s\n" % real, mode=0o755)
        with kxgui.Gui(x, home, root, work, args=["-command"]) as gui:
            win = gui.wait_window(cls="^guiKORVEX$")
            x.wait_drawn(win)
            gui.click(win, *DISPLAY_TOGGLE)
            want = grey_oracle(image[None])

            # the input field has the focus once the page shows
            gui.type(win, "img")
            ox, oy = kxgui.poll(lambda: picture_origin(x, win, want), 30, "the picture in the gallery")

            # drag from column 5 row 3 to column 52 row 36 (offsets from 0)
            def move(c, r):
                x.run("xdotool", "mousemove", "--sync", "--window", str(win), str(ox + c), str(oy + r))
            move(5, 3)
            x.run("xdotool", "mousedown", "1")
            for c, r in ((20, 15), (40, 28), (52, 36)):
                move(c, r)
            x.run("xdotool", "mouseup", "1")

            runs = kxgui.poll(lambda: [r for r in kxgui.transcript(work, "pardok") if r.end], 30, "pardok's run")
            (run,) = runs
            assert run.answers[0] == ("INPUT_FILE", "img,1")
            plt = run.answer("PROFILE_FILE")
            assert plt.startswith("./.myProfile_") and plt.endswith(".plt")
            assert run.answer("START_POINT") == "4,6" and run.answer("END_POINT") == "37,53"
            assert run.end == ("EXIT", 0)
            kxgui.poll(lambda: not (work / plt).exists(), 20, "the profile file removed")
            assert not list(work.glob(".myProfile_*"))

            lines = (work / "kept.plt").read_text().splitlines()
            values = np.array([float(l.split()[0]) for l in lines[3:]])
            np.testing.assert_allclose(values, line_samples(image, (4, 6), (37, 53)), rtol=1e-5)
            assert len(values) == 48
            gui.stop()


def test_a_cut_pair_is_named_over_the_image_it_holds(tmp_path):
    work = tmp_path / "work"
    work.mkdir()
    rows, cols = np.mgrid[0:40, 0:60]
    images = np.stack([(1 + rows * 3 + cols * 2 + 50 * k).astype(np.float32) for k in range(3)])
    kp.write_pair(work / "cut", images)
    data = work / "cut.img"
    data.write_bytes(data.read_bytes()[:40 * 60 * 4 * 3 // 2])   # one image and a half of three
    want = grey_oracle(images[:1])

    with kxgui.Xvfb(1600, 1000) as x:
        home = kxgui.Home(tmp_path / "home", {"FONTSIZE": "14", "WINDOWSIZE": "X=1540 Y=900", "CWD": str(work)})
        with kxgui.Gui(x, home, kxgui.TestRoot(tmp_path / "root"), work, args=["-command"]) as gui:
            win = gui.wait_window(cls="^guiKORVEX$")
            x.wait_drawn(win)
            gui.click(win, *DISPLAY_TOGGLE)
            for naming in range(2):
                gui.type(win, "cut")
                alert = gui.answer_dialog(cls="^guiKORVEX$", exclude=(win,))
                # the gallery is built and drawn before the alert is raised over it
                kxgui.poll(lambda: picture_origin(x, win, want), 10, "the picture under the alert (%d)" % naming)
                gui.key(alert, "Return")
                kxgui.poll(lambda: alert not in x.search(cls="^guiKORVEX$"), 10, "the alert closed")
                assert [w for w in x.search(cls="^guiKORVEX$") if w != win] == []
                # the pane still shows the image the file holds once the alert is gone
                kxgui.poll(lambda: picture_origin(x, win, want), 10, "the picture after the alert (%d)" % naming)
                gui.key(win, "BackSpace", "BackSpace", "BackSpace")
            assert data.stat().st_size == 40 * 60 * 4 * 3 // 2
            gui.stop()
