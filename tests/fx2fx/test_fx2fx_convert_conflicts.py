"""Data-type conflicts of fx2fx: each choice against numpy's computation of its formula, with the note
of the case written once per run (two images each, raw data to raw data)."""
import numpy as np
import pytest

from fx2fx_run import RAW_STACK, fx2fx

# The note lines of the catalogue.
L = {
    1: "**NOTE: Input format is signed PACK/byte.",
    2: "        Signed PACK values can range from -128 to 127",
    3: "        Usually PACK values are unsigned and can range from 0 to 255",
    4: "        There is no other export format available to avoid",
    5: "        a possible conflict.",
    6: "        So negative densities will be set to 0",
    7: "        Negative densities will be set to 0",
    9: "        To avoid possible conflicts 128 will be added to all densities",
    10: "        To avoid possible conflicts image densities will be scaled",
    13: "        To avoid possible conflicts densities will be scaled to 0 - 255",
    14: "        Usually PACK values are unsigned can range from 0 to 255",
    25: "        Usually INTG values are signed and can range from -32768 to 32767",
    47: "**NOTE: Input format is unsigned INTG/short.",
    49: "        So too large densities are set to 32767",
    50: "        to -32768 - 32767 (INTG/short)",
    51: "        Too large densities will be set to 32767",
    52: "        To avoid possible conflicts 32768 will be subtracted from all densities",
    59: "        Output format is INTG/short.",
    63: "        the range of the output INTG values",
    75: "**NOTE: Input format is REAL/float.",
    66: "        Too small densities will be set to -32768",
    77: "        The range of the input REAL values is larger than",
    88: "        to -32768 to 32767 (INTG/short)",
}
THRESHOLDED = ["**NOTE: To avoid possible format conflicts densities have",
               "        been thresholded to fit to output format"]
SHIFTED = ["**NOTE: To avoid possible format  conflicts densities are shifted"]


def scaled_note(type_text):
    return ["**NOTE: To avoid possible format conflicts images are",
            "        scaled to the output format " + type_text]


def scale(v, lo, hi):
    """Each image spread over lo..hi: (v - min) / (max - min) x width + lo."""
    out = np.empty_like(v, dtype=np.float64)
    for k, img in enumerate(v.astype(np.float64)):
        out[k] = (img - img.min()) / (img.max() - img.min()) * (hi - lo) + lo
    return out


SPACK = np.array([[[-100, -5, 0, 7], [50, 127, -128, 3]], [[1, 2, -3, 4], [120, -120, 0, 9]]], np.int8)
UINTG = np.array([[[0, 100, 40000, 65535], [32767, 32768, 7, 1]], [[5, 6, 7, 8], [60000, 2, 3, 4]]], np.uint16)
REAL = np.array([[[-2.5, 0.25, 1e4, 3], [7, -9, 11, 0]], [[1, 2, 3, 4], [5, 6, 7, 8.5]]], np.float32)

