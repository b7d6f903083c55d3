"""korvex_gui's import page as a user drives it under Xvfb: the project of the working directory,
Next to the import page, a format chosen from the menu, the input typed into the editor and
"Import Micrograph(s)" pressed; the real fx2fx converts and the project file gets the keys."""
import sys
from pathlib import Path

import numpy as np
import pytest
from PIL import Image

import korvex_pair as kp
import kxgui

sys.path.insert(0, str(Path(__file__).parent))
from import_driver import LIST, OUTPUT  # noqa: E402

pytestmark = pytest.mark.skipif(bool(kxgui.missing_tools()), reason="X tools missing: %s" % kxgui.missing_tools())

PROJECT = ".korvex_project_guitest001"
NEXT = (1370, 872)
FORMAT_MENU = (335, 82)
EDITOR = (220, 290)
IMPORT = (595, 467)


def project_value(work, key):
    for line in (work / PROJECT).read_text().splitlines():
        k, _, v = line.partition(":")
        if k == key:
            return v.strip()
    return None


@pytest.fixture(scope="module")
def x():
    with kxgui.Xvfb(1920, 1080) as server:
        yield server


def test_jpeg_import_by_mouse_and_keyboard(x, tmp_path):
    work = tmp_path / "work"
    work.mkdir()
    (work / PROJECT).write_text("0000_SINGLE_PARTICLES_ANALYIS:\nPAGE_00_001_projectName: imp\n"
                                "PAGE_00_002_prefixName: p\n")
    a = np.random.default_rng(3).integers(0, 255, (24, 32)).astype(np.uint8)
    Image.fromarray(a).save(work / "m1.jpg", quality=95)
    home = kxgui.Home(tmp_path / "home", {"CWD": str(work)})
    root = kxgui.TestRoot(tmp_path / "root")
    starts = root.wrap("fx2fx/fx2fx.e")
    with kxgui.Gui(x, home, root, work) as gui:
        win = gui.wait_window(cls="^TAKU$")
        x.wait_drawn(win)

        def step(box, action, what):
            """Runs the action and waits until the part `box` of the window has changed."""
            before = gui.screenshot(win).crop(box).tobytes()
            action()
            kxgui.poll(lambda: gui.screenshot(win).crop(box).tobytes() != before, 20, what)

        step((10, 30, 320, 60), lambda: gui.click(win, *NEXT), "the import page's title")
        step((240, 100, 430, 400), lambda: gui.click(win, *FORMAT_MENU), "the format menu")
        # JPEG is the eighth entry of the menu
        step((250, 70, 420, 95), lambda: gui.key(win, *(["Down"] * 8 + ["Return"])), "the chosen format")
        gui.click(win, *EDITOR)
        step((440, 455, 750, 480), lambda: gui.type(win, "m1.jpg"), "the run button made active")
        gui.click(win, *IMPORT)
        kxgui.poll(lambda: project_value(work, "PAGE_01_037_runButtonName") == "importMicrograph", 30,
                   "the import's page keys")
        assert project_value(work, "0020_MICROGRAPH_IMPORT") == OUTPUT
        assert project_value(work, "0010_MICROGRAPH_FILE_OF_FILENAMES") == LIST
        assert project_value(work, "PAGE_01_002_fileFormat") == "JPEG"
        assert (work / LIST).read_text() == "m1.jpg"
        assert len(starts()) == 1
        got = kp.read_pair(str(work / OUTPUT)).stack()[0]
        np.testing.assert_array_equal(got, np.asarray(Image.open(work / "m1.jpg")).astype(got.dtype))
        gui.stop()
