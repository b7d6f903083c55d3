"""volcmp up to its comparisons: the mode words, the questions in their order for each curve family
and scheme (terminal, answer file and question records), refused answers, and the set-up's checks of
the input and reference files. The driver stops where the comparisons would begin and prints the
settings as "@NAME=value" lines."""
import re

import numpy as np
import pytest

import korvex_pair as kp
import kxtest

DRV = kxtest.driver("kx_volcmp_setup")
VOLCMP = kxtest.program("threed", "volcmp")
TAG = "vcpy"


def volumes(path, count, n=8, nz=None, pixsize=1.5, seed=1):
    nz = nz or n
    data = np.random.default_rng(seed).random((count * nz, n, n)).astype(np.float32)
    kp.write_pair(path, data, headers={"IZLP": nz, "PIXSIZE": pixsize})
    return data


def images(path, count, nx=16, ny=12, pixsize=1.5, seed=2):
    data = np.random.default_rng(seed).random((count, nx, ny)).astype(np.float32)
    kp.write_pair(path, data, headers={"PIXSIZE": pixsize})
    return data


@pytest.fixture
def wd(tmp_path):
    volumes(tmp_path / "v", 3)
    volumes(tmp_path / "r", 2)
    images(tmp_path / "s", 4)
    return tmp_path


def run(wd, answers=(), args=(), batch=False, prog=DRV, gui=False):
    gui_file = wd / ("acc_" + TAG + ".gui")
    if gui:
        gui_file.write_text("")
    else:
        gui_file.unlink(missing_ok=True)
    env = {"KORVEX_PID": TAG}
    if batch:
        env["KORVEX_BATCH"] = "1"
    return kxtest.run([prog, *args], wd, answers=list(answers), env=env, unset=() if batch else ("KORVEX_BATCH",))


def answer_file(wd, codes, batch=True, prog=DRV):
    (wd / "answers.txt").write_text("".join("%s: %s\n" % kv for kv in codes.items()))
    return run(wd, args=["ZUNO_INP", "answers.txt"], batch=batch, prog=prog)


def settings(r):
    """The driver's settings; a name printed twice (after the dialogue and after the set-up) keeps
    its last value, the first one under the name + "@dialogue"."""
    out = {}
    for line in r.stdout.splitlines():
        m = re.search(r"@(\w+)=(.*)$", line)
        if m:
            k, v = m.groups()
            if k in out and k + "@dialogue" not in out:
                out[k + "@dialogue"] = out[k]
            out[k] = v
    return out


def in_order(text, parts):
    """True when the parts occur in the text one after the other."""
    at = 0
    for p in parts:
        at = text.find(p, at)
        if at < 0:
            return False
        at += len(p)
    return True


# Answers of a volume FSC run against one reference: mode, anisotropic, scheme, files, PLT, CSV,
# sigma, point group, filling degree, voxel size, terminal output.
FSC_ONE = ["FSC", "NO", "ONE", "v", "r,1", "out", "NO", "3", "D7", "66", "0", "NO"]


def test_volume_fsc_one_reference_full_run(wd):
    r = run(wd, ["?"] + FSC_ONE)
    assert r.status == 0, r.stdout[-3000:]
    # "?" shows the question's help text and asks again.
    assert "  Which curve to compute between the volumes: FSC (Fourier shell\n" in r.stdout
    s = settings(r)
    assert s["MODE_CRITERION"] == "FSC" and s["FLAGS"] == "TFFFF" and s["HALF_BIT"] == "T"
    assert s["SCHEME"] == "TFFFF" and s["FILE1"] == "v 0 0" and s["FILE2"] == "r 1 1"
    assert s["POINTGROUP"] == "D7" and float(s["FILL"]) == pytest.approx(0.66)
    assert float(s["SYMMETRY_FACTOR"]) == 14
    assert " Point-group symmetry used is       : D7\n Symmetry factor for threshold curve: 14\n" in r.stdout
    # Voxel size 0: both headers give 1.5.
    assert float(s["APV"]) == 1.5 and float(s["APV@dialogue"]) == 0
    assert s["SIZE"] == "8 8 8" and s["RANGE1"].split()[:2] == ["1", "3"] and s["LL_DENS"] == "1024"
    assert s["MAXRING"] == "4" and s["OPEN"] == "TT" and s["PLT"] == "T out.plt"
    assert (wd / "out.plt").exists() and not (wd / "out.csv").exists()
    order = ["Mode of operation", 'Additional "anisotropic" FSC curves wanted', "Mode of operation",
             "Input file, 3D loc#s", "Reference file, ONE 3D loc", "Output FSC (PLT) filename",
             "Create additional CSV output file", "Threshold for FSC curve (sigma)",
             "Point-group symmetry of the 3D volumes", "Filling degree",
             "Voxel size in Angstroms (0:read header)", "Graphics output also in terminal window"]
    assert in_order(r.stdout, order)


