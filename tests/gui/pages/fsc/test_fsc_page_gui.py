"""korvex_gui -fsc as a user drives it under Xvfb: Next to the FSC page, the file of two 64^3 halves
typed in, the point group chosen from its menu, the voxel size typed, Run pressed; the real volcmp
runs. Its stored answers, the PLT file against a numpy FSC, the curves on screen, and Save of the
plot read back with PIL against the screen. And Import: an MRC volume converted by the real fx2fx
in the conversion window, its result put into the page's field."""
import shlex
import sys
from pathlib import Path

import mrcfile
import numpy as np
import pytest
from PIL import Image

import korvex_pair as kp
import kxgui
import kxtest

sys.path.insert(0, str(Path(__file__).resolve().parents[3] / "standins" / "ostrevan"))
from fsc_oracle import blob_volume, numpy_fsc, plt_sections  # noqa: E402

pytestmark = pytest.mark.skipif(bool(kxgui.missing_tools()), reason="X tools missing: %s" % kxgui.missing_tools())

N = 64
VOXEL = 1.2
# Places in the 1540 x 900 main window at the default font size.
NEXT = (873, 871)
INPUT = (220, 111)
POINT_GROUP = (729, 256)
VOXEL_FIELD = (728, 361)
RUN = (616, 446)
PLOT_INSIDE = (1100, 400)
SAVE = (1443, 625)
PLOT_CORNER = (850, 180)   # the FSC plot's top left corner
RIGHT_PANE = (805, 90, 1515, 835)
IMPORT = (331, 84)
# Places in the conversion window.
CONVERT_INPUT = (236, 151)
CONVERT_OUTPUT = (236, 227)
CONVERT_RUN = (385, 846)
CONVERT_CLOSE = (385, 877)


@pytest.fixture(scope="module")
def x():
    with kxgui.Xvfb(1920, 1080) as server:
        yield server


def stored_answers(path):
    pairs = (line.split(":", 1) for line in path.read_text().splitlines() if ":" in line)
    return {k.strip(): v.strip() for k, v in pairs}


def red_pixels(image):
    a = np.asarray(image.convert("RGB")).astype(int)
    return int(((a[..., 0] > 200) & (a[..., 1] < 60) & (a[..., 2] < 60)).sum())


