"""korvex_gui's anchor-set refinement page as a user drives it under Xvfb: the project of the
working directory, Next, the page menu to page 17, both inputs preset from the project (class
averages from 0440, volumes from 0490), "Run all" pressed; the darmesk stand-in refines the three
volumes, the project file gets the page keys of the run and the results, and Next then opens the
"How to continue?" chooser, whose Continue goes on to page 18."""
import numpy as np
import pytest

import korvex_pair as kp
import kxgui

pytestmark = pytest.mark.skipif(bool(kxgui.missing_tools()), reason="X tools missing: %s" % kxgui.missing_tools())

PROJECT = ".korvex_project_guitest017"
MENU = (75, 872)
NEXT = (1370, 872)
TITLE_BOX = (15, 30, 315, 55)
BELOW_TOP_BAR = (0, 30, 1540, 900)


def project_value(work, key):
    for line in (work / PROJECT).read_text().splitlines():
        k, _, v = line.partition(":")
        if k == key:
            return v.strip()
    return None


def test_run_all_refines_the_last_volumes_and_next_asks_how_to_continue(tmp_path):
    work = tmp_path / "work"
    work.mkdir()
    rng = np.random.default_rng(17)
    kp.write_pair(work / "classes", rng.normal(size=(6, 16, 16)).astype(np.float32), headers={123: 2.0, 60: 1})
    kp.write_pair(work / "volumes", rng.normal(size=(48, 16, 16)).astype(np.float32),
                  headers={123: 2.0, 60: 1, 61: 16, 62: 3})
    (work / PROJECT).write_text("0000_SINGLE_PARTICLES_ANALYIS:\nPAGE_00_001_projectName: ref\n"
                                "PAGE_00_002_prefixName: r\n0440_CLASSUMS_FOR_NEXT_3D_RECONSTRUCTION: classes\n"
                                "0490_LAST_3D: volumes\n")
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
            changed(TITLE_BOX, lambda: gui.click(menu, 200, 40 + 17 * 30 + 12), "page 17")
            x.wait_no_window(name="^KORVEX menu$")
            gui.click_button(win, "Run all")
            # The page keys are stored first; the iteration keys go with the display after them.
            kxgui.poll(lambda: project_value(work, "PAGE_17_057_runButtonName") == "threeDRunAllButton"
                       and project_value(work, "6040_LAST_3D_SURFACE") is None, 60,
                       "the page keys of the refinement and the iteration keys removed")
            runs = kxgui.transcript(work, "darmesk")
            assert len(runs) == 1
            answers = [a for _, a in runs[0].answers]
            # Three volumes of 16 sections: the page chose Multiple 3Ds; no restricted angles.
            assert answers[3:7] == ["REFINE_MULTIPLE_3D", "NO", "volumes", "classes"]
            assert answers[-1] == "NO"   # no parallel run
            assert project_value(work, "PAGE_17_005_refineModeButton_1") == "1"
            assert project_value(work, "PAGE_17_001_input") == "classes"
            keys = [l.split(":")[0] for l in (work / PROJECT).read_text().splitlines() if l.startswith("PAGE_17_")]
            assert len(keys) == 58 and keys == sorted(keys)
            refined = project_value(work, "0490_LAST_3D")
            assert refined and refined != "volumes"
            assert kp.read_pair(str(work / refined)).stack().shape[0] == 48
            for key in ("6000_LAST_3D", "6030_LAST_3D_REPRO", "6040_LAST_3D_SURFACE"):
                assert project_value(work, key) is None
            # The run ends with its display: Next is pressed once korvex_gui has no child and its
            # window below the top bar (whose clock ticks) stays the same for 0.5 s.
            kxgui.poll(lambda: not kxgui.children(gui.pid) and kxgui.at_rest(gui, win, BELOW_TOP_BAR), 120,
                       "the refinement and its display to end", every=0.1)
            # Next asks how to continue; Continue takes the preselected page 18.
            gui.click(win, *NEXT)
            chooser = gui.wait_window(name="^How to continue\\?$")
            x.wait_drawn(chooser)
            changed(TITLE_BOX, lambda: gui.click(chooser, 200, 300 - 20), "page 18")
            x.wait_no_window(name="^How to continue\\?$")
            gui.stop()
