"""The guided route from the prepared particle images to the first refinement: page 14 (MSA,
removal, band-pass, "Use all"), page 15 (sort and extract), page 16 (random start-up, "Results are
okay"), page 17 (refinement), then the how-to-continue choice "MSA and Classification Refinement",
which shows page 18.

seed(work) writes what pages 0 to 13 leave: the project file with their keys and the prepared
particle stack (0295) cut from three micrographs of 256 x 256, with the header values the earlier
pages store in every record.
"""
from pathlib import Path

import numpy as np

import korvex_pair as kp
import kxgui
import route_d
import walk as frame

FIRST = 14

PROJECT = ".korvex_project_XXXXroutec"
PREFIX = "r1"
MICROGRAPH = 256
BOX = 32
PARTICLES = 36            # 12 from each of the three micrographs
PIXEL_SIZE = 2.5
PARTICLE_SIZE = 22        # PUPSIZE; PLOWSIZE 18

# Page 14: "Run all" in the middle pane, "Use all" under the result tabs.
MSA1_RUN_ALL = (805, 797)
MSA1_USE_ALL = (1347, 813)
# Page 15: "Run all" at the foot of the middle pane.
SELECT_RUN_ALL = (805, 662)
# Page 17: the field of the last 3D volumes in the left pane.


def _particles(rng):
    """Blobs of three shapes (round, elongated at two angles) on noise, each at a small shift."""
    y, x = np.mgrid[0:BOX, 0:BOX] - (BOX - 1) / 2.0
    images = []
    for n in range(PARTICLES):
        kind = n % 3
        angle = (0.0, 0.6, 2.1)[kind]
        long_, short = (6.0, 6.0) if kind == 0 else (9.0, 4.0)
        dx, dy = rng.normal(scale=1.0, size=2)
        u = (x - dx) * np.cos(angle) + (y - dy) * np.sin(angle)
        v = -(x - dx) * np.sin(angle) + (y - dy) * np.cos(angle)
        blob = np.exp(-0.5 * ((u / long_) ** 2 + (v / short) ** 2))
        images.append((blob + rng.normal(scale=0.25, size=(BOX, BOX))).astype(np.float32))
    return np.stack(images)


def _micrographs(rng):
    return np.stack([rng.normal(scale=1.0, size=(MICROGRAPH, MICROGRAPH)).astype(np.float32) for _ in range(3)])


def _record(n, micrograph_values):
    h = dict(micrograph_values)
    h.update({"LOCMICRO": n // 12 + 1, "IXMICRO": 40 + 16 * (n % 12), "IYMICRO": 60 + 11 * (n % 12),
              "LOCORIG": n + 1, "PUPSIZE": PARTICLE_SIZE, "PLOWSIZE": 18})
    return h


def seed(work):
    """The state after page 13 in an empty working directory."""
    work = Path(work)
    work.mkdir(parents=True, exist_ok=True)
    rng = np.random.default_rng(14)
    values = {"PIXSIZE": PIXEL_SIZE, "VOLTAGE": 300.0, "SPHABER": 2.7, "DEFOCUS1": 18000.0,
              "DEFOCUS2": 17500.0, "DEFANGLE": 30.0, "PGROUP": 1}
    p = PREFIX
    mics = _micrographs(rng)
    for name in ("%s_import" % p, "%s_sums" % p, "%s_prepared" % p, "%s_flipped" % p):
        kp.write_pair(work / name, mics, headers=dict(values, PUPSIZE=PARTICLE_SIZE, PLOWSIZE=18))
    parts = _particles(rng)
    headers = [_record(n, values) for n in range(PARTICLES)]
    for name in ("%s_particles_picked" % p, "%s_particles_prepared" % p):
        kp.write_pair(work / name, parts, headers=headers)
    (work / ("%s_files.lis" % p)).write_text("".join("movie_%d.mrc\n" % i for i in range(1, 4)))
    keys = [
        ("0000_SINGLE_PARTICLES_ANALYIS", ""),
        ("0010_MICROGRAPH_FILE_OF_FILENAMES", "%s_files.lis" % p),
        ("0020_MICROGRAPH_IMPORT", "%s_import" % p),
        ("0030_MICROGRAPH_INPUT", "%s_import" % p),
        ("0040_MICROGRAPH_CAMERA_CORRECTED", "%s_import" % p),
        ("0080_MICROGRAPH_MOVIE_ALIGNED", "%s_import" % p),
        ("0100_MICROGRAPH_MOVIE_SUMS", "%s_sums" % p),
        ("0110_MICROGRAPH_PREPARED", "%s_prepared" % p),
        ("0210_CTF_CORRECT_INPUT_OPTION", "PREPARED_AMPLITUDES"),
        ("0221_MICROGRAPH_FLIP_FINAL", "%s_flipped" % p),
        ("0294_LAST_PARTICLES_PICKED", "%s_particles_picked" % p),
        ("0295_PARTICLES_ORIGINAL", "%s_particles_prepared" % p),
        ("PAGE_00_001_projectName", "ribo"),
        ("PAGE_00_002_prefixName", p),
    ]
    (work / PROJECT).write_text("".join("%s: %s\n" % (k, v) if v else "%s:\n" % k for k, v in keys),
                                encoding="latin-1")
    return work


