"""Running the installed fx2fx from an answer file in a test's working directory, with nothing on
standard input, and the checks every conversion test shares: the answers of the common conversions
(suite's pair and raw data; the format families; a base every import can start from), the run itself
(plain, or with its memory bounded), and what a converted or a refused run must show."""
import os
import resource
import subprocess
import sys

import numpy as np

import korvex_pair as kp
import kxtest

# the generators and readers of the format tests (tests/formats) are importable by the tests here
sys.path.insert(0, str(kxtest.SOURCE / "tests" / "formats"))

FX2FX = kxtest.program("fx2fx", "fx2fx")
TAG = "fxconv"
LITTLE, BIG = kp.LITTLE, kp.BIG

# The questions every conversion into the suite's format answers the same way.
COMMON = {"PIXEL_SIZE": "1", "VOXEL_SIZE": "1", "REVERSE_WANTED": "YES", "KEEP_TYPE": "THRESHOLD_DENSITIES",
          "ASK_SCALE_DENS": "YES", "SET_HEADER_VALUES_WANTED": "NO", "ASK_IF_MOVIE_GENERAL": "NO",
          "NAME_OPTION_SINGLE": "NAME_OF_IMPORT_FILES", "NAME_OPTION_MULT": "NAME_OF_IMPORT_FILES"}

# A stack of the suite's format, locations first to last, into a pair.
KORVEX_STACK = {**COMMON, "INP_2D_OR_3D": "2D", "FORMAT_INP": "KORVEX",
                "SET_IMP_FORMAT_2D_MULT_KORVEX": "STACKED_IMAGE_FILE", "IMP2D_MULT_NO_EXTENSION": "in",
                "FORMAT_OUT": "KORVEX", "OUT2D_MULT_NO_EXTENSION": "out"}

# One raw image (RAW_IMAGE: no offset) into a pair.
RAW_IMAGE = {**COMMON, "INP_2D_OR_3D": "2D", "FORMAT_INP": "RAW_IMAGE",
             "SET_IMP_FORMAT_2D_MULT_GENERAL": "SINGLE_IMAGE_FILE", "IMP2D_WITH_EXTENSION": "in.raw",
             "OFF_TYPE": "REAL", "OFF_UPSD": "NO", "CPUIMPU": "LINUX", "FORMAT_OUT": "KORVEX",
             "OUT2D_NO_EXTENSION": "out"}

# A raw stack of images into a pair.
RAW_STACK = {**RAW_IMAGE, "SET_IMP_FORMAT_2D_MULT_GENERAL": "STACKED_IMAGE_FILE",
             "IMP2D_MULT_WITH_EXTENSION": "in.raw", "OUT2D_MULT_NO_EXTENSION": "out"}

# A set of raw single-image files img1.raw, img2.raw, ... into one stack.
RAW_SET = {**RAW_IMAGE, "SET_IMP_FORMAT_2D_MULT_GENERAL": "SET_OF_MANY_IMAGE_FILES",
           "IMPORT_MANY_INTERACTIVE_OR_FILE": "ROOTNAME_AND_NUMBER", "IMPORT_MANY_ROOTNAME_2D": "img",
           "IMPORT_MANY_INPUT_NUMBER_2D": "1,3", "IMPORT_MANY_LOC_LENGTH": "0", "IMPORT_MANY_EXTENSION": "raw",
           "OFF2D_N_IN_FILE": "1", "OUT2D_MULT_NO_EXTENSION": "out"}

# One raw volume into a pair.
RAW_VOLUME = {**COMMON, "INP_2D_OR_3D": "3D", "FORMAT_INP": "RAW_IMAGE",
              "SET_IMP_FORMAT_3D_MULT_GENERAL": "SINGLE_VOLUME_FILE", "IMP3D_WITH_EXTENSION": "in.raw",
              "OFF_TYPE": "REAL", "OFF_XYZ": "KORVEX", "CPUIMPU": "LINUX", "FORMAT_OUT": "KORVEX",
              "SET_EXP_3D_FORMAT_3D": "VOLUME_FILE", "OUT3D_SINGLE3D_NO_EXTENSION": "out"}

# A pair into a raw file.
# The pair's element type is not known to the dialogue, so an integer export asks whether to scale.
KORVEX_TO_RAW = {**KORVEX_STACK, "FORMAT_OUT": "RAW_IMAGE", "OFFSET_TYPE": "REAL", "OFFSET_SIGN": "STANDARD",
                 "ASK_SCALE_DENS": "NO",
                 "OUT2D_MULT_WITH_EXTENSION": "out.raw"}


