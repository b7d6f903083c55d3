"""The guided route from the refinement's MSA page on: page 18 (run all, "Use all", on to the
multi-reference alignment), page 19 (references marked among the class averages and extracted,
the alignment), page 20 (MSA of the aligned particles, final class averages, on to the anchor-set
refinement), page 17 again (on to the Fourier shell correlation), page 22 (the sub-volumes made
from the class averages, missing header values given when asked), and the End page reached
through its End choice.

`seed(work)` leaves in an empty working directory what pages 0 to 17 leave there after the first
anchor-set refinement: the project file with its keys and the particle, class-average and volume
pairs those keys name (three micrographs of 256 x 256, particles of a 32 x 32 box)."""
from pathlib import Path

import numpy as np

import korvex_pair as kp
import kxgui
import walk as frame

FIRST = 18

PROJECT = ".korvex_project_ribo"
NAME, PREFIX = "ribo", "r1"
BOX = 32
PARTICLES = 24          # eight from each of the three micrographs
CLASSES = 6
PIXEL = 2.0             # Angstrom per pixel, as the microscope values of page 2 give it
# What page 2 and page 4 store in every header record the particles inherit.
MICROSCOPE = {"VOLTAGE": 300.0, "PIXSIZE": PIXEL, "PUPSIZE": 16, "PLOWSIZE": 12, "PGROUP": 1}


def _blob(n, cy, cx, sigma):
    yy, xx = np.mgrid[0:n, 0:n]
    return np.exp(-((yy - cy) ** 2 + (xx - cx) ** 2) / (2.0 * sigma ** 2))


def _particle_images(rng):
    """Particles: an elongated blob in a few orientations, on noise."""
    out = []
    for k in range(PARTICLES):
        angle = np.pi * (k % CLASSES) / CLASSES
        dy, dx = 5 * np.sin(angle), 5 * np.cos(angle)
        c = BOX / 2
        im = _blob(BOX, c + dy, c + dx, 3.0) + _blob(BOX, c - dy, c - dx, 3.0)
        out.append((im + 0.3 * rng.normal(size=im.shape)).astype(np.float32))
    return np.array(out)


def _volume(rng):
    """A volume of BOX^3 with two blobs along a diagonal, as the refinement leaves it."""
    z, y, x = np.mgrid[0:BOX, 0:BOX, 0:BOX]
    c = BOX / 2
    v = (np.exp(-((z - c - 4) ** 2 + (y - c - 4) ** 2 + (x - c) ** 2) / 18.0)
         + np.exp(-((z - c + 4) ** 2 + (y - c + 4) ** 2 + (x - c) ** 2) / 18.0))
    return (v + 0.02 * rng.normal(size=v.shape)).astype(np.float32)


