"""Running the installed fx2fx on an answer file, for the conversion tests."""
import os

import numpy as np

import korvex_pair as kp
import kxtest

FX2FX = kxtest.program("fx2fx", "fx2fx")
TAG = "fxconv"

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