CASES = [
    # id, import (typed, data), export (type, sign), preference, numpy type written, expected values, notes
    ("spack-threshold", ("SPACK", SPACK), ("PACK", "STANDARD"), "THRESHOLD_DENSITIES", "u1",
     lambda v: np.clip(v, 0, 255), [[1, 2, 14, 7], THRESHOLDED]),
    ("spack-shift", ("SPACK", SPACK), ("PACK", "STANDARD"), "SHIFT_DENSITIES", "u1",
     lambda v: v.astype(np.int64) + 128, [[1, 2, 3, 9], SHIFTED]),
    ("spack-change-forced-threshold", ("SPACK", SPACK), ("PACK", "STANDARD"), "CHANGE_DATA_FORMAT", "u1",
     lambda v: np.clip(v, 0, 255), [[1, 2, 3, 4, 5, 6], THRESHOLDED]),
    ("spack-scale", ("SPACK", SPACK), ("PACK", "STANDARD"), "SCALE_DENSITIES", "u1",
     lambda v: scale(v, 0, 255), [[1, 2, 3, 13], scaled_note("PACK")]),
    ("spack-into-both-signs", ("SPACK", SPACK), ("AUTOMATIC", None), "THRESHOLD_DENSITIES", "i1",
     lambda v: v, []),
    ("spack-into-signed-intg", ("SPACK", SPACK), ("INTG", "STANDARD"), "CHANGE_DATA_FORMAT", "<i2",
     lambda v: v, []),
    ("spack-change-unsigned-long", ("SPACK", SPACK), ("LONG", "UNSIGNED"), "CHANGE_DATA_FORMAT", "<u4",
     lambda v: np.clip(v, 0, None), [[1, 2, 3, 4, 5, 6], THRESHOLDED]),
    ("uintg-shift", ("UINTG", UINTG), ("INTG", "SIGNED"), "SHIFT_DENSITIES", "<i2",
     lambda v: v.astype(np.int64) - 32768, [[47, 52], SHIFTED]),
    ("uintg-change-forced-threshold", ("UINTG", UINTG), ("INTG", "SIGNED"), "CHANGE_DATA_FORMAT", "<i2",
     lambda v: np.clip(v, -32768, 32767), [[47, 4, 5, 49], THRESHOLDED]),
    ("uintg-threshold", ("UINTG", UINTG), ("INTG", "SIGNED"), "THRESHOLD_DENSITIES", "<i2",
     lambda v: np.clip(v, -32768, 32767), [[47, 25, 51], THRESHOLDED]),
    ("uintg-scale", ("UINTG", UINTG), ("INTG", "SIGNED"), "SCALE_DENSITIES", "<i2",
     lambda v: scale(v, -32768, 32767), [[47, 25, 10, 50], scaled_note("INTG")]),
    # an integer export of real data asks the scale question in place of the preference
    # NO keeps the values: only those outside the type's range would be cut to it
    ("real-scale-not-requested", ("REAL", REAL), ("INTG", "STANDARD"), "NO", "<i2",
     lambda v: v, [[75, 59, 77, 63, 51, 66]]),
    ("real-scale-requested", ("REAL", REAL), ("INTG", "STANDARD"), "YES", "<i2",
     lambda v: scale(v, -32768, 32767),
     [["**NOTE: As requested input image(s) are scaled", "        to the output format INTG"]]),
]


def text(note):
    return [L[n] if isinstance(n, int) else n for n in note]


@pytest.mark.parametrize("imported, exported, preference, dtype, formula, notes", [c[1:] for c in CASES],
                         ids=[c[0] for c in CASES])
def test_conflict_choices(tmp_path, imported, exported, preference, dtype, formula, notes):
    typed, data = imported
    (tmp_path / "in.raw").write_bytes(data.tobytes())
    answers = {**RAW_STACK, "OFF_TYPE": typed, "OFF2D_N_IMAGE": "2", "OFF2D_DIM": "2,4", "FORMAT_OUT": "RAW_IMAGE",
               "OUT2D_MULT_WITH_EXTENSION": "out.raw", "OFFSET_TYPE": exported[0], "OFFSET_SIGN": exported[1]}
    if preference in ("YES", "NO"):
        answers["ASK_SCALE_DENS"] = preference
        answers["KEEP_TYPE"] = None
    else:
        answers["KEEP_TYPE"] = preference
    r = fx2fx(tmp_path, answers)
    assert r.status == 0, r.stdout[-3000:]
    asked = "Scale densities to output format" in r.stdout
    assert asked == (preference in ("YES", "NO"))
    # values: the formula, then the writer's conversion (toward zero, within the type's range)
    info = np.iinfo(np.dtype(dtype))
    expected = np.trunc(np.clip(np.asarray(formula(data), np.float64), info.min, info.max)).astype(dtype)
    np.testing.assert_array_equal(np.fromfile(tmp_path / "out.raw", dtype).reshape(data.shape), expected)
    # every note of the case once, between empty lines, though two images had the conflict
    out = r.stdout.replace("\n \n", "\n\n")
    for note in notes:
        lines = text(note)
        assert out.count("".join(" %s\n" % l for l in lines)) == 1, (lines, r.stdout)
        assert out.count(" " + lines[0] + "\n") == 1
    # and no other note
    assert out.count(" **NOTE: ") == len(notes), r.stdout
    # a note of the catalogue stands between empty lines
    if notes and isinstance(notes[0][0], int):
        first = text(notes[0])
        assert "\n\n" + "".join(" %s\n" % l for l in first) + "\n" in out
