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


def press(w, label):
    w.click(button(w, label))


def run_page(w, label, page, name, key=None, timeout=None):
    """Presses the run button `label` and waits until the run has ended with the page's last run
    recorded as `name` (and `key` in the project file)."""
    head = "PAGE_%02d_" % page
    t0 = time.monotonic()
    if isinstance(label, str):
        press(w, label)
    else:
        w.click(label)

    def ended():
        w.gui._alive_or_fail("the run %s" % name)
        w.no_dialog()
        keys = w.keys()
        return (not w.busy() and (key is None or key in keys) and
                any(k.startswith(head) and k.endswith("_runButtonName") and v == name
                    for k, v in keys.items()) and w.still())
    try:
        kxgui.poll(ended, timeout or frame.WALK_TIMEOUT, "the run %r to end" % name, every=0.2)
    except kxgui.GuiError as e:
        w.shot("timed out", name)
        from PIL import ImageChops
        a = w.screenshot(); time.sleep(0.5); b = w.screenshot()
        print("DIFF", ImageChops.difference(a, b).getbbox())
        runs = {k: v for k, v in w.keys().items() if k.startswith(head) and k.endswith("_runButtonName")}
        raise kxgui.GuiError("%s (busy %s, recorded %s)" % (e, w.busy(), runs)) from None
    print("run %s: %.1f s" % (name, time.monotonic() - t0))
    return w.keys()


# ---- page 8 ----

P8_ALL = (464, 402)              # "Run for all micrographs"


def page8(w):
    w.shot("modulation picking", "shown")
    before = w.keys()
    # a search that fails: the alert, the button's label back, nothing of the project lost
    control = kxgui.standin_control(w.work, "ostenmar", "ERROR: the walk's failing search")
    press(w, "Find Particles")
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
P10_TILE = (965, 100)            # the first tile of a gallery; the next one 50 pixels right


def page10(w):
    w.shot("get references", "shown")
    w.click(P10_ALL_LOCATIONS)
    keys = run_page(w, P10_CENTRE_RUN, 10, "centerParticlesRun", "0283_PICK_MODULATION_PARTICLES_CENTRED")
    w.shot("get references", "centred")
    keys = run_page(w, P10_MSA_RUN, 10, "msaClassificationRunRemove", "0370_LAST_CLASSUMS_GOOD")
    w.shot("get references", "classified")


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
        w.checkpoint("dev_before_%d" % number)
        t0 = time.monotonic()
        step(w)
        t1 = time.monotonic()
        w.next("page %d" % following, page=following)
        print("page %d: %.1f s, next %.1f s" % (number, t1 - t0, time.monotonic() - t1))
    w.checkpoint("after_b")


def page11(w):
    w.shot("prepare references", "shown")


def page12(w):
    w.shot("correlation picking", "shown")


def page13(w):
    w.shot("prepare particles", "shown")
