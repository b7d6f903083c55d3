"""The guided route from the modulation-picking page to the particle preparation: page 8 (a failing
search first, then search, cut, "Use all"), Next past page 9 to page 10 (centring, classification,
removal, two class averages marked and extracted), 11 (pretreatment of the references), 12 (resize,
filter, correlation search, cut, "Use all") and 13 (preparation of the particle images), ending
with page 14 shown."""
import time

import numpy as np

import korvex_pair as kp
import kxgui
import walk as frame

FIRST = 8
PREFIX = "r1"
PROJECT = ".korvex_project_walk"
SIDE = 256
COUNT = 3
UPPER, LOWER = 24, 12          # particle sizes in pixels, as the alignment page stores them


def blobs(seed, count=COUNT, side=SIDE, radius=UPPER // 3, per=12):
    """Micrographs of dark blobs of the particle size on noise."""
    rng = np.random.default_rng(seed)
    yy, xx = np.mgrid[0:side, 0:side]
    out = []
    for _ in range(count):
        img = rng.normal(0.0, 0.3, (side, side))
        for cx, cy in rng.uniform(UPPER * 1.5, side - UPPER * 1.5, (per, 2)):
            img -= np.exp(-((xx - cx) ** 2 + (yy - cy) ** 2) / (2.0 * radius ** 2))
        out.append(img.astype(np.float32))
    return np.stack(out)


def seed(work):
    """The working directory as pages 0 to 7 leave it: the project file with its keys and the
    pairs they name, every record with the microscope values, the particle sizes and the defocus."""
    from pathlib import Path
    work = Path(work)
    work.mkdir(parents=True, exist_ok=True)
    mics = blobs(7)
    head = {"VOLTAGE": 300.0, "SPHABER": 2.7, "PIXSIZE": 1.5, "PUPSIZE": UPPER, "PLOWSIZE": LOWER}
    ctf = dict(head, DEFOCUS1=15000.0, DEFOCUS2=15500.0, DEFANGLE=30.0)
    pairs = {
        "0030_MICROGRAPH_INPUT": ("%s_import" % PREFIX, mics, dict(head, NUMFRAME=1)),
        "0100_MICROGRAPH_MOVIE_SUMS": ("%s_sums" % PREFIX, mics, head),
        "0110_MICROGRAPH_PREPARED": ("%s_prepared" % PREFIX, mics - mics.mean(), head),
        "0165_MICROGRAPH_AMPLITUDES_PREPARED": ("%s_ampl_prep" % PREFIX, np.abs(np.fft.fftshift(
            np.fft.fft2(mics), axes=(1, 2))).astype(np.float32), head),
        "0166_MICROGRAPH_CTF_PREPARED": ("%s_ctf_prep" % PREFIX, mics - mics.mean(), ctf),
        "0220_MICROGRAPH_FLIP_ALL": ("%s_flip_all" % PREFIX, -mics, ctf),
        "0221_MICROGRAPH_FLIP_FINAL": ("%s_flip" % PREFIX, -mics, ctf),
    }
    lines = ["0000_SINGLE_PARTICLES_ANALYIS:", "PAGE_00_001_projectName: walk",
             "PAGE_00_002_prefixName: %s" % PREFIX,
             "0010_MICROGRAPH_FILE_OF_FILENAMES: %s_files.txt" % PREFIX,
             "0020_MICROGRAPH_IMPORT: %s_import" % PREFIX]
    (work / ("%s_files.txt" % PREFIX)).write_text("movies.mrc\n")
    for key, (name, data, header) in pairs.items():
        kp.write_pair(work / name, data, headers=header)
        lines.append("%s: %s" % (key, name))
    lines += ["0040_MICROGRAPH_CAMERA_CORRECTED: %s_import" % PREFIX,
              "0080_MICROGRAPH_MOVIE_ALIGNED: %s_sums" % PREFIX,
              "0210_CTF_CORRECT_INPUT_OPTION: PREPARED_AMPLITUDES",
              "0211_CTF_CORRECT_INPUT_AMPLITUDES: %s_ampl_prep" % PREFIX,
              "0212_CTF_CORRECT_INPUT_MICROGRAPH: %s_prepared" % PREFIX]
    (work / PROJECT).write_text("\n".join(sorted(lines)) + "\n")
    return work


# ---- what every page of the segment does ----

def button(w, label, timeout=20):
    """Where the active button `label` stands in the main window (the lowest one of that label)."""
    return kxgui.poll(lambda: w.x.find_label(w.win, label, w.gui.font_size()), timeout,
                      "the button %r" % label, every=0.1)[0]


def run_page(w, at, page, name, key, timeout=None):
    """Presses the run button (a label or a place) and waits until the run has ended: no child,
    the page's last run recorded as `name`, `key` in the project file and a still window. An
    alert meanwhile fails the wait. The run's time goes into the walk's timings."""
    head = "PAGE_%02d_" % page
    if isinstance(at, str):
        at = button(w, at)
    w.click(at)

    def ended():
        w.gui._alive_or_fail("the run %s" % name)
        w.no_dialog()
        seen = time.monotonic()
        keys = w.keys()
        recorded = any(k.startswith(head) and k.endswith("_runButtonName") and v == name for k, v in keys.items())
        return seen if not w.busy() and recorded and key in keys and w.still() else None
    try:
        seen = kxgui.poll(ended, timeout or frame.WALK_TIMEOUT, "the run %r to end" % name, every=0.2)
    except kxgui.GuiError as e:
        w.shot("timed out", name)
        runs = {k: v for k, v in w.keys().items() if k.startswith(head) and k.endswith("_runButtonName")}
        raise kxgui.GuiError("%s (busy %s, recorded %s)" % (e, w.busy(), runs)) from None
    programs = w.watch.busy_between(w.last_action, seen) if w.watch else None
    w.timings.append((w.page, "run " + name, seen - w.last_action, programs))
    return w.keys()


# ---- page 8 ----

P8_ALL = (464, 402)              # "Run for all micrographs"


def page8(w):
    w.shot("modulation picking", "shown")
    before = w.keys()
    # a search that fails: the alert, the button's label back, nothing of the project lost
    control = kxgui.standin_control(w.work, "ostenmar", "ERROR: the walk's failing search")
    w.click(button(w, "Find Particles"))
    w.answer(key="Return", text="An KORVEX error has occurred.")
    kxgui.poll(lambda: not w.busy(), 20, "ostenmar to end")
    button(w, "Find Particles")
    assert w.keys() == before, "the failed search changed the project file"
    control.unlink()
    w.shot("modulation picking", "after the failed search")

    w.click(P8_ALL)
    keys = run_page(w, "Find Particles", 8, "findParticles", "0243_PICK_MODULATION_PEAKS")
    w.shot("modulation picking", "found")
    assert keys["0243_PICK_MODULATION_PEAKS"].endswith(".plt")
    keys = run_page(w, "Extract Particles", 8, "extractParticles", "0280_PICK_MODULATION_PARTICLES_ALL")
    w.shot("modulation picking", "extracted")
    frame.check_pair(w.work / keys["0280_PICK_MODULATION_PARTICLES_ALL"], size=(48, 48))
    keys = run_page(w, "Use all", 8, "removeParticles", "0294_LAST_PARTICLES_PICKED")
    w.shot("modulation picking", "final")
    frame.check_pair(w.work / keys["0294_LAST_PARTICLES_PICKED"], size=(48, 48))


P10_ALL_LOCATIONS = (683, 207)   # "Run for all locations" of the centring
P10_CENTRE_RUN = (887, 246)      # the centring's "Run"
P10_MSA_RUN = (714, 751)         # "MSA Classify && Remove"
P10_TILE = (983, 104)            # the first tile of a gallery; the next one 50 pixels right


def page10(w):
    w.shot("get references", "shown")
    w.click(P10_ALL_LOCATIONS)
    keys = run_page(w, P10_CENTRE_RUN, 10, "centerParticlesRun", "0283_PICK_MODULATION_PARTICLES_CENTRED")
    w.shot("get references", "centred")
    keys = run_page(w, P10_MSA_RUN, 10, "msaClassificationRunRemove", "0370_LAST_CLASSUMS_GOOD")
    w.shot("get references", "classified")
    good = frame.check_pair(w.work / keys["0370_LAST_CLASSUMS_GOOD"])
    count = len(good.headers)
    assert count >= 2, "%d good class averages" % count
    marked = [count - 1, count]          # the last two class averages, clicked in their gallery
    for n in marked:
        w.click((P10_TILE[0] + 50 * (n - 1), P10_TILE[1]))
    w.shot("get references", "marked")
    keys = run_page(w, "Extract selected references", 10, "extractParticlesFromClassAverages",
                    "0250_PICK_REFERENCE")
    w.shot("get references", "extracted")
    assert keys["0270_PICK_REFERENCE_TYPE"] == "MODULATION_CLASSUMS"
    refs = frame.check_pair(w.work / keys["0250_PICK_REFERENCE"], count=2)
    stack = good.stack()
    for got, n in zip(refs.stack(), marked):
        assert np.allclose(got, stack[n - 1]), "reference from class average %d differs" % n


def walk(w):
    page8(w)
    w.next("page 10 past the interactive page", page=10)
    walk_from(w, 10)


def walk_from(w, page):
    """The segment from page 10, 11, 12 or 13 on (each shown when called)."""
    steps = [(10, page10, 11), (11, page11, 12), (12, page12, 13), (13, page13, 14)]
    for number, step, following in steps:
        if number < page:
            continue
        step(w)
        w.next("page %d" % following, page=following)
    w.checkpoint("after_b")


P11_RUN = (616, 466)              # the pretreatment's "Run"


def page11(w):
    w.shot("prepare references", "shown")
    keys = run_page(w, P11_RUN, 11, "pretreatReferencesRun", "0260_PICK_REFERENCE_PREPARED")
    w.shot("prepare references", "pretreated")
    frame.check_pair(w.work / keys["0260_PICK_REFERENCE_PREPARED"], count=2)


P12_RESIZE = (683, 72)            # "Resize micrograph/references"
P12_RESIZE_RUN = (892, 129)
P12_FILTER_RUN = (892, 221)
P12_ALL = (683, 700)               # "Run for all micrographs"
P12_FIND = (804, 769)              # "Find particles"


def page12(w):
    w.shot("correlation picking", "shown")
    picked = w.keys()["0294_LAST_PARTICLES_PICKED"]
    w.click(P12_RESIZE)
    keys = run_page(w, P12_RESIZE_RUN, 12, "resizeMicrographs", "0274_PICK_MICROGRAPH_RESIZED")
    w.shot("correlation picking", "resized")
    keys = run_page(w, P12_FILTER_RUN, 12, "filterMicrographs", "0275_PICK_MICROGRAPH_FILTERED")
    w.shot("correlation picking", "filtered")
    w.click(P12_ALL)
    keys = run_page(w, P12_FIND, 12, "findParticles", "0247_PICK_CORRELATION_PEAKS")
    w.shot("correlation picking", "found")
    keys = run_page(w, "Extract Particles", 12, "extractParticles", "0285_PICK_CORRELATION_PARTICLES_ALL")
    w.shot("correlation picking", "extracted")
    keys = run_page(w, "Use all", 12, "removeParticles", "0287_PICK_CORRELATION_PARTICLES_FINAL")
    w.shot("correlation picking", "final")
    assert keys["0294_LAST_PARTICLES_PICKED"] != picked
    frame.check_pair(w.work / keys["0294_LAST_PARTICLES_PICKED"])


P13_ALL = (683, 451)               # "Run for all particles" of the pretreatment
P13_RUN = (887, 481)               # the pretreatment's "Run"


def page13(w):
    w.shot("prepare particles", "shown")
    picked = frame.check_pair(w.work / w.keys()["0294_LAST_PARTICLES_PICKED"])
    w.click(P13_ALL)
    keys = run_page(w, P13_RUN, 13, "pretreatRun", "0295_PARTICLES_ORIGINAL")
    w.shot("prepare particles", "prepared")
    frame.check_pair(w.work / keys["0295_PARTICLES_ORIGINAL"], count=len(picked.headers))