def fx2fx(tmp_path, answers, args=(), env=None, timeout=120):
    """fx2fx with the answers (code: answer) from "answers.txt" in tmp_path; nothing on standard input."""
    text = "".join("%s: %s\n" % (k, v) for k, v in answers.items() if v is not None)
    (tmp_path / "answers.txt").write_text(text)
    extra = {"KORVEX_PID": TAG}
    extra.update(env or {})
    return kxtest.run([FX2FX, "ZUNO_INP", "answers.txt", *args], tmp_path, env=extra, unset=("KORVEX_BATCH",),
                      timeout=timeout)


def block(r, first):
    """The lines of the print-out from the one starting with `first` up to the next empty line."""
    lines = r.stdout.split("\n")
    start = next(i for i, l in enumerate(lines) if l.startswith(first))
    end = next((i for i in range(start, len(lines)) if lines[i].strip() == ""), len(lines))
    return lines[start:end]


def logs(tmp_path):
    return sorted(p.name for p in tmp_path.glob("fx2fx_*.log"))


def pair_exists(base):
    return any(os.path.exists(p) for p in kp.pair_paths(base))


def assert_statistics(header, values):
    """AVDENS, SIGMA, DENSMIN and DENSMAX of a written header against numpy (float32 header words)."""
    v = np.asarray(values, np.float64)
    for label, want in (("AVDENS", v.mean()), ("SIGMA", v.std()), ("DENSMIN", v.min()), ("DENSMAX", v.max())):
        assert header[label] == np.float32(want) or abs(header[label] - want) <= 1e-5 * max(1.0, abs(want)), \
            (label, header[label], want)


_korvex_import = {}


def korvex_import_available(tmp_path_factory):
    """Whether this installation reads the suite's format as an import yet (a probe conversion)."""
    if "ok" not in _korvex_import:
        d = tmp_path_factory.mktemp("probe")
        kp.write_pair(d / "in", np.zeros((2, 2), np.float32))
        r = fx2fx(d, {**KORVEX_STACK, "SET_IMP_FORMAT_2D_MULT_KORVEX": "SINGLE_IMAGE_FILE", "IMP2D_NO_EXTENSION": "in",
                      "OUT2D_NO_EXTENSION": "out"})
        _korvex_import["ok"] = "Image format not available in this installation: KORVEX" not in r.stdout
    return _korvex_import["ok"]


def fx2fx_mode(tmp_path, mode, answers, timeout=120):
    """fx2fx started with a mode word, as the front end starts it: the answers stand as the stored
    defaults and each question is answered with an empty line (take the default)."""
    text = "".join("%s:  %s\n" % (k, v) for k, v in answers.items() if v is not None)
    (tmp_path / "_fx2fx.dff").write_text(text)
    return kxtest.run([FX2FX, mode], tmp_path, answers=[""] * 80, env={"KORVEX_PID": TAG},
                      unset=("KORVEX_BATCH",), timeout=timeout)


# ---- the conversions of the format families ---------------------------------------------------------

# Answers every family conversion may be asked; a run takes those its dialogue asks for.
FAMILY_COMMON = {
    "INP_2D_OR_3D": "2D", "SET_IMP_FORMAT_2D_MULT_GENERAL": "SINGLE_IMAGE_FILE",
    "SET_IMP_FORMAT_2D_SINGLE": "SINGLE_IMAGE_FILE", "SET_IMP_FORMAT_2D_MULT_KORVEX": "SINGLE_IMAGE_FILE",
    "ASK_IF_MOVIE_GENERAL": "NO",
    "TIFF_FORMAT_IN": "GREY_SCALE_IMAGE", "TIFF_FORMAT_OUT": "GREY_SCALE_IMAGE",
    "SET_EXP_2D_MULT_FORMAT_2D_MULT": "STACKED_IMAGE_FILE",
    "PIXEL_SIZE": "1", "REVERSE_WANTED": "YES", "KEEP_TYPE": "CHANGE_DATA_FORMAT", "ASK_SCALE_DENS": "NO",
    "SET_HEADER_VALUES_WANTED": "NO", "NAME_OPTION_SINGLE": "NAME_OF_IMPORT_FILES",
    "RGB_WEIGHTING_STANDARD": "YES",
}


def answers_for(import_format, name, export_format, out, stack=False, **more):
    """The answers of a conversion of the file `name` into `out`. A KORVEX name has no extension."""
    a = dict(FAMILY_COMMON)
    a["FORMAT_INP"] = import_format
    a["FORMAT_OUT"] = export_format
    if stack:
        a["SET_IMP_FORMAT_2D_MULT_GENERAL"] = "STACKED_IMAGE_FILE"
        a["SET_IMP_FORMAT_2D_MULT_KORVEX"] = "STACKED_IMAGE_FILE"
    for code in ("IMP2D_WITH_EXTENSION", "IMP2D_NO_EXTENSION", "IMP2D_WITH_EXT_TIFF", "IMP2D_WITH_EXT_JPEG",
                 "IMP2D_MULT_WITH_EXTENSION", "IMP2D_MULT_NO_EXTENSION", "IMPORT_TIFF_RGB"):
        a[code] = name
    for code in ("OUT2D_NO_EXTENSION", "OUT2D_WITH_EXTENSION", "OUT2D_MULT_NO_EXTENSION",
                 "OUT2D_MULT_WITH_EXTENSION", "OUT2D_MULT_ROOTNAME"):
        a[code] = out
    a.update(more)
    return a


