"""korvex_gui's class-average selection page as a user drives it under Xvfb: the project of the
working directory, Next, the page menu to page 15, the input preset from the final class averages,
"Run all" pressed; the darmesk stand-in of the test root sorts and extracts, the project file gets
the hand-over to the random start-up page and the page keys of the run."""
import numpy as np
import pytest

import korvex_pair as kp
import kxgui

pytestmark = pytest.mark.skipif(bool(kxgui.missing_tools()), reason="X tools missing: %s" % kxgui.missing_tools())

PROJECT = ".korvex_project_guitest015"
MENU = (75, 872)
NEXT = (1370, 872)
TITLE_BOX = (15, 30, 315, 55)


def project_value(work, key):
    for line in (work / PROJECT).read_text().splitlines():
        k, _, v = line.partition(":")
        if k == key:
            return v.strip()
    return None


def darmesk_runs(work):
    return kxgui.transcript(work, "darmesk")


def test_run_all_sorts_and_extracts_the_final_class_averages(tmp_path):
    work = tmp_path / "work"
    work.mkdir()
    rng = np.random.default_rng(5)
    kp.write_pair(work / "final", np.stack([rng.normal(scale=1 + i, size=(24, 24)) for i in range(10)]).astype(np.float32),
                  headers={123: 2.0, 60: 1})
    (work / PROJECT).write_text("0000_SINGLE_PARTICLES_ANALYIS:\nPAGE_00_001_projectName: sel\n"
                                "PAGE_00_002_prefixName: s\n0380_LAST_CLASSUMS_FINAL: final\n")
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
            changed(TITLE_BOX, lambda: gui.click(menu, 200, 40 + 15 * 30 + 12), "page 15")
            x.wait_no_window(name="^KORVEX menu$")
            # The input comes from the final class averages; its gallery is drawn in the right pane.
            gui.click_button(win, "Run all")
            # The page keys are stored first, the start-up input (0427) last.
            kxgui.poll(lambda: project_value(work, "PAGE_15_020_runButtonName") == "selectClassAverages"
                       and project_value(work, "0427_CLASSUMS_3D_STARTUP") is not None, 30,
                       "the page keys of the extraction and the start-up input")
            runs = darmesk_runs(work)
            assert [r.answer("MODE") for r in runs] == ["START_SORT", "START_EXTRACT"]
            sort, extract = runs
            assert [a for _, a in sort.answers][3:] == ["START_SORT", "final", "YES", "0.8", "YES", "0.9", "YES",
                                                       "0.9"]
            sorted_name = project_value(work, "0428_CLASSUMS_3D_STARTUP_SORT")
            kept = len(kp.read_pair(str(work / sorted_name)).locations)
            assert kept == 8   # 10 images, 0.8 of them, then 0.9 and 0.9 of those (rounded up)
            # The range of the defaults (1 to 50) is held to the sorted class averages it reads.
            assert [a for _, a in extract.answers][3:] == ["START_EXTRACT", sorted_name, "RANGE", "1,8"]
            selected = project_value(work, "0430_CLASSUMS_FOR_NEXT_3D_STARTUP")
            assert project_value(work, "0427_CLASSUMS_3D_STARTUP") == "final"
            assert project_value(work, "PAGE_15_001_outputExtraction") == "final"
            assert kp.read_pair(str(work / selected)).stack().shape[0] == len(
                kp.read_pair(str(work / sorted_name)).locations)
            keys = [l.split(":")[0] for l in (work / PROJECT).read_text().splitlines() if l.startswith("PAGE_15_")]
            assert len(keys) == 21 and keys == sorted(keys)
            gui.stop()
