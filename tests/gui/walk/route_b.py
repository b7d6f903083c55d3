"""The guided route from the modulation-picking page to the particle preparation: page 8 (a failing
search first, then search, cut, "Use all"), Next past page 9 to page 10 (centring, classification,
removal, two class averages marked and extracted), 11 (pretreatment of the references), 12 (resize,
filter, correlation search, cut, "Use all") and 13 (preparation of the particle images), ending
with page 14 shown."""

from pathlib import Path

import numpy as np

import korvex_pair as kp
import kxgui
import walk as frame

FIRST = 8
PREFIX = "r1"
PROJECT = ".korvex_project_walk"
SIDE = 256
COUNT = 3
UPPER, LOWER = 40, 20          # particle sizes in pixels, as the movie page stores them
BOX = 2 * UPPER                # the modulation page's box size


def seed(work):
    """The working directory as pages 0 to 7 leave it: the project file with its keys and the
    pairs they name, every record with the microscope values and the particle sizes, the
    CTF-corrected micrographs with their defocus."""
    work = Path(work)
    work.mkdir(parents=True, exist_ok=True)
    sums = frame.blobs(np.random.default_rng(7), COUNT, SIDE)
    prepared = -(sums - sums.mean(axis=(1, 2), keepdims=True))       # dark particles
    head = {"VOLTAGE": 300000.0, "SPHABER": 2.7, "FOCDIST": 3.5, "PIXSIZE": 1.6, "APERTURE": 100.0,
            "NUMFRAME": 1, "PUPSIZE": UPPER, "PLOWSIZE": LOWER, "PGROUP": 1}
    ctf = [dict(head, DEFOCUS1=15000.0 + 500 * k, DEFOCUS2=15400.0 + 500 * k, DEFANGLE=30.0)
           for k in range(COUNT)]
    spectra = np.abs(np.fft.fftshift(np.fft.fft2(prepared), axes=(1, 2))).astype(np.float32)
    names = {
        "0030_MICROGRAPH_INPUT": ("import", sums, head),
        "0040_MICROGRAPH_CAMERA_CORRECTED": ("camera_corrected", sums, head),
        "0080_MICROGRAPH_MOVIE_ALIGNED": ("movie_aligned", sums, head),
        "0100_MICROGRAPH_MOVIE_SUMS": ("movie_sums", sums, head),
        "0110_MICROGRAPH_PREPARED": ("prepared", prepared, head),
        "0165_MICROGRAPH_AMPLITUDES_PREPARED": ("amplitudes_prepared", spectra, head),
        "0166_MICROGRAPH_CTF_PREPARED": ("ctf_prepared", prepared, ctf),
        "0220_MICROGRAPH_FLIP_ALL": ("flip_all", prepared, ctf),
        "0221_MICROGRAPH_FLIP_FINAL": ("flip_final", prepared, ctf),
    }
    lines = ["0000_SINGLE_PARTICLES_ANALYIS:", "PAGE_00_001_projectName: ribo",
             "PAGE_00_002_prefixName: %s" % PREFIX,
             "0010_MICROGRAPH_FILE_OF_FILENAMES: %s_movies.txt" % PREFIX,
             "0020_MICROGRAPH_IMPORT: %s_import" % PREFIX,
             "0210_CTF_CORRECT_INPUT_OPTION: PREPARED_AMPLITUDES",
             "0211_CTF_CORRECT_INPUT_AMPLITUDES: %s_amplitudes_prepared" % PREFIX,
             "0212_CTF_CORRECT_INPUT_MICROGRAPH: %s_prepared" % PREFIX]
    (work / ("%s_movies.txt" % PREFIX)).write_text("movies.mrcs\n")
    for key, (name, data, header) in names.items():
        kp.write_pair(work / ("%s_%s" % (PREFIX, name)), data, headers=header)
        lines.append("%s: %s_%s" % (key, PREFIX, name))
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
    alert meanwhile fails the wait. The run's time goes into the walk's timings. The project file
    must have changed (every run rewrites the page's keys), so that an earlier run of the same name
    does not count."""
    head = "PAGE_%02d_" % page
    if isinstance(at, str):
        at = button(w, at)
    earlier = project_bytes(w)
    w.click(at)

    def ended():
        if project_bytes(w) in (earlier, None):
            return False
        keys = w.keys()
        recorded = any(k.startswith(head) and k.endswith("_runButtonName") and v == name for k, v in keys.items())
        return not w.busy() and recorded and key in keys
    try:
        seen = w.settled(ended, "the run %r to end" % name, timeout)
    except kxgui.GuiError as e:
        w.shot("timed out", name)
        runs = {k: v for k, v in w.keys().items() if k.startswith(head) and k.endswith("_runButtonName")}
        raise kxgui.GuiError("%s (busy %s, recorded %s)" % (e, w.busy(), runs)) from None
    w.record_run(name, seen)
    return w.keys()


def project_bytes(w):
    """The project file's content; None while it is being replaced."""
    try:
        return w.project_file().read_bytes()
    except (AttributeError, OSError):
        return None


def last_run(w, name, **answers):
    """The stand-in's last run ended well with these answers typed (by their question codes)."""
    runs = w.transcript(name)
    assert runs, "%s was not started" % name
    assert runs[-1].end == ("EXIT", 0), "%s ended with %s" % (name, runs[-1].end)
    for code, value in answers.items():
        assert runs[-1].answer(code) == value, "%s: %s typed as %r, not %r" % (
            name, code, runs[-1].answer(code), value)


def shown_before(w, page):
    """Whether the walk has shown the page before (a screenshot of it in the walk's index)."""
    rows = [line.split("\t") for line in w.shots.index.read_text().splitlines()[1:]]
    return any(row[0] == str(page) for row in rows)


def last_run_answer(w, name, code):
    return w.transcript(name)[-1].answer(code)


def wait_drawn_change(w, box, action, what):
    """Does the action and waits until the box of the window shows something else."""
    before = w.screenshot().crop(box).tobytes()
    action()
    kxgui.poll(lambda: w.screenshot().crop(box).tobytes() != before, 20, what, every=0.05)


# ---- page 8 ----

P8_ALL = (464, 402)              # "Run for all micrographs"
P8_FIND = (617, 458)             # "Find Particles"
P8_EXTRACT = (973, 801)          # "Extract Particles"
P8_USE_ALL = (1258, 801)         # "Use all" of the further polishing


def page8(w):
    w.shot("modulation picking", "shown")
    before = w.keys()
    # a search that fails: the alert, the button's label back, nothing of the project lost
    control = kxgui.standin_control(w.work, "ostenmar", "ERROR: the walk's failing search")
    w.click(P8_FIND)
    w.answer(key="Return", text="An KORVEX error has occurred.")
    kxgui.poll(lambda: not w.busy(), 20, "ostenmar to end")
    button(w, "Find Particles")
    assert w.keys() == before, "the failed search changed the project file"
    control.unlink()
    w.shot("modulation picking", "after the failed search")

    failed = w.transcript("ostenmar")
    assert len(failed) == 1 and failed[0].end == ("EXIT", 1), failed

    micrographs = before["0221_MICROGRAPH_FLIP_FINAL"]
    w.click(P8_ALL)
    keys = run_page(w, P8_FIND, 8, "findParticles", "0243_PICK_MODULATION_PEAKS")
    w.shot("modulation picking", "found")
    last_run(w, "ostenmar", INPUT_FILE=micrographs, LOWER_SIZE=str(LOWER), UPPER_SIZE=str(UPPER),
             SEARCH_SIZE=str(max(UPPER, int(BOX / 1.5))), EDGE_LIMITS="%d,%d" % (BOX // 2, BOX // 2))
    assert keys["0243_PICK_MODULATION_PEAKS"].endswith(".plt")
    assert (w.work / keys["0243_PICK_MODULATION_PEAKS"]).stat().st_size > 0
    keys = run_page(w, P8_EXTRACT, 8, "extractParticles", "0280_PICK_MODULATION_PARTICLES_ALL")
    w.shot("modulation picking", "extracted")
    last_run(w, "kelvarn", MODE="CUT_IMAGES", INPUT_FILE=micrographs,
             PEAKS_FILE=keys["0243_PICK_MODULATION_PEAKS"], BOX_SIZE="%d,%d" % (BOX, BOX))
    frame.check_pair(w.work / keys["0280_PICK_MODULATION_PARTICLES_ALL"], size=(BOX, BOX))
    keys = run_page(w, P8_USE_ALL, 8, "removeParticles", "0282_PICK_MODULATION_PARTICLES_FINAL")
    w.shot("modulation picking", "final")
    last_run(w, "kelvarn", MODE="EXTRACT_IMAGES", INPUT_FILE=keys["0281_PICK_MODULATION_PARTICLES_GOOD"],
             SELECTION="USE_ALL")
    assert keys["0294_LAST_PARTICLES_PICKED"] == keys["0282_PICK_MODULATION_PARTICLES_FINAL"]
    frame.check_pair(w.work / keys["0294_LAST_PARTICLES_PICKED"], size=(BOX, BOX))


P10_ALL_LOCATIONS = (683, 207)   # "Run for all locations" of the centring
P10_CENTRE_RUN = (887, 246)      # the centring's "Run"
P10_MSA_RUN = (714, 751)         # "MSA Classify && Remove"
P10_GALLERY = (959, 81)          # the first tile's corner; tiles of side + 2 pixels
P10_EXTRACT = (1235, 776)        # "Extract selected references"


def page10(w):
    w.shot("get references", "shown")
    picked = w.keys()["0294_LAST_PARTICLES_PICKED"]
    w.click(P10_ALL_LOCATIONS)
    keys = run_page(w, P10_CENTRE_RUN, 10, "centerParticlesRun", "0283_PICK_MODULATION_PARTICLES_CENTRED")
    w.shot("get references", "centred")
    last_run(w, "brenvik", MODE="MOD_CENTER", INPUT_FILE=picked)
    keys = run_page(w, P10_MSA_RUN, 10, "msaClassificationRunRemove", "0370_LAST_CLASSUMS_GOOD")
    w.shot("get references", "classified")
    last_run(w, "tolvane", MODE="CLASS_AVERAGES", CLASSUMS_FILE=keys["0350_LAST_CLASSUMS_ALL"])
    good = frame.check_pair(w.work / keys["0370_LAST_CLASSUMS_GOOD"])
    count = len(good.headers)
    assert count >= 2, "%d good class averages" % count
    side = good.headers[0]["IXLP"]
    marked = [1, 2]                      # two class averages of the gallery's first row clicked
    for n in marked:
        x0, y0 = P10_GALLERY[0] + (n - 1) * (side + 2), P10_GALLERY[1]
        wait_drawn_change(w, (x0, y0, x0 + side, y0 + side), lambda: w.click((x0 + side // 2, y0 + side // 2)),
                          "the mark on class average %d" % n)
    w.shot("get references", "marked")
    keys = run_page(w, P10_EXTRACT, 10, "extractParticlesFromClassAverages",
                    "0250_PICK_REFERENCE")
    w.shot("get references", "extracted")
    assert keys["0270_PICK_REFERENCE_TYPE"] == "MODULATION_CLASSUMS"
    assert (w.work / (keys["0250_PICK_REFERENCE"] + ".plt")).read_text().split() == [str(n) for n in marked]
    refs = frame.check_pair(w.work / keys["0250_PICK_REFERENCE"], count=2)
    stack = good.stack()
    for got, n in zip(refs.stack(), marked):
        assert np.allclose(got, stack[n - 1]), "reference from class average %d differs" % n


def walk(w):
    # the particle sizes the route's micrographs carry (at the walk's scale those of the seed)
    global UPPER, LOWER, BOX
    head = kp.read_headers(str(w.work / w.keys()["0221_MICROGRAPH_FLIP_FINAL"]))[0]
    UPPER, LOWER = int(head["PUPSIZE"]), int(head["PLOWSIZE"])
    BOX = 2 * UPPER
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
    references = w.keys()["0250_PICK_REFERENCE"]
    keys = run_page(w, P11_RUN, 11, "pretreatReferencesRun", "0260_PICK_REFERENCE_PREPARED")
    w.shot("prepare references", "pretreated")
    last_run(w, "aldrevin", INPUT_FILE=references)
    frame.check_pair(w.work / keys["0260_PICK_REFERENCE_PREPARED"], count=2)


P12_RESIZE = (683, 72)            # "Resize micrograph/references"
P12_RESIZE_RUN = (892, 129)
P12_FILTER_RUN = (892, 221)
P12_ALL = (683, 700)               # "Run for all micrographs"
P12_FIND = (804, 769)              # "Find particles"
P12_EXTRACT = (1093, 811)          # "Extract Particles"
P12_USE_ALL = (1300, 811)          # "Use all" of the further polishing


def page12(w):
    w.shot("correlation picking", "shown")
    before = w.keys()
    picked = before["0294_LAST_PARTICLES_PICKED"]
    w.click(P12_RESIZE)
    keys = run_page(w, P12_RESIZE_RUN, 12, "resizeMicrographs", "0274_PICK_MICROGRAPH_RESIZED")
    w.shot("correlation picking", "resized")
    last_run(w, "trammelon", MODE="RESIZE", MICROGRAPHS=before["0221_MICROGRAPH_FLIP_FINAL"],
             REFERENCES=before["0260_PICK_REFERENCE_PREPARED"])
    keys = run_page(w, P12_FILTER_RUN, 12, "filterMicrographs", "0275_PICK_MICROGRAPH_FILTERED")
    w.shot("correlation picking", "filtered")
    w.click(P12_ALL)
    keys = run_page(w, P12_FIND, 12, "findParticles", "0247_PICK_CORRELATION_PEAKS")
    w.shot("correlation picking", "found")
    (w.work / keys["0247_PICK_CORRELATION_PEAKS"]).stat()
    keys = run_page(w, P12_EXTRACT, 12, "extractParticles", "0285_PICK_CORRELATION_PARTICLES_ALL")
    w.shot("correlation picking", "extracted")
    last_run(w, "kelvarn", MODE="CUT_IMAGES", INPUT_FILE=before["0221_MICROGRAPH_FLIP_FINAL"])
    box = int(last_run_answer(w, "kelvarn", "BOX_SIZE").split(",")[0])
    keys = run_page(w, P12_USE_ALL, 12, "removeParticles", "0287_PICK_CORRELATION_PARTICLES_FINAL")
    w.shot("correlation picking", "final")
    assert keys["0294_LAST_PARTICLES_PICKED"] == keys["0287_PICK_CORRELATION_PARTICLES_FINAL"] != picked
    frame.check_pair(w.work / keys["0294_LAST_PARTICLES_PICKED"], size=(box, box))


P13_INPUT = (225, 101)             # "Input file with particles"
P13_ALL = (683, 451)               # "Run for all particles" of the pretreatment
P13_RUN = (887, 481)               # the pretreatment's "Run"


def page13(w):
    seen_before = shown_before(w, 13)
    w.shot("prepare particles", "shown")
    name = w.keys()["0294_LAST_PARTICLES_PICKED"]
    picked = frame.check_pair(w.work / name)
    if seen_before:
        # The page keeps the input it showed before (the side walk's interactive particles): only
        # the picking pages 8 and 9 have it emptied for the next show, not page 12. The user types
        # the correlation-picked particles.
        w.type_field(P13_INPUT, name)
        kxgui.poll(lambda: not w.busy() and w.still(), 20, "the typed input particles shown", every=0.2)
        w.shot("prepare particles", "input typed")
    w.click(P13_ALL)
    keys = run_page(w, P13_RUN, 13, "pretreatRun", "0295_PARTICLES_ORIGINAL")
    w.shot("prepare particles", "prepared")
    last_run(w, "soventra", INPUT_FILE=w.keys()["0294_LAST_PARTICLES_PICKED"])
    frame.check_pair(w.work / keys["0295_PARTICLES_ORIGINAL"], count=len(picked.headers))