# (program arguments, answers, expected settings, prompts that must not be shown)
DIALOGUES = [
    # "ANISOTROPIC" asks no ANISOTROPIC_FSC question; side views chosen.
    ((), ["ANISOTROPIC", "SIDE", "ONE", "v", "r,1", "out", "NO", "3.5", "C1", "1", "1", "NO"],
     {"MODE_CRITERION": "FSC/TOP", "ANISO": "TFT 60.000000", "SIGMA": "3.500000", "FILL": "1.000000"},
     ["Additional"]),
    # Plain FSC, anisotropic curves wanted: top views by default.
    ((), ["FSC", "YES", "", "ONE", "v", "r,1", "out", "NO", "3", "C1", "1", "1", "NO"],
     {"MODE_CRITERION": "FSC/TOP", "ANISO": "TTF 60.000000"}, []),
    # "FRC" in volume mode switches to image mode: the FRC questions, no point group.
    ((), ["FRC", "ONE", "s", "s,2", "out", "NO", "3", ".5", "1", "NO"],
     {"MODE_CRITERION": "FRC", "THREED_OPERATION": "F", "POINTGROUP": "C1", "FILE2": "s 2 2", "SAME_FILE": "T"},
     ["Point-group", "Additional"]),
    # Image mode from the arguments, the mode question answered by them.
    (("MOD2D", "FRC"), ["ONE", "s", "s,3", "out", "NO", "3", ".5", "1", "NO"],
     {"MODE_CRITERION": "FRC", "THREED_OPERATION": "F", "GUI_RUN": "F"}, ["Mode of operation:\n  FRC"]),
    # The 2D argument pair is compared as passed: lower case stays volume mode.
    (("2d_3d", "2D_IMAGE"), ["FCI", "PAIRS", "YES", "v", "out", "NO", "1", "NO"],
     {"MODE_CRITERION": "FCI", "THREED_OPERATION": "T", "SCHEME": "FFFTF", "WEIGH": "T", "RANGE1": "1 2 1 16"},
     []),
    # Image mode default answer, returned unchanged, is ring correlation.
    (("2D_3D", "2D_IMAGE"), ["", "SEQ", "s", "out", "NO", "3", ".5", "1", "NO"],
     {"MODE_CRITERION": "FRC", "THREED_OPERATION": "F", "SCHEME": "FFTFF"}, []),
    # Long names are tested on their own length.
    ((), ["FOURIER-RING-PHASE-RESIDUAL", "NO_NORM", "s,1,2", "s2", "out", "NO", "1", "NO"],
     {"MODE_CRITERION": "FRPR", "FLAGS": "FFTFF", "THREED_OPERATION": "F", "SCHEME": "FTFFT",
      "FILE2": "s2 1 2"}, []),
    ((), ["DPR", "PARALLEL", "v,2,3", "r", "out", "YES", "1", "NO"],
     {"MODE_CRITERION": "DPR", "FLAGS": "FFFTF", "SCHEME": "FTFFF", "FILE2": "r 2 3", "CSV": "T out.csv",
      "RANGE1": "2 2 9 16"}, []),
    # A GUI run is chosen by the upper-cased first argument, on seven characters.
    (("gui_fsc_seq",), ["FSPR", "ONE", "v", "r,2", "out", "NO", "1", "NO"],
     {"GUI_RUN": "T", "MODE_CRITERION": "FSPR", "THREED_OPERATION": "T"}, []),
]


