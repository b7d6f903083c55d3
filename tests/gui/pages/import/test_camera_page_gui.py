"""korvex_gui in the camera-correction mode ("-cn") as a user drives it under Xvfb: the project of the
working directory, Next to the camera page, the micrographs typed into their field, "Measure" chosen,
"Calculate Statistics" pressed; halvorn's statistics give the sigma histogram; "Use all
micrographs" and "Measure" (the small-stack question answered "Continue anyway") give the camera
statistics images named in the project file."""
import sys
from pathlib import Path

import numpy as np
import pytest

import korvex_pair as kp
import kxgui

sys.path.insert(0, str(Path(__file__).parent))
from import_driver import PROJECT, project_value  # noqa: E402

pytestmark = pytest.mark.skipif(bool(kxgui.missing_tools()), reason="X tools missing: %s" % kxgui.missing_tools())

INPUT_FIELD = (220, 112)   # the micrograph field of the left pane
MEASURE = (470, 107)       # the "Measure" radio button of the middle pane
RUN = (595, 412)           # the run button in the modes that measure
STATISTICS = (520, 247)    # "Calculate Statistics" (its label drawn smaller to fit the button)


@pytest.fixture(scope="module")
def x():
    with kxgui.Xvfb(1920, 1080) as server:
        yield server


def test_statistics_and_measure_by_mouse_and_keyboard(x, tmp_path):
    work = tmp_path / "work"
    work.mkdir()
    (work / PROJECT).write_text("0000_SINGLE_PARTICLES_ANALYIS:\nPAGE_00_001_projectName: cam\n"
                                "PAGE_00_002_prefixName: p\n")
    rng = np.random.default_rng(5)
    mics = np.stack([rng.normal(10, s, (24, 32)) for s in np.linspace(1, 4, 12)]).astype(np.float32)
    kp.write_pair(str(work / "mics"), mics)
    home = kxgui.Home(tmp_path / "home", {"CWD": str(work)})
    root = kxgui.TestRoot(tmp_path / "root")
    starts = root.wrap("zuno/halvorn.e")
    with kxgui.Gui(x, home, root, work, args=["-cn"]) as gui:
        win = gui.wait_window(cls="^cameraCorrection$")
        x.wait_drawn(win)

        def step(box, action, what):
            gui.after_change(win, box, action, what)

        # The start page, the import page, then the camera page.
        for _ in range(2):
            step((10, 30, 320, 60), lambda: gui.click_button(win, "Next"), "the next page's title")
        gui.click(win, *MEASURE)
        gui.click(win, *INPUT_FIELD)
        gui.type(win, "mics")
        gui.click(win, *STATISTICS)
        kxgui.poll(lambda: project_value(work, "PAGE_03_015_runButtonName") == "MicrographStatisticsOnly", 30,
                   "the statistics run's page keys")
        assert project_value(work, "PAGE_03_006_inputMicrograph") == "mics"
        assert project_value(work, "0061_MICROGRAPH_SIGMA_HISTOGRAM")
        gui.click_button(win, "Use all micrographs")
        gui.click(win, *RUN)
        gui.answer_dialog(button="Continue anyway", exclude=(win,))
        kxgui.poll(lambda: project_value(work, "PAGE_03_015_runButtonName") == "CAMERA_CORRECTION_MODE_MEASURE_ONLY",
                   30, "the measure run's page keys")
        average = project_value(work, "0050_MICROGRAPH_CAMERA_AVDENS")
        np.testing.assert_allclose(kp.read_pair(str(work / average)).stack()[0], mics.mean(axis=0), rtol=1e-5)
        assert len(starts()) == 2
        gui.stop()
