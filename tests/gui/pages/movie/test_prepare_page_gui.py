"""korvex_gui's micrograph-preparation page as a user drives it under Xvfb: Next up to the page, the
input preset from the camera-corrected micrographs, the values of dovrance.auto, "Run" pressed; the
dovrance stand-in's transcript, the prepared pair and the page keys; then a fresh start of the
program whose Load shows the result again without dovrance."""
import numpy as np
import pytest

import korvex_pair as kp
import kxgui
import standin_run as sr

pytestmark = pytest.mark.skipif(bool(kxgui.missing_tools()), reason="X tools missing: %s" % kxgui.missing_tools())

PROJECT = ".korvex_project_guitest005"
NEXT = (1370, 872)
LOAD = (1259, 872)
RUN = (700, 477)
TITLE = (10, 30, 320, 60)
RIGHT = (770, 60, 1515, 835)
AWAY = (700, 15)


@pytest.fixture(scope="module")
def x():
    with kxgui.Xvfb(1920, 1080) as server:
        yield server


def to_page_5(gui, win):
    def step(box, action, what):
        gui.after_change(win, box, action, what)
    for page in range(1, 6):
        step(TITLE, lambda: gui.click(win, *NEXT), "the title of page %d" % page)
        # a press elsewhere: the next press of Next is no double click
        gui.click(win, *AWAY)


def right_pane_shown(gui, win):
    pane = np.asarray(gui.screenshot(win).crop(RIGHT).convert("L"))
    return pane.std() > 1.0


def test_run_and_load_after_a_restart(x, tmp_path):
    work = tmp_path / "work"
    work.mkdir()
    (work / PROJECT).write_text("0000_SINGLE_PARTICLES_ANALYIS:\nPAGE_00_001_projectName: prep\n"
                                "PAGE_00_002_prefixName: p\n0040_MICROGRAPH_CAMERA_CORRECTED: mics\n")
    mics = np.random.default_rng(1).normal(size=(3, 48, 64)).astype(np.float32)
    kp.write_pair(work / "mics", mics)
    home = kxgui.Home(tmp_path / "home", {"CWD": str(work)})
    root = kxgui.TestRoot(tmp_path / "root")
    with kxgui.Gui(x, home, root, work) as gui:
        win = gui.wait_window(cls="^TAKU$")
        x.wait_drawn(win)
        to_page_5(gui, win)
        gui.click(win, *RUN)
        keys = kxgui.poll(lambda: (lambda k: k if k.get("PAGE_05_024_runButtonName") else None)(
            sr.project_keys(work / PROJECT)), 30, "the page keys of the run")
        kxgui.poll(lambda: right_pane_shown(gui, win), 20, "the two displays")
        gui.stop()
    (run,) = sr.transcript(work, "dovrance")
    answers = [a for _, a in run.answers]
    # the test run on micrograph 1 with the values of dovrance.auto for a 48 x 64 input
    assert answers[0:2] == ["GUI_MODE", "p"]
    assert answers[3:] == ["mics,1,1", "NO", "1", "0", "YES", "0.05", "0.05", "0.25", "10", "YES", "5", "YES", "1",
                           "NO"]
    assert keys["0110_MICROGRAPH_PREPARED"] == "p_prepared"
    assert keys["PAGE_05_001_InputMicrograph"] == "mics"
    assert keys["PAGE_05_019_testRunButton_1_Spinner_1"] == "1"
    got = kp.read_pair(work / "p_prepared").stack()
    np.testing.assert_allclose(got, -mics[:1], rtol=1e-6)

    # a fresh start: Load shows the result again, dovrance is not started
    with kxgui.Gui(x, home, root, work) as gui:
        win = gui.wait_window(cls="^TAKU$")
        x.wait_drawn(win)
        to_page_5(gui, win)
        assert not right_pane_shown(gui, win)
        gui.click(win, *LOAD)
        kxgui.poll(lambda: right_pane_shown(gui, win), 20, "the displays after Load")
        gui.stop()
    assert len(sr.transcript(work, "dovrance")) == 1