def seed(work):
    """The working directory as page 17's first refinement leaves it."""
    work = Path(work)
    work.mkdir(parents=True, exist_ok=True)
    rng = np.random.default_rng(1718)
    parts = _particle_images(rng)
    # the prepared particles (page 13)
    kp.write_pair(work / (PREFIX + "_particles_prep"), parts, headers=dict(MICROSCOPE))
    # the final class averages of the first MSA (page 14): the mean of each orientation
    classes = np.array([parts[k::CLASSES].mean(axis=0) for k in range(CLASSES)], dtype=np.float32)
    head = dict(MICROSCOPE)
    kp.write_pair(work / (PREFIX + "_classums_1"), classes, headers=head)
    # the random start-up (page 16) and the first refinement (page 17): volumes of BOX^3 and the
    # class averages used, with their Euler angles and the reference volume they belong to
    vol = _volume(rng)
    for name in ("_3d_startup_1", "_3d_1"):
        kp.write_pair(work / (PREFIX + name), vol, headers=dict(head, IZLP=BOX))
    used = [dict(head, ALPHA=30.0 * k, BETA=15.0 * k, GAMMA=10.0 * k, REF3D=1) for k in range(CLASSES)]
    kp.write_pair(work / (PREFIX + "_classums_used_1"), classes, headers=used)
    repro = np.array([vol.sum(axis=0)] * CLASSES, dtype=np.float32)
    kp.write_pair(work / (PREFIX + "_3d_repro_1"), repro, headers=used)
    keys = [
        ("0000_SINGLE_PARTICLES_ANALYIS", ""),
        ("0295_PARTICLES_ORIGINAL", PREFIX + "_particles_prep"),
        ("0330_LAST_NUMBER_MSA", "1"),
        ("0350_LAST_CLASSUMS_ALL", PREFIX + "_classums_1"),
        ("0380_LAST_CLASSUMS_FINAL", PREFIX + "_classums_1"),
        ("0430_CLASSUMS_FOR_NEXT_3D_STARTUP", PREFIX + "_classums_1"),
        ("0440_CLASSUMS_FOR_NEXT_3D_RECONSTRUCTION", PREFIX + "_classums_1"),
        ("0450_LAST_NUMBER_3D", "1"),
        ("0460_LAST_3D_STARTUP", PREFIX + "_3d_startup_1"),
        ("0490_LAST_3D", PREFIX + "_3d_1"),
        ("0500_LAST_3D_REPRO", PREFIX + "_3d_repro_1"),
        ("0520_LAST_CLASSUMS_USED_IN_3D", PREFIX + "_classums_used_1"),
        ("PAGE_00_001_projectName", NAME),
        ("PAGE_00_002_prefixName", PREFIX),
    ]
    (work / PROJECT).write_text("".join("%s: %s\n" % kv if kv[1] else "%s:\n" % kv[0] for kv in keys))
    return work


# Places in the main window (1540 x 900).
P18_RUN_ALL = (805, 787)
P18_USE_ALL = (1347, 796)
# "How to continue?": the radio button of choice i, and "&Continue".
CHOICE_X, CHOICE_Y, CHOICE_STEP = 20, 57, 30
CONTINUE = (200, 280)
HOW = "^How to continue\\?$"


def run_to(w, key, value, timeout=None):
    """Waits until `key` holds `value` and the run has ended (no child, a still screen)."""
    kxgui.poll(lambda: w.keys().get(key) == value, timeout or frame.WALK_TIMEOUT,
               "%s = %s in the project file" % (key, value), every=0.2)
    return w.wait_run(key, timeout)


def run_button_key(w, page):
    """The page's "runButtonName" key (its ordinal differs from page to page)."""
    found = [k for k in w.keys() if k.startswith("PAGE_%02d_" % page) and k.endswith("_runButtonName")]
    return found[0] if found else None


def run_page(w, page, at, value):
    """A run button pressed; waits until the page's run name reads `value` and the run has ended."""
    before = {k: v for k, v in w.keys().items() if not k.startswith("PAGE_%02d_" % page)}
    w.click(at)
    kxgui.poll(lambda: w.keys().get(run_button_key(w, page) or "-") == value, frame.WALK_TIMEOUT,
               "the run name %s of page %d" % (value, page), every=0.2)
    w.wait_run(run_button_key(w, page))
    return before


# "Add missing header values" (400 x 350): the heading naming the file, the pixel size, the
# point-group menu with "No symmetry" first, and "Store header values".
HEADER_TITLE = "^Add missing header values$"
HEADER_PIXEL = (340, 162)
HEADER_GROUP = (340, 192)
HEADER_NO_SYMMETRY = (340, 217)
HEADER_STORE = (268, 327)


def route_pixel_size(w):
    """The pixel size the project's microscope values gave its images, as a user looks it up: from
    the particles, else from the micrographs they were cut from."""
    keys = w.keys()
    for key in ("0295_PARTICLES_ORIGINAL", "0110_MICROGRAPH_PREPARED", "0100_MICROGRAPH_MOVIE_SUMS",
                "0020_MICROGRAPH_IMPORT"):
        if key in keys and (w.work / (keys[key] + ".hed")).exists():
            pixel = kp.read_headers(str(w.work / keys[key]))[0]["PIXSIZE"]
            if pixel > 0:
                return pixel
    raise AssertionError("no image of the project carries a pixel size")


