"""korvex_gui's import page as a user drives it under Xvfb: the project of the working directory,
Next to the import page, a format chosen from the menu, the input typed into the editor and
"Import Micrograph(s)" pressed; the real fx2fx converts and the project file gets the keys; and a
re-import stopped by Abort after the question whether to replace the pair."""
import os
import sys
import time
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
            gui.after_change(win, box, action, what)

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


def test_abort_after_the_replace_question_keeps_the_old_pair(x, tmp_path):
    """A re-import answered "Yes" at "... exists already ... Replace it?" (the question takes the
    focus from the run button), then Abort clicked while fx2fx has not yet written anything: the
    program is stopped at once and the old pair stays byte for byte; a second click while the
    program winds down is no new import once the run has ended."""
    work = tmp_path / "work"
    work.mkdir()
    (work / PROJECT).write_text("0000_SINGLE_PARTICLES_ANALYIS:\nPAGE_00_001_projectName: imp\n"
                                "PAGE_00_002_prefixName: p\n")
    a = np.random.default_rng(4).integers(0, 255, (24, 32)).astype(np.uint8)
    Image.fromarray(a).save(work / "m1.jpg", quality=95)
    kp.write_pair(work / OUTPUT, np.arange(48, dtype=np.float32).reshape(1, 6, 8))
    old = {ext: (work / (OUTPUT + ext)).read_bytes() for ext in (".hed", ".img")}
    home = kxgui.Home(tmp_path / "home", {"CWD": str(work)})
    root = kxgui.TestRoot(tmp_path / "root")
    # fx2fx that waits before it starts for real, long enough to be aborted; told to stop, it notes
    # the signal and ends only once the test lets it
    real = (root / "fx2fx/fx2fx.e").resolve()
    started, go, stopped, release = (tmp_path / n for n in ("fx2fx.started", "fx2fx.go", "fx2fx.stopped", "fx2fx.release"))
    root.add_file("fx2fx/fx2fx.e", "#!/bin/sh\n"
                  "trap 'touch %s; while [ ! -e %s ]; do sleep 0.05; done; exit 143' TERM\n"
                  "echo $$ >> %s\nwhile [ ! -e %s ]; do sleep 0.05; done\nexec %s \"$@\"\n"
                  % (stopped, release, started, go, real), mode=0o755)
    with kxgui.Gui(x, home, root, work) as gui:
        win = gui.wait_window(cls="^TAKU$")
        x.wait_drawn(win)

        def step(box, action, what):
            gui.after_change(win, box, action, what)

        button = (440, 455, 750, 480)
        step((10, 30, 320, 60), lambda: gui.click(win, *NEXT), "the import page's title")
        step((240, 100, 430, 400), lambda: gui.click(win, *FORMAT_MENU), "the format menu")
        step((250, 70, 420, 95), lambda: gui.key(win, *(["Down"] * 8 + ["Return"])), "the chosen format")
        gui.click(win, *EDITOR)
        step(button, lambda: gui.type(win, "m1.jpg"), "the run button made active")
        idle = gui.screenshot(win).crop(button).tobytes()
        gui.click(win, *IMPORT)
        gui.answer_dialog(cls="^TAKU$", exclude=(win,), button="Yes")
        pid = int(kxgui.poll(lambda: started.exists() and started.read_text().split()[0], 20, "fx2fx to start"))
        kxgui.poll(lambda: gui.screenshot(win).crop(button).tobytes() != idle, 20, "the run button reading Abort")
        pressed = time.monotonic()
        gui.click(win, *IMPORT)
        try:
            kxgui.poll(stopped.exists, 5, "fx2fx to be stopped after Abort")
            print("Abort click to fx2fx's stop signal: %.2f s" % (time.monotonic() - pressed))
            gui.click(win, *IMPORT)
        finally:
            release.touch()
            go.touch()   # a program that was not stopped goes on, and the test ends
        kxgui.poll(lambda: not os.path.exists("/proc/%d" % pid), 20, "fx2fx to end")
        # Every click before this one has been handled once the editor shows it: no new import
        # started, no question asked again, the run button's label back.
        gui.click(win, *EDITOR)
        step((15, 100, 430, 450), lambda: gui.type(win, "x"), "the editor to take a key")
        kxgui.poll(lambda: gui.screenshot(win).crop(button).tobytes() == idle, 20, "the run button's own label")
        assert gui.windows(cls="^TAKU$") == [win]
        assert started.read_text().split() == [str(pid)]
        for ext, data in old.items():
            assert (work / (OUTPUT + ext)).read_bytes() == data, ext
        assert project_value(work, "PAGE_01_037_runButtonName") is None
        gui.stop()