# ---- the pages ----

def page14(w):
    """MSA and classification with the removal and band-pass that follow it, Next refused until the
    final class averages are taken, then "Use all"."""
    w.shot("First MSA and Classification", "shown")
    runs_before = len(w.transcript("brenvik"))
    w.click(MSA1_RUN_ALL)
    w.wait_run("0375_LAST_CLASSUMS_FILT")
    msa = w.transcript("brenvik")[runs_before:]
    assert [r.answer("MODE") for r in msa] == ["MSA_AND_CLASSIFY", "FILTER"], [r.answer("MODE") for r in msa]
    assert msa[0].answer("INPUT_FILE") == w.keys()["0295_PARTICLES_ORIGINAL"]
    w.shot("First MSA and Classification", "results")
    k = w.keys()
    assert k.get("PAGE_14_045_runButtonName") == "bandpassFilter", k.get("PAGE_14_045_runButtonName")
    for key in ("0340_LAST_EIGENIMAGES", "0350_LAST_CLASSUMS_ALL", "0360_LAST_CLASSUMS_ALIGNED",
                "0370_LAST_CLASSUMS_GOOD", "0375_LAST_CLASSUMS_FILT"):
        frame.check_pair(w.work / k[key])
    assert "0430_CLASSUMS_FOR_NEXT_3D_STARTUP" not in k
    # Next is refused until the final class averages are taken.
    w.click(frame.NEXT)
    w.answer(key="Return", text="Flow chart not completed.")
    assert w.page == FIRST
    w.click(MSA1_USE_ALL)
    final = w.wait_run("0380_LAST_CLASSUMS_FINAL")
    k = w.keys()
    assert k["0430_CLASSUMS_FOR_NEXT_3D_STARTUP"] == final == k["0440_CLASSUMS_FOR_NEXT_3D_RECONSTRUCTION"]
    filtered = frame.check_pair(w.work / k["0375_LAST_CLASSUMS_FILT"])
    frame.check_pair(w.work / final, count=len(filtered.headers), size=(BOX, BOX))
    w.shot("First MSA and Classification", "final class averages")
    w.next("page 15", page=15)


def page15(w):
    """Sorting and extraction of the final class averages: the start-up input (0430)."""
    w.shot("3D Reconstruction: Select Class Averages", "shown")
    before = w.keys()["0430_CLASSUMS_FOR_NEXT_3D_STARTUP"]
    runs_before = len(w.transcript("darmesk"))
    w.click(SELECT_RUN_ALL)
    w.wait_run("0429_CLASSUMS_3D_STARTUP_EXTRACT")
    sort, extract = w.transcript("darmesk")[runs_before:]
    assert (sort.answer("MODE"), sort.answer("INPUT_FILE")) == ("START_SORT", before)
    assert extract.answer("MODE") == "START_EXTRACT"
    w.shot("3D Reconstruction: Select Class Averages", "results")
    k = w.keys()
    assert k["0427_CLASSUMS_3D_STARTUP"] == before
    assert k["0430_CLASSUMS_FOR_NEXT_3D_STARTUP"] != before
    sorted_ = frame.check_pair(w.work / k["0428_CLASSUMS_3D_STARTUP_SORT"], size=(BOX, BOX))
    frame.check_pair(w.work / k["0430_CLASSUMS_FOR_NEXT_3D_STARTUP"], count=len(sorted_.headers), size=(BOX, BOX))
    w.next("page 16", page=16)


