"""The guided route's first pages as a user walks them: the project made on the start page (after
Next without a prefix was refused), the movie stack imported through the real fx2fx, the
microscope values stored in every header record, the camera correction measured and applied, and
the movies aligned and summed with the particle sizes stored; the aligned sums correlate better
with the drifting blobs than the raw sums. The page steps take the format,
the input files and the frames, so that the movie and camera walks reuse them."""
import time

import numpy as np

import korvex_pair as kp
import kxgui
import walk as frame

FIRST = 0

# The import page (page 1).
FORMAT_MENU = (335, 82)
EDITOR = (220, 290)
FRAMES_YES = (610, 192)
FRAMES_FIELD = (635, 216)
IMPORT_RUN = (595, 467)
IMPORT_VIEW = (765, 55, 1520, 815)        # the right pane above the display's control row
# Entries of the format menu, counted from the first.
FORMAT_INDEX = {"MRC": 11, "TIFF": 21}

# The project page (page 2): the point-group choice where a movie file puts it (below the number
# of movies), "No symmetry" its first item.
PIXEL_SIZE = (653, 231)
POINT_GROUP = (672, 667)
STORE_VALUES = (595, 811)

MOVIES, FRAMES, SIZE = 3, 4, 256
PIXEL_SIZE_A = 1.6         # the movies' pixel size, in their MRC header


DRIFT = 4                  # pixels a frame along both axes: enough for the alignment to show


def make_movies(work, movies=MOVIES, frames=FRAMES, size=SIZE, seed=7, drift=DRIFT):
    """The route's input: an MRC image stack (mrcfile) of movies x frames images of size²,
    float32, the blobs of a movie on fresh noise in each of its frames, moved by `drift` pixels a
    frame down and to the right from where the first frame has them; its header states the pixel
    size PIXEL_SIZE_A. Returns the file's name and each movie's blob model: its first frame
    without the noise, the frame the alignment takes as its reference."""
    import mrcfile
    rng = np.random.default_rng(seed)
    stack = np.empty((movies * frames, size, size), np.float32)
    yy, xx = np.mgrid[:size, :size]
    models = []
    for m in range(movies):
        centres = rng.uniform(size * 0.12, size * 0.88, (12, 2))
        for f in range(frames):
            blobs = np.zeros((size, size), np.float32)
            for cy, cx in centres + f * drift:
                blobs += np.exp(-((yy - cy) ** 2 + (xx - cx) ** 2) / (2 * (size / 32.0) ** 2))
            if f == 0:
                models.append(blobs)
            stack[m * frames + f] = blobs + rng.normal(0, 0.3, (size, size))
    with mrcfile.new(str(work / "movies.mrc")) as f:
        f.set_data(stack)
        f.header.ispg = 0      # an image stack, not a volume
        f.voxel_size = PIXEL_SIZE_A
    return "movies.mrc", models


def correlation(a, b):
    return float(np.corrcoef(np.asarray(a, np.float64).ravel(), np.asarray(b, np.float64).ravel())[0, 1])


def alignment_pays(w, models, frames, margin=0.1):
    """The aligned movie sums (0100) correlate better with each movie's blob model than the raw
    sums, the same frames of the movie page's input (the camera-corrected movies, 0040) summed as
    they drifted: by `margin` or more in every movie. Returns the (raw, aligned) correlations."""
    keys = w.keys()
    runs = w.transcript("serentil")
    aligning = [r for r in runs if r.answer("ALIGN") == "YES"][-1]
    summing = [r for r in runs if r.answer("SUM") == "YES"][-1]
    source = aligning.answer("MOVIES").split(",")[0]
    assert source == keys["0040_MICROGRAPH_CAMERA_CORRECTED"], "the movies aligned are not the corrected ones"
    chosen = summing.answer("SUM_FRAMES")
    first, last = (1, frames) if chosen == "0" else (int(v) for v in chosen.split(","))
    movies = kp.read_pair(str(w.work / source)).stack()
    sums = kp.read_pair(str(w.work / keys["0100_MICROGRAPH_MOVIE_SUMS"])).stack()
    found = []
    for m, model in enumerate(models):
        # the MRC file's rows run from the bottom up: the imported images hold them upside down
        model = np.flipud(model)
        raw = movies[m * frames + first - 1:m * frames + last].astype(np.float64).sum(axis=0)
        found.append((correlation(raw, model), correlation(sums[m], model)))
    print("movie sums against the blob model (raw, aligned): %s" %
          ", ".join("(%.3f, %.3f)" % pair for pair in found))
    for m, (raw, aligned) in enumerate(found):
        assert aligned >= raw + margin, \
            "movie %d: the aligned sum correlates %.3f with its blobs, the raw sum %.3f" % (m + 1, aligned, raw)
    return found