def convert(tmp_path, import_format, name, export_format, out, stack=False, **more):
    return fx2fx(tmp_path, answers_for(import_format, name, export_format, out, stack, **more), timeout=60)


# ---- a base every import starts from, and a run with its memory bounded -----------------------------

# Enough for every small fixture; a header that makes the run ask for more is a fault.
MEMORY_LIMIT = 1 << 30

# Answers every such conversion shares; each test adds the import and export it needs.
BASE = {"INP_2D_OR_3D": "2D", "SET_IMP_FORMAT_2D_SINGLE": "SINGLE_IMAGE_FILE",
        "SET_IMP_FORMAT_2D_MULT_GENERAL": "SINGLE_IMAGE_FILE", "SET_IMP_FORMAT_3D_SINGLE": "SINGLE_VOLUME_FILE",
        "SET_IMP_FORMAT_3D_MULT_GENERAL": "SINGLE_VOLUME_FILE", "FORMAT_OUT": "KORVEX",
        "OUT2D_NO_EXTENSION": "out", "OUT2D_MULT_NO_EXTENSION": "out", "OUT3D_SINGLE3D_NO_EXTENSION": "out",
        "SET_EXP_3D_FORMAT_3D": "VOLUME_FILE", "PIXEL_SIZE": "1.5", "VOXEL_SIZE": "1.5", "REVERSE_WANTED": "YES",
        "KEEP_TYPE": "T", "ASK_SCALE_DENS": "YES", "SET_HEADER_VALUES_WANTED": "NO",
        "NAME_OPTION_SINGLE": "NAME_OF_IMPORT_FILES", "ASK_IF_MOVIE_GENERAL": "NO"}

IMPORT_CODES = ("IMP2D_WITH_EXTENSION", "IMP2D_MULT_WITH_EXTENSION", "IMP3D_WITH_EXTENSION",
                "IMP2D_NO_EXTENSION", "IMP3D_NO_EXTENSION", "IMP2D_MULT_NO_EXTENSION", "IMP3D_MULT_NO_EXTENSION")


def _limit():
    resource.setrlimit(resource.RLIMIT_AS, (MEMORY_LIMIT, MEMORY_LIMIT))


def fx2fx_bounded(tmp_path, import_file=None, **answers):
    """fx2fx with BASE, the import file under every file question, and the answers given; its memory
    bounded by MEMORY_LIMIT outside the sanitizer build."""
    codes = dict(BASE)
    if import_file is not None:
        codes.update({c: import_file for c in IMPORT_CODES})
    codes.update(answers)
    text = "".join("%s: %s\n" % (k, v) for k, v in codes.items() if v is not None)
    (tmp_path / "answers.txt").write_text(text)
    bounded = "ASAN_OPTIONS" not in os.environ
    p = subprocess.run([str(FX2FX), "ZUNO_INP", "answers.txt"], cwd=str(tmp_path), stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       env=kxtest.base_env({"KORVEX_PID": "dmsp"}, unset=("KORVEX_BATCH",)), timeout=15,
                       preexec_fn=_limit if bounded else None)
    return kxtest.Result(p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1"))


# ---- what a converted and a refused run show ---------------------------------------------------------

def ok(r):
    """A run that converted: exit status 0 and no error."""
    assert r.status == 0, r.stdout[-3000:] + r.stderr
    assert "**ERROR" not in r.stdout, r.stdout[-3000:]
    return r


converted = ok


def _no_crash(r, what=""):
    for crash in ("Sanitizer", "runtime error", "Segmentation", "Aborted"):
        assert crash not in r.stderr, (what, r.stderr)


def refused(r, what=""):
    """A run that ended through the program's own error exit, with nothing of a crash."""
    assert r.status == 1, (what, r.stdout[-3000:] + r.stderr)
    assert "**ERROR" in r.stdout, what
    assert r.stdout.rstrip().endswith("**ERROR: An error occurred in program/subroutine FX2FX"), (what, r.stdout[-2000:])
    _no_crash(r, what)
    return r


def refused_leaving_nothing(r, tmp_path, message, outputs=("out.hed", "out.img", "out.spi")):
    """A clear refusal: the message, exit 1 through the error exit, nothing left as a result."""
    assert r.status == 1, (r.status, r.stdout[-3000:], r.stderr)
    assert message in r.stdout, r.stdout[-3000:]
    _no_crash(r)
    for name in outputs:
        assert not (tmp_path / name).exists(), name