@pytest.mark.parametrize("args,answers,expected,absent", DIALOGUES)
def test_modes_and_schemes(wd, args, answers, expected, absent):
    images(wd / "s2", 4, seed=5)
    r = run(wd, answers, args=args)
    assert r.status == 0, r.stdout[-3000:]
    s = settings(r)
    for k, v in expected.items():
        assert s[k] == v, (k, r.stdout[-2500:])
    for text in absent:
        assert text not in r.stdout


def test_parallel_second_file_takes_range_of_first_and_ranges_are_matched(wd):
    volumes(wd / "ten", 10)
    volumes(wd / "seven", 7)
    r = run(wd, ["FSC", "NO", "PAR", "ten,2,10", "seven", "out", "NO", "3", "C1", ".5", "1", "NO"])
    s = settings(r)
    assert s["FILE2"] == "seven 2 10"
    # File 2 has volumes 2..7 (corrected): 6 comparisons, the input ends at 2 + 5.
    assert s["RANGE2"].split()[:2] == ["2", "7"] and s["RANGE1"].split()[:2] == ["2", "7"]


def test_refused_answers_are_asked_again(wd):
    images(wd / "s2", 4, seed=5)
    r = run(wd, ["XYZ", "FSC", "NO", "WRONG", "PAR", "missing", "v", "v", "r", "out", "NO", "5", "1.5", "C1", "1",
                 "1", "NO"])
    assert r.status == 0, r.stdout[-3000:]
    out = r.stdout
    assert out.count("**ERROR: Option specified incorrectly") == 2
    assert "**ERROR: No such KORVEX file" in out
    assert "**ERROR: 3D input file #1 must be different from 3D input file #2" in out
    assert "**ERROR: The desired value has to be" in out
    assert "**WARNING: Threshold value < 2 set to 2" in out
    s = settings(r)
    assert s["SIGMA"] == "2.000000" and s["FILE2"].startswith("r ")


def test_batch_refusal_ends_the_run(wd):
    r = answer_file(wd, {"MODE": "XYZ"})
    assert r.status == 1 and "**ERROR: Option specified incorrectly" in r.stdout and "@SETUP" not in r.stdout


def iii_codes(inp, size, centre, ref="SUM_HALF_DATASETS", mode="FRC"):
    return {"MODE": "III", "III_REF_OPT": ref, "RADIALLY_WEIGH_FCI_CURVE": "NO", "INPUT_FILE_III": inp,
            "SUB_IMAGES_SIZES": size, "SUB_IMAGES_COORDINATES": centre, "III_MODE": mode,
            "PLT_OUT_FSC": "iii", "PLT_OUT_FCI": "iii", "USE_CSV": "NO", "ANGSTROM_PER_VOXEL": "1",
            "FULL_OUT": "NO"}


# (centre answered, first pixel of the box counted from 1): the box may leave the image, where it
# holds zeros.
CUTS = [("0,0", (17, 13)), ("2,3", (-2, 0)), ("40,30", (36, 27)), ("100,100", (96, 97))]


@pytest.mark.parametrize("centre,start", CUTS)
def test_information_in_images_cuts_aligns_and_compares_in_sequence(wd, centre, start):
    data = images(wd / "big", 3, nx=40, ny=30)
    r = answer_file(wd, iii_codes("big", "8,6", centre))
    assert r.status == 0, r.stdout[-3000:]
    s = settings(r)
    assert s["MODE_CRITERION"] == "FSC" and s["FLAGS"] == "TTFFT" and s["III_REF"] == "FTT"
    # No threshold questions: the threshold curves take the questions' defaults.
    assert (s["SIGMA"], s["FILL"], s["POINTGROUP"]) == ("3.000000", "0.660000", "C1")
    # The centroid message (the sum of halves sets the centroid flag too), the alignment, then the
    # set-up of a sequential comparison of the aligned sub-images.
    assert "** Aligning sub-images to centroid" in r.stdout and "@SETUP" in r.stdout
    assert s["OPEN"][0] == "T"  # the set-up opened the aligned file (once: both sides are that file)
    assert kp.read_pair(wd / "big_align.hed").stack().shape == (3, 8, 6)
    assert (wd / "Total_Sum_of_Aligned_Images.hed").exists()
    # The cut sub-images, one per image, in order.
    scratch = list(wd.glob("scratch_*.hed"))
    assert len(scratch) == 1
    cut = kp.read_pair(scratch[0]).stack()
    padded = np.zeros((3, 40 + 200, 30 + 200), np.float32)
    padded[:, 100:140, 100:130] = data
    x0, y0 = start[0] - 1 + 100, start[1] - 1 + 100
    np.testing.assert_array_equal(cut, padded[:, x0:x0 + 8, y0:y0 + 6])