def header_values(base, key):
    """One header word of every record of a pair."""
    return [h[key] for h in kp.read_headers(str(base))]


# ---- page 0 ----

def new_directory(w):
    """A working directory that does not exist typed, then Return: the page asks whether to make
    it, "Yes" makes it and the page works in it; then the walk's own directory typed again."""
    made = w.work / "typed" / "new"
    w.type_field(frame.CWD_FIELD, str(made))
    w.key("Return")
    w.answer(button="Yes", text="does not exist.")
    kxgui.poll(made.is_dir, 10, "the typed working directory made")
    kxgui.poll(lambda: "CWD: %s/" % made in w.home.settings(), 10, "the new working directory kept")
    w.type_field(frame.CWD_FIELD, str(w.work))
    w.key("Tab")
    kxgui.poll(lambda: "CWD: %s/" % w.work in w.home.settings(), 10, "the walk's working directory again")
    w.no_dialog()


def start_page(w, name="ribo", prefix="r1", make_directory=False):
    """A name without a prefix: Next pops up the request for a prefix and the page stays; then
    the project made with "Save as new project" and Next to page 1. With make_directory, a new
    working directory is typed and made first."""
    # the page's title drawn and at rest before it is taken (its cube turns: the page is never still)
    kxgui.poll(lambda: w.still(box=frame.TITLE_BOX), 20, "the start page's title at rest")
    if make_directory:
        new_directory(w)
    before = w.title()
    w.type_field(frame.NAME_FIELD, name)
    w.click(frame.NEXT)
    popup = w.dialog()
    kxgui.poll(lambda: w.shows_text(popup, "Please specify the prefix for all automatic file names."), 10,
               "the pop-up asking for a prefix")
    assert w.project_file() is None, "Next without a prefix wrote a project file"
    try:
        # the title as it was (a redraw under load may come between the pop-up and the grab)
        kxgui.poll(lambda: w.title() == before, 10, "the start page's title", every=0.1)
    except kxgui.GuiError:
        w.shot("Start", "Next without a prefix left the page")
        raise AssertionError("Next without a prefix left the start page") from None
    w.shot("Start", "Next without a prefix")
    project = w.new_project(name, prefix)
    assert frame.read_keys(project) == {"0000_SINGLE_PARTICLES_ANALYIS": "", "PAGE_00_001_projectName": name,
                                       "PAGE_00_002_prefixName": prefix}
    kxgui.poll(lambda: popup not in w.dialogs(), 10, "the pop-up to go")
    w.shot("Start", "project made")
    w.next("the import page")
    return project


# ---- page 1 ----