def test_sequential_halves_through_volcmp(x, tmp_path):
    work = tmp_path / "work"
    work.mkdir()
    rng = np.random.default_rng(5)
    halves = [blob_volume(N, rng, 0.3), blob_volume(N, rng, 0.3)]
    kp.write_pair(work / "halves", list(np.concatenate(halves)), headers={"PIXSIZE": VOXEL, "IZLP": N})
    before_input = (work / "halves.img").read_bytes()
    home = kxgui.Home(tmp_path / "home", {"CWD": str(work)})
    root = kxgui.TestRoot(tmp_path / "root")
    with kxgui.Gui(x, home, root, work, args=["-fsc"]) as gui:
        win = gui.wait_window(cls="^(tamsel|Tamsel)$")
        x.wait_drawn(win)

        def step(box, action, what, timeout=20):
            """Runs the action and waits until the part `box` of the window has changed."""
            before = gui.screenshot(win).crop(box).tobytes()
            action()
            kxgui.poll(lambda: gui.screenshot(win).crop(box).tobytes() != before, timeout, what)

        step((10, 30, 320, 60), lambda: gui.click(win, *NEXT), "the FSC page's title")
        gui.click(win, *INPUT)
        step(RIGHT_PANE, lambda: (gui.type(win, "halves"), gui.key(win, "Tab")), "the sub-volumes' gallery")
        # "No symmetry" is the menu's first entry
        step((670, 245, 790, 270), lambda: gui.click(win, *POINT_GROUP), "the point-group menu")
        step((670, 245, 790, 270), lambda: gui.key(win, "Down", "Return"), "the chosen point group")
        gui.click(win, *VOXEL_FIELD)
        gui.key(win, "ctrl+a")
        gui.type(win, str(VOXEL))
        gui.key(win, "Tab")
        shown_before = red_pixels(gui.screenshot(win).crop(RIGHT_PANE))
        gui.click(win, *RUN)
        kxgui.poll(lambda: red_pixels(gui.screenshot(win).crop(RIGHT_PANE)) > shown_before + 200, 60,
                   "the FSC curve on screen")

        answers = stored_answers(work / "_volcmp.dff")
        assert {k: answers[k] for k in ("MODE", "REF_OPT", "INPUT_FILE_SEQUENTIAL_3D", "PLT_OUT_FSC", "USE_CSV",
                                        "POINTGROUP_SYMMETRY", "FILL_DEGREE", "ANGSTROM_PER_VOXEL")} == {
            "MODE": "FSC", "REF_OPT": "SEQUENTIAL_COMPARISON", "INPUT_FILE_SEQUENTIAL_3D": "halves",
            "PLT_OUT_FSC": "halves_fsc.plt", "USE_CSV": "YES", "POINTGROUP_SYMMETRY": "C1",
            "FILL_DEGREE": "0.66", "ANGSTROM_PER_VOXEL": "1.2"}
        assert (work / "halves_fsc.csv").exists()
        assert (work / "halves.img").read_bytes() == before_input

        sections = plt_sections(work / "halves_fsc.plt")
        assert [s[0].split(" (")[0] for s in sections] == ["FSC - 1/2 Bit", "FSC - 3 Sigma"]
        fsc, _ = numpy_fsc(halves[0], halves[1])
        for title, _, points, _ in sections:
            got = np.array(points)
            assert len(got) == N // 2, title
            np.testing.assert_allclose(got[:, 0], fsc, atol=1e-5, err_msg=title)
            np.testing.assert_allclose(got[:, 1], np.arange(N // 2) / (N * VOXEL), atol=1e-6, err_msg=title)

        # Save: the button shows while the pointer is over the plot; the chooser proposes fsc.jpg.
        screen = np.asarray(gui.screenshot(win).convert("RGB")).astype(float)
        gui.click(win, *PLOT_INSIDE)
        gui.click(win, *SAVE)
        chooser = gui.wait_window(name="KORVEX File Chooser")
        gui.key(chooser, "Return")
        kxgui.poll(lambda: (work / "fsc.jpg").exists() and (work / "fsc.jpg").stat().st_size > 0, 20, "fsc.jpg")
        kxgui.poll(lambda: Image.open(work / "fsc.jpg").size[0] > 0, 20, "a whole JPEG")
        saved = Image.open(work / "fsc.jpg")
        assert saved.mode == "RGB"
        w, h = saved.size
        assert (w, h) == (620, 460)
        cx, cy = PLOT_CORNER
        assert np.abs(screen[cy:cy + h, cx:cx + w] - np.asarray(saved).astype(float)).mean() < 3.0
        gui.stop()


def test_import_of_an_mrc_volume_fills_the_field(x, tmp_path):
    work = tmp_path / "work"
    work.mkdir()
    n = 16
    vol = np.random.default_rng(2).normal(size=(n, n, n)).astype(np.float32)
    with mrcfile.new(str(work / "vol.mrc")) as m:
        m.set_data(vol)
    mrc_bytes = (work / "vol.mrc").read_bytes()
    home = kxgui.Home(tmp_path / "home", {"CWD": str(work)})
    root = kxgui.TestRoot(tmp_path / "root")
    # fx2fx behind a wrapper that logs each start and holds it while the file `hold` exists.
    hold, starts = tmp_path / "hold", tmp_path / "fx2fx.starts"
    starts.touch()
    real = (root / "fx2fx" / "fx2fx.e").resolve()
    root.add_file("fx2fx/fx2fx.e", "#!/bin/sh\necho start >> %s\nwhile [ -e %s ]; do sleep 0.02; done\nexec %s \"$@\"\n"
                  % (shlex.quote(str(starts)), shlex.quote(str(hold)), shlex.quote(str(real))), mode=0o755)

    def fx2fx_starts():
        return starts.read_text().splitlines()

    with kxgui.Gui(x, home, root, work, args=["-fsc"]) as gui:
        win = gui.wait_window(cls="^(tamsel|Tamsel)$")
        x.wait_drawn(win)
        before = gui.screenshot(win).crop((10, 30, 320, 60)).tobytes()
        gui.click(win, *NEXT)
        kxgui.poll(lambda: gui.screenshot(win).crop((10, 30, 320, 60)).tobytes() != before, 20, "the FSC page")
        gui.click(win, *IMPORT)
        gui.wait_window(name="^F-S-C import via FX2FX$")

        def conversion():
            """The conversion window as it is now (its command page may show it anew)."""
            found = x.search(name="^F-S-C import via FX2FX$")
            assert found, "the conversion window is gone (korvex_gui status %s)" % gui.process.poll()
            return found[-1]

        x.wait_drawn(conversion())

        def shows_text(place):
            """Whether the field at `place` of the conversion window shows text."""
            px, py = place
            field = np.asarray(gui.screenshot(conversion()).convert("L").crop((px - 212, py - 7, px + 200, py + 7)))
            return int((field < 80).sum()) >= 5

        # The rows come with the first question pass, after the window is drawn: a user types once
        # the input field shows (white) and the window is at rest.
        def input_row_shown():
            px, py = CONVERT_INPUT
            shot = gui.screenshot(conversion()).convert("L")
            return shot.getpixel((px, py)) >= 250 and kxgui.at_rest(gui, conversion(), (px - 212, py - 7, px + 200, py + 80))
        kxgui.poll(input_row_shown, 30, "the input row of the first question pass")

        pane = gui.screenshot(win).crop(RIGHT_PANE).tobytes()
        # Leaving a field stores its answer and starts a question pass of fx2fx. The pass of the
        # input field is held until the output field has been typed: the rows take typing while a
        # pass runs, and what was typed stays when the pass rebuilds them.
        gui.click(conversion(), *CONVERT_INPUT)
        gui.type(conversion(), "vol.mrc")
        hold.touch()
        started = len(fx2fx_starts())
        gui.key(conversion(), "Tab")
        kxgui.poll(lambda: len(fx2fx_starts()) > started, 20, "the question pass of the input field")
        gui.click(conversion(), *CONVERT_OUTPUT)
        gui.type(conversion(), "vol")
        kxgui.poll(lambda: shows_text(CONVERT_OUTPUT), 20, "the output name typed while the pass is held")
        gui.key(conversion(), "Tab")
        hold.unlink()
        # Run is offered (drawn with a black label) once a pass has all the answers; on a slow
        # machine that is after the passes the two fields asked for, and a user clicks it then.
        def run_offered():
            px, py = CONVERT_RUN
            label = np.asarray(gui.screenshot(conversion()).convert("L").crop((px - 25, py - 6, px + 25, py + 6)))
            return int((label < 80).sum()) >= 5
        kxgui.poll(run_offered, 30, "Run offered after the question passes")
        gui.click(conversion(), *CONVERT_RUN)
        kxgui.poll(lambda: (work / "vol.img").exists(), 60, "fx2fx to start")
        kxgui.poll(lambda: (work / "vol.img").exists() and (work / "vol.img").stat().st_size == vol.nbytes, 60,
                   "fx2fx's vol.img")
        gui.click(conversion(), *CONVERT_CLOSE)
        x.wait_no_window(name="^F-S-C import via FX2FX$")
        kxgui.poll(lambda: gui.screenshot(win).crop(RIGHT_PANE).tobytes() != pane, 20, "the imported volume's gallery")
        assert gui.process.poll() is None
        gui.stop()
    got = kp.read_pair(str(work / "vol"))
    assert (got.headers[0]["IZLP"], len(got.locations)) == (n, n)
    # The same file converted by fx2fx on the command line with its defaults: voxel for voxel, in
    # the same places (a mirrored volume holds the same values in another order).
    answers = {"INP_2D_OR_3D": "3D", "FORMAT_INP": "MRC", "MRC_VERSION_IN": "MRC_2000/2014",
               "SET_IMP_FORMAT_3D_MULT_GENERAL": "SINGLE_VOLUME_FILE", "IMP3D_WITH_EXTENSION": "vol.mrc",
               "FORMAT_OUT": "KORVEX", "OUT3D_SINGLE3D_NO_EXTENSION": "cmd", "VOXEL_SIZE": "1",
               "REVERSE_WANTED": "YES", "KEEP_TYPE": "THRESHOLD_DENSITIES", "SET_HEADER_VALUES_WANTED": "NO"}
    (work / "cmd.txt").write_text("".join("%s: %s\n" % kv for kv in answers.items()))
    r = kxtest.run([kxtest.program("fx2fx", "fx2fx"), "ZUNO_INP", "cmd.txt"], work, env={"KORVEX_BATCH": "1"})
    assert r.status == 0 and "**ERROR" not in r.stdout, r.stdout[-2000:]
    np.testing.assert_array_equal(got.stack(), kp.read_pair(str(work / "cmd")).stack())
    assert (work / "vol.mrc").read_bytes() == mrc_bytes