def test_information_in_images_refuses_volumes(wd):
    r = answer_file(wd, iii_codes("v", "4,4", "0,0", ref="FIRST", mode="FCI"))
    assert r.status == 1
    assert (" **ERROR: INFORMATION_IN_IMAGES is a measure for 2D images\n"
            "          but the input file contains a 3D volume\n") in r.stdout
    assert not list(wd.glob("scratch_*"))


def test_question_records_in_gui_wrapper_mode(wd):
    (wd / "_volcmp.dff").write_text("MODE: FCI\nREF_OPT: SEQUENTIAL_COMPARISON\nINPUT_FILE_SEQUENTIAL_3D: v\n"
                                    "PLT_OUT_FCI: out\n")
    r = run(wd, prog=VOLCMP, gui=True)
    assert r.status == 0, r.stdout[-2000:]
    codes = re.findall(r"^([A-Z_0-9]+):\S*volcmp\.hlp$", r.stdout, re.M)
    assert codes == ["MODE", "REF_OPT", "RADIALLY_WEIGH_FCI_CURVE", "INPUT_FILE_SEQUENTIAL_3D", "PLT_OUT_FCI",
                     "USE_CSV", "ANGSTROM_PER_VOXEL", "FULL_OUT"]
    assert r.stdout.startswith(" STARTUIB:\n ** VOLCMP (vs. 28-Aug-2019) welcomes you **\nthreed:volcmp.f\n")
    assert " INPUTOP:\nMODE:" in r.stdout and "\n Mode of operation\n FCI/FOURIER-CROSS-INFORMATION\n 5\n" in r.stdout
    assert " ENDUIB:" in r.stdout and not (wd / "out.plt").exists()


# ---- set-up refusals ------------------------------------------------------------------------------

def fsc_one(inp, ref, voxel="1", scheme="ONE", pg="C1"):
    return {"MODE": "FSC", "ANISOTROPIC_FSC": "NO", "REF_OPT": scheme, "INPUT_FILE_ONE_3D": inp,
            "REF_FILE_ONE_3D": ref, "INPUT_FILE_SEQUENTIAL_3D": inp, "PLT_OUT_FSC": "out", "USE_CSV": "NO",
            "SIGMA_THRESHOLD_3D": "3", "POINTGROUP_SYMMETRY": pg, "FILL_DEGREE": ".5",
            "ANGSTROM_PER_VOXEL": voxel, "FULL_OUT": "NO"}