def import_page(w, fmt, files, frames=None, count=None, size=(SIZE, SIZE)):
    """The format chosen from its menu, the input typed into the editor (one name a line), the
    frames per movie when given ("Yes" and the number), and "Import Micrograph(s)": the real
    fx2fx converts once; 0010 and 0020 are written, the pair is sound and the page shows it."""
    w.shot("Import Micrographs", "shown")
    starts = len(w.fx2fx_starts())
    w.pick(FORMAT_MENU, *(["Down"] * (FORMAT_INDEX[fmt] + 1) + ["Return"]))
    w.click(EDITOR)
    for i, name in enumerate(files):
        if i:
            w.key("Return")
        w.gui.type(w.win, name)
    if frames:
        w.click(FRAMES_YES)
        w.type_field(FRAMES_FIELD, str(frames))
        w.key("Tab")
    w.shot("Import Micrographs", "input given")
    w.click(IMPORT_RUN)
    out = w.wait_run("0020_MICROGRAPH_IMPORT")
    keys = w.keys()
    assert keys["PAGE_01_037_runButtonName"] == "importMicrograph"
    assert keys["PAGE_01_002_fileFormat"] == fmt
    assert len(w.fx2fx_starts()) == starts + 1
    listed = (w.work / keys["0010_MICROGRAPH_FILE_OF_FILENAMES"]).read_text().split()
    assert listed == list(files)
    pair = frame.check_pair(w.work / out, count, size)
    if frames:
        assert {h["NUMFRAME"] for h in pair.headers} == {frames}
    w.shot("Import Micrographs", "results")
    check_display(w, pair.stack()[0])
    return out


def longest_run(flags):
    """(start, end) of the longest run of true values."""
    best, start = (0, 0), None
    for i, f in enumerate(list(flags) + [False]):
        if f and start is None:
            start = i
        elif not f and start is not None:
            best = max(best, (start, i), key=lambda r: r[1] - r[0])
            start = None
    return best