def page16(w):
    """The random start-up on the extracted class averages; "Results are okay" goes on."""
    w.shot("3D Reconstruction: Random Start-Up", "shown")
    # the page shown at rest (its galleries' statistics done) before the run, as a user waits
    kxgui.poll(lambda: w.still(), 30, "page 16 at rest")
    runs_before = len(w.transcript("darmesk"))
    # values the class averages lack are asked for first; once stored the run goes on
    route_d.run_giving_header_values(w, "Run all", 16, "the start-up")
    w.wait_run("0460_LAST_3D_STARTUP")
    w.shot("3D Reconstruction: Random Start-Up", "results")
    k = w.keys()
    (startup,) = w.transcript("darmesk")[runs_before:]
    assert startup.answer("MODE") == "MULTIPLE_3D_RANDOM_STARTUP"
    assert startup.answer("INPUT_FILE") == k["0430_CLASSUMS_FOR_NEXT_3D_STARTUP"]
    assert startup.answer("S_POINT_GROUP") == "1"
    volumes = int(startup.answer("S_NUMBER_3D"))
    frame.check_pair(w.work / k["0460_LAST_3D_STARTUP"], count=volumes * BOX, size=(BOX, BOX, BOX))
    w.wait_changed(lambda: w.press("Results are okay. Continue with the next Page"), "page 17")
    w.page = 17
    w.x.wait_drawn(w.win)


def page17(w):
    """The refinement of the start-up volumes; Next asks how to continue."""
    w.shot("3D Reconstruction: Refinement using Anchor Set(s)", "shown")
    startup = w.keys()["0460_LAST_3D_STARTUP"]
    # The volume field presets from the start-up's volumes on the first visit (no refinement has
    # made any yet): the user types nothing. Values an input lacks are asked for, then the run
    # goes on.
    runs_before = len(w.transcript("darmesk"))
    route_d.run_giving_header_values(w, "Run all", 17, "the refinement")
    assert "0490_LAST_3D" in w.keys()
    w.shot("3D Reconstruction: Refinement using Anchor Set(s)", "results")
    k = w.keys()
    (refine,) = w.transcript("darmesk")[runs_before:]
    assert refine.answer("MODE") == "REFINE_MULTIPLE_3D"
    assert (refine.answer("F_VOLUME"), refine.answer("INPUT_FILE")) == (
        startup, k["0440_CLASSUMS_FOR_NEXT_3D_RECONSTRUCTION"])
    started = frame.check_pair(w.work / startup)
    frame.check_pair(w.work / k["0490_LAST_3D"], count=len(started.headers), size=(BOX, BOX, BOX))
    frame.check_pair(w.work / k["0520_LAST_CLASSUMS_USED_IN_3D"], size=(BOX, BOX))
    w.click(frame.NEXT)
    chooser = w.gui.wait_window(name="^How to continue\\?$")
    w.x.wait_drawn(chooser)
    w.press("MSA and Classification Refinement", chooser)
    w.wait_changed(lambda: w.press("&Continue", chooser), "page 18")
    w.x.wait_no_window(name="^How to continue\\?$")
    w.page = 18
    w.x.wait_drawn(w.win)
    w.shot("MSA and Classification", "shown")


def walk(w):
    # the particles' box is the one the picking pages chose (the seed's, or the route's own)
    global BOX
    BOX = frame.check_pair(w.work / w.keys()["0295_PARTICLES_ORIGINAL"]).headers[0]["IXLP"]
    page14(w)
    page15(w)
    page16(w)
    page17(w)
    w.checkpoint("after_c")