SETUP_REFUSALS = [
    ("different sizes", lambda wd: volumes(wd / "a", 1, n=8) is None or volumes(wd / "b", 1, n=6),
     fsc_one("a", "b,1"),
     [" **ERROR: Input and reference size are not the same", "          Input     X,Y,Z = 8, 8, 8",
      "          Reference X,Y,Z = 6, 6, 6"]),
    ("different pixel sizes", lambda wd: volumes(wd / "a", 1, pixsize=1.2) is None or volumes(wd / "b", 1, pixsize=0),
     fsc_one("a", "b,1", voxel="0"),
     [" **ERROR: Different voxel/pixel sizes found in headers", "          File 1 = 1.2  (a)",
      "          File 2 = 0.0  (b)"]),
    ("no pixel sizes", lambda wd: volumes(wd / "a", 1, pixsize=0) is None or volumes(wd / "b", 1, pixsize=0),
     fsc_one("a", "b,1", voxel="0"),
     [" **ERROR: No voxel/pixel sizes specified in headers", "          File 1 = a", "          File 2 = b"]),
    ("negative pixel sizes", lambda wd: volumes(wd / "a", 1, pixsize=-2) is None or volumes(wd / "b", 1, pixsize=-2),
     fsc_one("a", "b,1", voxel="0"), [" **ERROR: No voxel/pixel sizes specified in headers"]),
    ("same file no pixel size", lambda wd: volumes(wd / "a", 2, pixsize=0), fsc_one("a", "a,1", voxel="0"),
     [" **ERROR: No voxel/pixel size specified in header", "          File = a"]),
    ("one location sequential", lambda wd: volumes(wd / "a", 1), fsc_one("a", "", scheme="SEQ"),
     [" **ERROR: At least two volumes needed for sequential comparison"]),
    ("stack of volumes as images", lambda wd: None,
     {"MODE": "FRC", "REF_OPT": "ONE", "INPUT_FILE_ONE_2D": "v", "REF_FILE_ONE_2D": "r,1", "PLT_OUT_FRC": "o",
      "USE_CSV": "NO", "SIGMA_THRESHOLD_2D": "3", "FILL_DEGREE": ".5", "ANGSTROM_PER_PIXEL": "1", "FULL_OUT": "NO"},
     ["", " **ERROR: Input file contains no 2D image(s)", "          X = 8,  Y = 8,  Z = 8", "",
      "          Use command FOURIER-SHELL-CORRELATION"]),
]


@pytest.mark.parametrize("name,make,codes,lines", SETUP_REFUSALS, ids=[c[0] for c in SETUP_REFUSALS])
def test_setup_refusals(wd, name, make, codes, lines):
    make(wd)
    r = answer_file(wd, codes)
    assert r.status == 1, r.stdout[-2000:]
    text = "\n".join(lines) + "\n"
    assert text in r.stdout, r.stdout[-2000:]
    assert "**ERROR: An error occurred in program/subroutine VOLCMP" in r.stdout
    assert "@SETUP" not in r.stdout
    # The curve file is opened only after every check of the inputs.
    assert not (wd / "out.plt").exists() and not (wd / "o.plt").exists()


def test_setup_mode_reconciliation_and_pairs(wd):
    # One-section volumes in volume mode: ring correlation.
    r = answer_file(wd, fsc_one("s", "s,2"))
    s = settings(r)
    assert s["MODE_CRITERION"] == "FRC" and s["THREED_OPERATION"] == "F", r.stdout[-2000:]
    assert ("\n **WARNING: Input file contains no 3D volume(s)\n            X = 16,  Y = 12,  Z = 1\n\n"
            "            Am calculating Fourier RING correlation\n\n") in r.stdout
    # Volumes in image mode with cross information: volume mode.
    codes = {"MODE": "FCI", "REF_OPT": "ONE", "RADIALLY_WEIGH_FCI_CURVE": "NO", "INPUT_FILE_ONE_3D": "v",
             "REF_FILE_ONE_3D": "r,1", "PLT_OUT_FCI": "o", "USE_CSV": "YES", "ANGSTROM_PER_PIXEL": "1",
             "FULL_OUT": "NO"}
    r = answer_file(wd, codes)
    s = settings(r)
    assert s["THREED_OPERATION"] == "T" and s["CSV"] == "T o.csv" and (wd / "o.csv").exists()
    # Pairs on volumes 1 to 5: volume 5 is dropped.
    volumes(wd / "five", 5)
    r = answer_file(wd, fsc_one("five,1,5", "", scheme="PAIRS"))
    assert ("           First location    = 1\n            New last location = 4\n") in r.stdout, r.stdout[-2000:]
    assert settings(r)["RANGE1"].split()[:2] == ["1", "4"]


def test_setup_image_mode_stack_of_volumes_with_fci_switches_to_volumes(wd):
    r = run(wd, ["FCI", "ONE", "NO", "v", "r,1", "o", "NO", "1", "NO"], args=["2D_3D", "2D_IMAGE"])
    s = settings(r)
    assert s["THREED_OPERATION@dialogue"] == "F" and s["THREED_OPERATION"] == "T", r.stdout[-2000:]
    assert ("\n **WARNING: Input file contains no 2D image(s)\n            X = 8,  Y = 8,  Z = 8\n\n"
            "            Am calculating 3D resolution criteria\n\n") in r.stdout