def check_display(w, image):
    """The right pane shows the first image as the viewers scale it (its own minimum to maximum
    over 0 to 255, the picture fitted into the pane): correlation above 0.9."""
    a = np.asarray(image, dtype=np.float64)
    if a.shape[0] > IMPORT_VIEW[3] - IMPORT_VIEW[1] or a.shape[1] > IMPORT_VIEW[2] - IMPORT_VIEW[0]:
        return          # larger than the pane (the benchmark's movies): shown in part, scrolled
    shot = np.asarray(w.screenshot().convert("L").crop(IMPORT_VIEW), dtype=np.float64)
    values, counts = np.unique(shot, return_counts=True)
    differs = shot != values[np.argmax(counts)]          # not the pane's background
    # the picture: the longest run of rows, then of columns within them, that differ widely
    # (the pane's frame lines are single rows and columns)
    r0, r1 = longest_run(differs.sum(axis=1) > 32)
    c0, c1 = longest_run(differs[r0:r1].sum(axis=0) > (r1 - r0) // 2)
    assert r1 - r0 > 32 and c1 - c0 > 32, "the import page shows no picture"
    shown = shot[r0:r1, c0:c1]
    grey = np.trunc(255.0 * (a - a.min()) / (a.max() - a.min()))
    # nearest-neighbour fit of the data to the shown size
    iy = (np.arange(shown.shape[0]) * a.shape[0] // shown.shape[0]).clip(0, a.shape[0] - 1)
    ix = (np.arange(shown.shape[1]) * a.shape[1] // shown.shape[1]).clip(0, a.shape[1] - 1)
    want = grey[np.ix_(iy, ix)]
    r = np.corrcoef(shown.ravel(), want.ravel())[0, 1]
    assert r > 0.9, "the import page's picture correlates %.3f with the pair's first image" % r


# ---- page 2 ----

def project_page(w, base, pixel_size=1.6, records=MOVIES * FRAMES, from_import=False):
    """The page presets from the imported pair and says which values it only suggests; the pixel
    size typed (with from_import: the import's, which the page shows and does not suggest), "No
    symmetry" chosen from the point-group choice, which a pair without a point group leaves empty,
    "Store values in header file": 0030 names the pair, every record holds the microscope values
    and the point group (1, no symmetry), and a pop-up tells of the store."""
    d = w.dialog()
    kxgui.poll(lambda: w.shows_text(d, "The printed values are only SUGGESTED."), 20, "the suggested values")
    assert w.shows_text(d, "Acceleration Voltage"), "the voltage is not among the suggested values"
    assert w.shows_text(d, "Point Group"), "the point group is not among the values to check"
    if from_import:
        assert not w.shows_text(d, "Pixel Size"), "the import's pixel size is only suggested"
    w.answer(key="Return")
    w.shot("Project", "shown")
    if not from_import:
        w.type_field(PIXEL_SIZE, "%g" % pixel_size)
        w.key("Tab")
    box = (POINT_GROUP[0] - 70, POINT_GROUP[1] - 10, POINT_GROUP[0] + 70, POINT_GROUP[1] + 10)
    empty = w.screenshot().crop(box).tobytes()
    w.pick(POINT_GROUP, "Down", "Return")
    kxgui.poll(lambda: w.screenshot().crop(box).tobytes() != empty, 20, "the point group chosen")
    w.click(STORE_VALUES)
    kxgui.poll(lambda: w.keys().get("0030_MICROGRAPH_INPUT") == base, 10, "0030 in the project file")
    kxgui.poll(lambda: set(header_values(w.work / base, "PIXSIZE")) == {np.float32(pixel_size)}, 10,
               "the pixel size in every record")
    pair = frame.check_pair(w.work / base, records)
    for key, value in (("VOLTAGE", 300000.0), ("SPHABER", np.float32(2.7)), ("PIXSIZE", np.float32(pixel_size)),
                       ("PGROUP", 1)):
        assert [h[key] for h in pair.headers] == [value] * records, key
    # the page says that the store was done, in a pop-up that goes by itself
    told = w.dialog()
    kxgui.poll(lambda: w.shows_text(told, "The values are stored in the headers of"), 10, "the pop-up of the store")
    kxgui.poll(lambda: told not in w.dialogs(), 20, "the pop-up to go")
    w.no_dialog()
    w.shot("Project", "values stored")


# ---- page 3 ----

MEASURE_AND_CORRECT = (470, 156)
CALCULATE_STATISTICS = (519, 246)
CAMERA_RUN = (594, 411)


CAMERA_INPUT = (205, 112)
USE_ALL_MICROGRAPHS = (470, 307)


def camera_page(w, base, count, size=(SIZE, SIZE), type_input=False, use_all=False):
    """"Measure and Correct": the micrograph statistics calculated, the page's question about few
    images answered "Continue anyway", the correction run: 0040 names a sound pair of every
    micrograph, and the average and sigma images are written. With type_input the micrographs'
    name is typed into the input field (the page presets it only from the project page's key).
    The camera statistics come from the micrographs inside the sigma window the statistics preset
    (the middle of their sigma histogram), or with use_all from all of them: a few movies' frames
    fall into groups of their movie, and the window may keep the frames of one movie alone, which
    the correction then leaves as nothing but their noise."""
    if type_input:
        w.type_field(CAMERA_INPUT, base)
        w.key("Tab")
    w.shot("Camera Correction", "shown")
    w.click(MEASURE_AND_CORRECT)
    w.click(CALCULATE_STATISTICS)
    assert w.wait_run("PAGE_03_000_title") == "Camera Correction"
    assert w.keys()["PAGE_03_015_runButtonName"] == "MicrographStatisticsOnly"
    w.shot("Camera Correction", "statistics")
    if use_all:
        w.click(USE_ALL_MICROGRAPHS)
    w.click(CAMERA_RUN)
    w.answer(button="Continue anyway", text="Continue anyway")
    out = w.wait_run("0040_MICROGRAPH_CAMERA_CORRECTED")
    keys = w.keys()
    frame.check_pair(w.work / out, count, size)
    for key in ("0050_MICROGRAPH_CAMERA_AVDENS", "0060_MICROGRAPH_CAMERA_SIGMA"):
        frame.check_pair(w.work / keys[key], 1, size)
    runs = w.transcript("halvorn")
    assert [r.answer("REQUEST") for r in runs[-2:]] == ["MICROGRAPH_STATISTICS_ONLY", "MEASURE_AND_CORRECT"]
    assert runs[-1].answer("INPUT_FILE") == base and runs[-1].end == ("EXIT", 0)
    assert runs[-1].answer("IGNORE_OUTLIERS") == ("NO" if use_all else "YES")
    w.shot("Camera Correction", "results")
    return out



# ---- page 4 ----

ALIGN_ALL_MOVIES = (569, 404)
SUM_ALL_MOVIES = (569, 614)
RUN_ALL = (694, 686)
LOWER_SIZE = (664, 750)
UPPER_SIZE = (819, 750)
STORE_SIZES = (704, 776)


def movie_page(w, movies=MOVIES, size=(SIZE, SIZE), lower=20, upper=40, next_page=5):
    """Every movie aligned and summed with "Run all": 0080 holds the aligned frames, 0100 one sum a
    movie. The run's alert asks for the particle sizes, and Next is refused until they are stored;
    typed and stored, PUPSIZE and PLOWSIZE stand in every record of the outputs, then Next."""
    w.shot("Movie Alignment", "shown")
    w.click(ALIGN_ALL_MOVIES)
    w.click(SUM_ALL_MOVIES)
    w.click(RUN_ALL)
    w.answer(key="Return", text="You did not yet specify the size of the particles.", timeout=frame.WALK_TIMEOUT)
    sums = w.wait_run("0100_MICROGRAPH_MOVIE_SUMS")
    aligned = w.keys()["0080_MICROGRAPH_MOVIE_ALIGNED"]
    frames = frame.check_pair(w.work / aligned, None, size)
    frame.check_pair(w.work / sums, movies, size)
    assert len(frames.headers) % movies == 0 and len(frames.headers) >= movies
    # "Create Power-spectra to check results" of the sums is ticked as built: the summing after
    # the alignment makes them too
    assert w.transcript("serentil")[-1].answer("SUM_SPECTRA") == "YES"
    frame.check_pair(w.work / w.keys()["0104_MICROGRAPH_MOVIE_SUMS_PSPECTRUM"])
    w.shot("Movie Alignment", "results")
    before = w.title()
    w.click(frame.NEXT)
    w.answer(key="Return", text="Store these sizes before moving to the next page.")
    assert w.title() == before, "Next left the page with the particle sizes not stored"
    w.type_field(LOWER_SIZE, str(lower))
    w.type_field(UPPER_SIZE, str(upper))
    w.key("Tab")
    w.click(STORE_SIZES)
    kxgui.poll(lambda: set(header_values(w.work / sums, "PUPSIZE")) == {upper}, 10, "the sizes in the movie sums")
    for base in (aligned, sums):
        headers = kp.read_headers(str(w.work / base))
        assert {h["PUPSIZE"] for h in headers} == {upper}, base
        assert {h["PLOWSIZE"] for h in headers} == {lower}, base
    w.no_dialog()
    w.shot("Movie Alignment", "sizes stored")
    w.next("the page after the movie alignment", page=next_page)
    return sums


def walk(w):
    """Pages 0 to 4 of the guided route; ends with page 5 shown. The input's scale is the walk's
    (frame.movie_fixture: 3 movies of 4 frames of 256² unless the benchmark asks for more)."""
    movies, frames, size = frame.movie_fixture()
    began = time.monotonic()
    stack, models = make_movies(w.work, movies, frames, size)
    w.fixture_seconds += time.monotonic() - began
    start_page(w, make_directory=True)
    imported = import_page(w, "MRC", [stack], frames=frames, count=movies * frames, size=(size, size))
    assert {h["PIXSIZE"] for h in kp.read_headers(str(w.work / imported))} == {np.float32(PIXEL_SIZE_A)}, \
        "the import did not keep the movies' pixel size"
    w.next("the project page")
    project_page(w, imported, pixel_size=PIXEL_SIZE_A, records=movies * frames, from_import=True)
    w.next("the camera page")
    camera_page(w, imported, movies * frames, size=(size, size), use_all=True)
    w.next("the movie page")
    movie_page(w, movies=movies, size=(size, size))
    if (movies, frames, size) == (MOVIES, FRAMES, SIZE):   # at the walk's own scale
        alignment_pays(w, models, frames)
    w.checkpoint("after_a")