def give_header_values(w, when):
    """The window "Add missing header values" that has come up: the pixel size of the route's
    microscope values typed, "No symmetry" chosen (as on the project page), the values stored."""
    d = kxgui.poll(lambda: (w.x.search(name=HEADER_TITLE) or [None])[-1], 20, "the header-values window")
    w.x.wait_drawn(d)
    w.shots.add(w.gui.screenshot(d), w.page, "Add missing header values", "asked " + when)
    w.type_field(HEADER_PIXEL, "%g" % route_pixel_size(w), win=d)
    box = (HEADER_GROUP[0] - 50, HEADER_GROUP[1] - 12, HEADER_GROUP[0] + 50, HEADER_GROUP[1] + 12)
    select = w.gui.screenshot(d).crop(box).tobytes()
    w.click(HEADER_GROUP, win=d)
    w.click(HEADER_NO_SYMMETRY, win=d)
    kxgui.poll(lambda: w.gui.screenshot(d).crop(box).tobytes() != select, 20, "the point group chosen")
    w.click(HEADER_STORE, win=d)
    kxgui.poll(lambda: d not in w.dialogs(), 20, "the header values stored")


def run_giving_header_values(w, at, page, what):
    """A run button pressed (at a place, or by its label). While the page asks for missing header
    values first (once for each input that lacks them), they are given (the pixel size of the
    route's microscope values, no symmetry) and the run goes on by itself once they are stored.
    Waits until the run has changed the project file and ended. Returns how many times the values
    were asked for; each ask is noted in w.header_windows."""
    text = w.project_file().read_bytes()
    asked = 0
    if isinstance(at, str):
        w.press(at)
    else:
        w.click(at)
    while True:
        state = kxgui.poll(lambda: ("asked" if w.x.search(name=HEADER_TITLE) else None) or
                           ("ran" if w.project_file().read_bytes() != text else None),
                           frame.WALK_TIMEOUT, "%s or the question for header values" % what, every=0.2)
        if state == "ran":
            break
        asked += 1
        assert asked <= 2, "page %d asked for header values a third time" % page
        header_windows(w).append((page, what, lacks_3d_values(w, page)))
        give_header_values(w, "before %s" % what)
    kxgui.poll(lambda: run_button_key(w, page), frame.WALK_TIMEOUT, "the run name of page %d" % page, every=0.2)
    w.wait_run(run_button_key(w, page))
    return asked


# The inputs each 3D page checks for the pixel size and the point group, by their keys.
INPUTS_3D = {16: ("0430_CLASSUMS_FOR_NEXT_3D_STARTUP",),
             17: ("0440_CLASSUMS_FOR_NEXT_3D_RECONSTRUCTION", "0490_LAST_3D", "0460_LAST_3D_STARTUP"),
             22: ("0520_LAST_CLASSUMS_USED_IN_3D",)}


def lacks_3d_values(w, page):
    """Whether an input the 3D page checks lacks the pixel size or the point group (0)."""
    keys = w.keys()
    for key in INPUTS_3D.get(page, ()):
        if key in keys and (w.work / (keys[key] + ".hed")).exists():
            head = kp.read_headers(str(w.work / keys[key]))[0]
            if head["PIXSIZE"] == 0 or head["PGROUP"] == 0:
                return True
    return None


def header_windows(w):
    """The header-values windows the walk has met: (page, what, whether the input the page checked
    lacks a microscope value, None where the walk does not look) each."""
    if not hasattr(w, "header_windows"):
        w.header_windows = []
    return w.header_windows


def particles_of(w):
    """The number and box size of the route's original particles (0295)."""
    pair = kp.read_pair(str(w.work / w.keys()["0295_PARTICLES_ORIGINAL"]))
    return len(pair.headers), pair.headers[0]["IXLP"]


def how_to_continue(w, choice, page, what):
    """Next opens "How to continue?"; the choice (counted from 0) and "&Continue" show `page`."""
    w.click(frame.NEXT)
    chooser = w.gui.wait_window(name=HOW)
    w.x.wait_drawn(chooser)
    w.shots.add(w.gui.screenshot(chooser), w.page, "How to continue?", "choices before %s" % what)
    w.click((CHOICE_X, CHOICE_Y + CHOICE_STEP * choice), win=chooser)
    w.wait_changed(lambda: w.click(CONTINUE, win=chooser), what)
    w.x.wait_no_window(name=HOW)
    w.page = page
    w.x.wait_drawn(w.win)


def page18(w):
    w.shot("MSA and Classification - Refinement", "shown")
    seeded = w.keys()
    w.click(P18_RUN_ALL)
    run_to(w, "PAGE_18_047_runButtonName", "bandpassFilter")
    w.shot("MSA and Classification - Refinement", "results")
    keys = w.keys()
    # velquist moved the original particles along the last volume and the class averages used for it
    answers = [a for _, a in w.transcript("velquist")[-1].answers]
    for key in ("0490_LAST_3D", "0520_LAST_CLASSUMS_USED_IN_3D", "0295_PARTICLES_ORIGINAL"):
        assert seeded[key] in answers, (key, answers)
    assert keys["0320_LAST_PARTICLES_MOVED"] in [a for _, a in w.transcript("brenvik")[-2].answers]
    count, box = particles_of(w)
    frame.check_pair(w.work / keys["0320_LAST_PARTICLES_MOVED"], count, (box, box))
    frame.check_pair(w.work / keys["0340_LAST_EIGENIMAGES"])
    frame.check_pair(w.work / keys["0375_LAST_CLASSUMS_FILT"], size=(box, box))
    w.click(P18_USE_ALL)
    final = kxgui.poll(lambda: (lambda v: v if v != seeded.get("0380_LAST_CLASSUMS_FINAL") else None)(
        w.keys().get("0380_LAST_CLASSUMS_FINAL")), 20, "the final class averages of page 18")
    w.wait_run("PAGE_18_047_runButtonName")
    assert w.keys()["PAGE_18_047_runButtonName"] == "useAllParticles"
    for key in ("0430_CLASSUMS_FOR_NEXT_3D_STARTUP", "0440_CLASSUMS_FOR_NEXT_3D_RECONSTRUCTION"):
        assert w.keys()[key] == final
    frame.check_pair(w.work / final, size=(box, box))
    w.shot("MSA and Classification - Refinement", "final class averages")
    how_to_continue(w, 2, 19, "the multi-reference alignment")


P19_EXTRACT = (805, 347)
P19_RUN = (805, 812)


# The gallery's first tile starts here; tiles of a box of b pixels (zoom 1) stand b + 2 apart.
P19_GALLERY = (957, 82)


def tile(k, box):
    """The centre of tile k (from 0) of the first gallery row."""
    return (P19_GALLERY[0] + (box + 2) * k + box // 2, P19_GALLERY[1] + box // 2)


def page19(w):
    w.shot("Multi-Reference Alignment", "shown")
    count, box = particles_of(w)
    marked = [tile(k, box) for k in range(2)]   # the first two class averages
    for at in marked:
        w.wait_changed(lambda: w.click(at), "the class average at %s marked" % (at,),
                       box=(at[0] - box // 2, at[1] - box // 2, at[0] + box // 2, at[1] + box // 2))
    w.shot("Multi-Reference Alignment", "references marked")
    w.click(P19_EXTRACT)
    run_to(w, "0400_MRA_REF_OPTION", "CLASS_AVERAGES")
    refs = w.keys()["0410_LAST_REFERENCES"]
    frame.check_pair(w.work / refs, len(marked), (box, box))
    # the page keeps its marks under a name of its own; plintor's marker went with its run
    final = w.keys()["0380_LAST_CLASSUMS_FINAL"]
    marks = (w.work / (final + ".page19.plt")).read_text().split()
    assert marks == ["1", "2"], marks
    assert not (w.work / (final + ".plt")).exists()
    w.shot("Multi-Reference Alignment", "references extracted")
    w.click(P19_RUN)
    run_to(w, "PAGE_19_045_runButtonName", "MRA-RUN-SelectClassAverages")
    w.shot("Multi-Reference Alignment", "results")
    keys = w.keys()
    answers = [a for _, a in w.transcript("quorrin")[-1].answers]
    assert answers[4:6] == ["REFERENCE_FILE", refs], answers
    frame.check_pair(w.work / keys["0310_LAST_PARTICLES_ALIGNED"], count, (box, box))
    frame.check_pair(w.work / keys["0320_LAST_PARTICLES_MOVED"], count, (box, box))
    how_to_continue(w, 0, 20, "the MSA of the aligned particles")


P20_RUN_ALL = (805, 787)
P20_USE_ALL = (1347, 796)


def page20(w):
    title = "MSA and Classification of Aligned Particle Images"
    w.shot(title, "shown")
    aligned = w.keys()["0310_LAST_PARTICLES_ALIGNED"]
    _, box = particles_of(w)
    before = run_page(w, 20, P20_RUN_ALL, "bandpassFilter")
    w.shot(title, "results")
    keys = w.keys()
    brenvik = w.transcript("brenvik")
    assert aligned in [a for _, a in brenvik[-2].answers], "page 20's MSA did not take the aligned particles"
    pairs = ("0340_LAST_EIGENIMAGES", "0350_LAST_CLASSUMS_ALL", "0375_LAST_CLASSUMS_FILT")
    for key in pairs:
        frame.check_pair(w.work / keys[key], size=(box, box) if key != "0340_LAST_EIGENIMAGES" else None)
    # Next (and Back) are refused until the final class averages are taken
    w.click(frame.NEXT)
    w.answer(key="Return", text="Flow chart not completed.")
    assert w.page == 20
    w.click(P20_USE_ALL)
    final = kxgui.poll(lambda: (lambda v: v if v != before.get("0380_LAST_CLASSUMS_FINAL") else None)(
        w.keys().get("0380_LAST_CLASSUMS_FINAL")), 20, "the final class averages of page 20")
    w.wait_run(run_button_key(w, 20))
    keys = w.keys()
    assert keys[run_button_key(w, 20)] == "useAllParticles"
    assert keys["0430_CLASSUMS_FOR_NEXT_3D_STARTUP"] == keys["0440_CLASSUMS_FOR_NEXT_3D_RECONSTRUCTION"] == final
    frame.check_pair(w.work / final, size=(box, box))
    w.shot(title, "final class averages")
    how_to_continue(w, 1, 17, "the anchor-set refinement")


P17_RUN_ALL = (802, 793)


def page17(w):
    title = "3D Reconstruction - Anchor Set Refinement"
    w.shot(title, "shown again")
    keys = w.keys()
    final = keys["0440_CLASSUMS_FOR_NEXT_3D_RECONSTRUCTION"]
    _, box = particles_of(w)
    volumes = len(kp.read_headers(str(w.work / keys["0490_LAST_3D"])))   # the refined keep their shape
    run_giving_header_values(w, P17_RUN_ALL, 17, "the refinement")
    w.shot(title, "results again")
    run = w.transcript("darmesk")[-1]
    assert final in [a for _, a in run.answers], "page 17 did not refine with page 20's class averages"
    keys = w.keys()
    assert keys[run_button_key(w, 17)] == "threeDRunAllButton"
    frame.check_pair(w.work / keys["0490_LAST_3D"], volumes, (box, box, box))
    frame.check_pair(w.work / keys["0520_LAST_CLASSUMS_USED_IN_3D"], size=(box, box))
    how_to_continue(w, 1, 22, "the Fourier shell correlation")


P22_RUN = (617, 357)


def page22(w):
    title = "Fourier Shell Correlation"
    w.shot(title, "shown")
    used = w.keys()["0520_LAST_CLASSUMS_USED_IN_3D"]
    _, box = particles_of(w)
    run_giving_header_values(w, P22_RUN, 22, "the sub-volumes and their correlation")
    w.shot(title, "results")
    keys = w.keys()
    assert keys[run_button_key(w, 22)] == "run3DReconstructionAndFSC"
    answers = [a for _, a in w.transcript("ostrevan")[-1].answers]
    assert answers[4:6] == ["3D_SUBVOLUMES_AND_FSC", used], answers
    frame.check_pair(w.work / keys["0540_FSC_3D_VOLUME_FILE"], 2 * box, (box, box, box))
    frame.check_pair(w.work / keys["0550_FSC_3D_REPRO_FILE"], size=(box, box))
    plt = keys["0560_FSC_PLT_FILE"]
    plt = w.work / (plt if plt.endswith(".plt") else plt + ".plt")
    assert plt.stat().st_size > 0
    fsc_resolution_shown(w, plt, w.work / keys["0540_FSC_3D_VOLUME_FILE"], box)
    # The End choice shows the End page itself (route_end presses its buttons), not the empty
    # export page before it.
    how_to_continue(w, 3, 25, "the end of the work flow")


def numpy_fsc_resolution(volumes, box):
    """The 0.143 resolution (A) of the FSC of the pair's two sub-volumes, computed here: shells
    of one Fourier pixel (the nearest whole radius), the crossing interpolated between shells."""
    pair = kp.read_pair(str(volumes))
    voxel = float(pair.headers[0]["PIXSIZE"])
    a, b = np.asarray(pair.stack(), np.float64).reshape(2, box, box, box)
    fa, fb = np.fft.fftn(a), np.fft.fftn(b)
    k = np.fft.fftfreq(box) * box
    shell = np.rint(np.sqrt(k[:, None, None] ** 2 + k[None, :, None] ** 2 + k[None, None, :] ** 2)).astype(int)
    n = box // 2
    inside = shell <= n
    cross = np.bincount(shell[inside], (fa * np.conj(fb)).real[inside], n + 1)
    pa = np.bincount(shell[inside], (np.abs(fa) ** 2)[inside], n + 1)
    pb = np.bincount(shell[inside], (np.abs(fb) ** 2)[inside], n + 1)
    fsc = cross / np.sqrt(pa * pb)
    for s in range(1, n + 1):
        if fsc[s] < 0.143 <= fsc[s - 1]:
            at = s - 1 + (fsc[s - 1] - 0.143) / (fsc[s - 1] - fsc[s])
            return box * voxel / at, box * voxel
    raise AssertionError("the sub-volumes' FSC (numpy) never falls below 0.143: %s" % np.round(fsc, 3))


def fsc_resolution_shown(w, plt, volumes, box):
    """The FSC page shows the resolution of its curve (the words of its plot, as the page's rules
    give them for the PLT file), and that resolution agrees with the FSC numpy computes from the
    two sub-volumes to within one Fourier shell."""
    import sys
    sys.path.insert(0, str(kxgui.SOURCE / "tests" / "gui" / "pages" / "fsc"))
    import test_fsc_curve_oracle as oracle
    read, _, fsc, criterion = oracle.read_section(str(plt), 1)
    assert read and fsc, "no 1/2-bit section in %s" % plt
    c = oracle.crossings(fsc, criterion)
    page = c["resolutions"][1]
    assert page > 0, "the page's curve never falls below 0.143"
    _, text = oracle.half_bit_text(c, "pages")
    line = [l for l in text.split("\n") if "0.143" in l][0]
    kxgui.poll(lambda: w.shows_text(w.win, line, size=w.gui.font_size() + 4), 20, "the text %r on the FSC page" % line)
    mine, extent = numpy_fsc_resolution(volumes, box)
    shell = 1.0 / extent
    w.fsc_figures = (page, mine)
    with open(frame.ARTEFACTS / "walk" / "fsc_resolution.txt", "w") as f:
        f.write("page %.4f A, numpy %.4f A, one shell %.5f 1/A\n" % (page, mine, shell))
    assert abs(1.0 / page - 1.0 / mine) <= shell, \
        "the FSC page shows %.3f A, numpy's FSC of the sub-volumes gives %.3f A" % (page, mine)


def walk(w):
    page18(w)
    page19(w)
    page20(w)
    page17(w)
    page22(w)
    w.checkpoint("after_d")
    import route_end
    route_end.end_page(w)
