"""The fx2fx dialogue as a user meets it: mode words, the questions in their order with their option
lists, the variant choosers and format checks, stored defaults, and the refusals of each run mode;
answers from a terminal, an answer file and (GUI wrapper mode) as question records."""
import pytest

import kxtest

# The dialogue runs in a driver that stops where the conversion would start.
FX = kxtest.driver("kx_fx2fx_dialogue")
TAG = "fxpy"
HLP_MAIN = str(kxtest.ROOT / "fx2fx" / "fx2fx.hlp")
HLP_LIB = str(kxtest.ROOT / "fx2fx" / "em_uib_lib.hlp")
NOT_YET = "Dialogue done: %s to %s\n"


def run(tmp_path, answers=(), args=(), gui=False, batch=False, files=None, pty=False):
    for name, text in (files or {}).items():
        (tmp_path / name).write_text(text)
    gui_file = tmp_path / ("acc_" + TAG + ".gui")
    if gui:
        gui_file.write_text("")
    else:
        gui_file.unlink(missing_ok=True)
    env = {"KORVEX_PID": TAG}
    if batch:
        env["KORVEX_BATCH"] = "1"
    unset = () if batch else ("KORVEX_BATCH",)
    if pty:
        r = kxtest.run_pty([FX, *args], tmp_path, answers=list(answers), env=env, unset=unset)
        r.stdout = r.stdout.replace("\r", "")
        return r
    return kxtest.run([FX, *args], tmp_path, answers=list(answers), env=env, unset=unset)


def prompt(text):
    return text.ljust(50) + " : "


def defaults(tmp_path):
    return dict(line.split(":  ", 1) if ":  " in line else (line.rstrip(":"), "")
                for line in (tmp_path / "_fx2fx.dff").read_text().splitlines())


# ---- question records -----------------------------------------------------------------------------

def op(code, question, choice, options, hlp=HLP_LIB):
    return " INPUTOP:\n%s:%s\n %s\n %s\n %d\n" % (code, hlp, question, choice, len(options)) + "".join(
        " %s\n" % o for o in options)


def yn(code, question, yes, hlp=HLP_LIB):
    return " ANSWER:\n%s:%s\n %s\n %s\n %s\n" % (code, hlp, question, "1" if yes else "0", "YES" if yes else "NO")


def readfil(code, question, name, ext, kind="KORVEX"):
    return " READFIL:\n%s:%s\n %s\n%s\n %s\n \n \n %s\n" % (code, HLP_LIB, question, name, ext, kind)


def inputr(code, question, n, value):
    return " INPUT_R:\n%s:%s\n %s\n %d\n %s\n _no_default_\n _no_default_\n" % (code, HLP_LIB, question, n, value)


def inputch(code, question, value):
    return " INPUTCH:\n%s:%s\n %s\n %s\n" % (code, HLP_MAIN, question, value)


def mode_box(line):
    return " MODE:\n%s\n %s\n" % (" " + "1".rjust(20), line)


def forced(question, answer):
    return "\n" + mode_box(question.ljust(51) + ": " + answer)


START = " STARTUIB:\n ** FX2FX (vs. 21-Aug-2019) welcomes you **\nfx2fx:fx2fx.f\n"
END = " ENDUIB:\n" + " " + "0".rjust(20) + "\n"

IMPORT_2D = ["BROOKHAVEN_STEM", "CCP4", "DATA_ONLY", "DIGITAL_MICROGRAPH", "EM", "FEI", "FABOSA", "FORMATTED",
             "KORVEX", "JPEG", "KONTRON", "MDPP", "MEDIPIX", "MRC", "OFFSET", "PIF", "PGM", "PROTOMO", "RAW_IMAGE",
             "SHF", "SMV", "SPIDER", "SUPRIM", "TIA/EMI/SER", "TIFF", "TVIPS"]
IMPORT_3D = ["CCP4", "DATA_ONLY", "EM", "FABOSA", "FORMATTED", "KORVEX", "JPEG", "KONTRON", "MDPP", "MRC",
             "OFFSET", "PIF", "PGM", "PROTOMO", "RAW_IMAGE", "RAWIV", "SHF", "SITUS", "SPIDER", "SUPRIM", "TIFF",
             "TVIPS", "VOLUMETRIC"]
IMPORT_FSC = ["CCP4", "DATA_ONLY", "EM", "FORMATTED", "JPEG", "KONTRON", "MDPP", "MRC", "OFFSET", "PIF", "PGM",
              "PROTOMO", "RAW_IMAGE", "RAWIV", "SHF", "SITUS", "SPIDER", "SUPRIM", "TIFF", "TVIPS", "VOLUMETRIC"]
IMPORT_FSC_SEQ = ["CCP4", "DATA_ONLY", "EM", "FORMATTED", "MDPP", "MRC", "OFFSET", "PIF", "PROTOMO", "RAW_IMAGE",
                  "SITUS", "SPIDER", "SUPRIM", "TIFF", "TVIPS", "VOLUMETRIC"]
IMPORT_CAMERA = ["BROOKHAVEN_STEM", "CCP4", "DATA_ONLY", "DIGITAL_MICROGRAPH", "EM", "FEI", "FABOSA", "FORMATTED",
                 "JPEG", "KONTRON", "MDPP", "MEDIPIX", "MRC", "OFFSET", "PIF", "PGM", "PROTOMO", "RAW_IMAGE", "SHF",
                 "SPIDER", "SUPRIM", "TIA/EMI/SER", "TIFF", "TVIPS"]
EXPORT_2D = ["CCP4", "DATA_ONLY", "EM", "FORMATTED", "FEI_RAW_IMAGE", "KORVEX", "JPEG_GREYSCALE", "KONTRON", "MDPP",
             "MRC", "OFFSET", "PIF", "PGM", "POSTSCRIPT", "PROTOMO", "RAW_IMAGE", "SHF", "SMV", "SPIDER", "SUPRIM",
             "TIFF", "TVIPS"]
EXPORT_3D = ["CCP4", "DATA_ONLY", "EM", "FORMATTED", "FEI_RAW_IMAGE", "KORVEX", "JPEG_GREYSCALE", "KONTRON", "MDPP",
             "MRC", "OFFSET", "PIF", "PGM", "POSTSCRIPT", "PROTOMO", "RAW_IMAGE", "RAWIV", "SHF", "SITUS", "SPIDER",
             "SUPRIM", "TIFF", "TVIPS", "VOLUMETRIC", "X-PLOR"]
EXPORT_CAMERA = [e for e in EXPORT_2D if e != "KORVEX"]
KEEP = ["THRESHOLD_DENSITIES", "CHANGE_DATA_FORMAT", "SHIFT_DENSITIES", "SCALE_DENSITIES"]
Q2D3D = "Convert 2D image(s) or a single 3D volume"
QIMP = "Data format of the input to be converted"
QEXP = "Export to which data format"


def dff(**codes):
    return "".join("%s:  %s\n" % (k, v) for k, v in codes.items())


# ---- mode words -------------------------------------------------------------------------------------

MODES = [
    # argument, banner, forced lines, import list (None: the import is forced), import default
    ([], True, [], IMPORT_2D, "KORVEX"),
    (["GUI_FX2FX"], False, [], IMPORT_2D, "KORVEX"),
    (["FX2FX_GUI"], False, [], IMPORT_2D, "KORVEX"),
    (["GUI_KORVEX"], False, [], IMPORT_2D, "KORVEX"),
    (["korvex_gui"], False, [], IMPORT_2D, "KORVEX"),
    (["TAKU"], False, [], IMPORT_2D, "KORVEX"),
    (["takuxyz"], False, [], IMPORT_2D, "KORVEX"),
    (["GUI_FSC"], False, [(Q2D3D, "3D")], IMPORT_FSC, "MRC"),
    (["FSC_GUI"], False, [(Q2D3D, "3D")], IMPORT_FSC, "MRC"),
    (["GUI_FSCX"], False, [(Q2D3D, "3D")], IMPORT_FSC, "MRC"),
    (["GUI_FSC_SEQ"], False, [(Q2D3D, "3D")], IMPORT_FSC_SEQ, "MRC"),
    (["FSC_GUI_SEQ"], False, [(Q2D3D, "3D")], IMPORT_FSC_SEQ, "MRC"),
    (["GUI_CAMERA_IMPORT"], False, [(Q2D3D, "2D")], IMPORT_CAMERA, "MRC"),
    (["GUI_CAMERA_EXPORT"], False, [(Q2D3D, "2D"), (QIMP, "KORVEX")], None, None),
    (["SOMETHING"], True, [], IMPORT_2D, "KORVEX"),
]


@pytest.mark.parametrize("args, banner, forced_lines, imports, default", MODES,
                         ids=[(m[0] or ["none"])[0] for m in MODES])
def test_every_mode_word_starts_the_dialogue(tmp_path, args, banner, forced_lines, imports, default):
    r = run(tmp_path, args=args, gui=True)
    assert r.status == 0, r.stdout
    assert r.stdout.startswith(START)
    assert ("We hope that we did not miss" in r.stdout) == banner
    rest = r.stdout[len(START):]
    if banner:
        rest = rest[rest.index(" INPUTOP:"):]
    expected = "".join(forced(q, a) for q, a in forced_lines)
    if not forced_lines:
        expected += op("INP_2D_OR_3D", Q2D3D, "2D", ["2D", "3D"], HLP_MAIN)
    if imports is not None:
        expected += op("FORMAT_INP", QIMP, default, imports, HLP_MAIN)
    assert rest.startswith(expected), rest[:3000]


def test_fsc_modes_replace_a_stored_korvex_import(tmp_path):
    r = run(tmp_path, args=["GUI_FSC"], gui=True, files={"_fx2fx.dff": dff(FORMAT_INP="KORVEX")})
    assert op("FORMAT_INP", QIMP, "MRC", IMPORT_FSC, HLP_MAIN) in r.stdout
    assert defaults(tmp_path)["FORMAT_INP"].startswith("MRC")


# ---- whole dialogues as question records ----------------------------------------------------------

def test_records_of_a_2d_conversion(tmp_path):
    (tmp_path / "in.dat").write_text("")
    stored = dff(INP_2D_OR_3D="2D", FORMAT_INP="MRC", MRC_VERSION_IN="MRC_2000/2014",
                 SET_IMP_FORMAT_2D_MULT_GENERAL="SINGLE_IMAGE_FILE", IMP2D_WITH_EXTENSION="in.dat",
                 FORMAT_OUT="KORVEX", OUT2D_NO_EXTENSION="out", PIXEL_SIZE="1.5", REVERSE_WANTED="YES",
                 KEEP_TYPE="THRESHOLD_DENSITIES", SET_HEADER_VALUES_WANTED="NO")
    r = run(tmp_path, args=["GUI_FX2FX"], gui=True, files={"_fx2fx.dff": stored})
    assert r.status == 0
    assert r.stdout == (
        START + op("INP_2D_OR_3D", Q2D3D, "2D", ["2D", "3D"], HLP_MAIN)
        + op("FORMAT_INP", QIMP, "MRC", IMPORT_2D, HLP_MAIN)
        + op("MRC_VERSION_IN", "Which MRC format", "MRC_2000/2014",
             ["MRC_2000/2014", "OLD_MRC", "FEI_EPU", "IMOD_MRC", "UNKNOWN"])
        + op("SET_IMP_FORMAT_2D_MULT_GENERAL", "Type of input file(s)", "SINGLE_IMAGE_FILE",
             ["SINGLE_IMAGE_FILE", "STACKED_IMAGE_FILE", "UNKNOWN_IMAGE_FILE", "SET_OF_MANY_IMAGE_FILES"])
        + "\n" + readfil("IMP2D_WITH_EXTENSION", "Input image file, NO loc#s (WITH extension)", "in.dat", ".???")
        + op("FORMAT_OUT", QEXP, "KORVEX", EXPORT_2D, HLP_MAIN)
        + "\n" + readfil("OUT2D_NO_EXTENSION", "Output image file (NO ext.)", "out", "!KX!")
        + "\n" + inputr("PIXEL_SIZE", "Pixel size (in Angstrom)", 1, "1.5")
        + yn("REVERSE_WANTED", "Use the standard fx2fx coordinate conversion", True, HLP_MAIN)
        + op("KEEP_TYPE", "In case of data type conflicts, which preference", "THRESHOLD_DENSITIES", KEEP, HLP_MAIN)
        + "\n" + yn("SET_HEADER_VALUES_WANTED", "Set additional output header values (EM etc.)", False)
        + END)


def test_records_of_a_3d_conversion(tmp_path):
    (tmp_path / "vol.spi").write_text("")
    stored = dff(INP_2D_OR_3D="3D", FORMAT_INP="SPIDER", SET_IMP_FORMAT_3D_MULT_GENERAL="SINGLE_VOLUME_FILE",
                 IMP3D_WITH_EXTENSION="vol.spi", FORMAT_OUT="MRC", SET_EXP_3D_FORMAT_3D="VOLUME_FILE",
                 OUT3D_SINGLE3D_WITH_EXTENSION="out.mrc", VOXEL_SIZE="2", KEEP_TYPE="CHANGE_DATA_FORMAT",
                 NAME_OPTION_SINGLE="NAME_OF_IMPORT_FILES")
    r = run(tmp_path, args=["GUI_KORVEX"], gui=True, files={"_fx2fx.dff": stored})
    assert r.status == 0
    vol = ["SINGLE_VOLUME_FILE", "STACKED_VOLUME_FILE", "UNKNOWN_VOLUME_FILE", "SET_OF_MANY_VOLUME_FILES",
           "SECTION_SET_OF_ONE_VOLUME"]
    assert r.stdout == (
        START + op("INP_2D_OR_3D", Q2D3D, "3D", ["2D", "3D"], HLP_MAIN)
        + op("FORMAT_INP", QIMP, "SPIDER", IMPORT_3D, HLP_MAIN)
        + op("SET_IMP_FORMAT_3D_MULT_GENERAL", "How is the input 3D volume available", "SINGLE_VOLUME_FILE", vol)
        + "\n" + readfil("IMP3D_WITH_EXTENSION", "Input 3D image file (WITH extension)", "vol.spi", ".???")
        + op("FORMAT_OUT", QEXP, "MRC", EXPORT_3D, HLP_MAIN)
        + op("SET_EXP_3D_FORMAT_3D", "Type of output file", "VOLUME_FILE",
             ["VOLUME_FILE", "IMAGE_SET_WITH_SINGLE_SECTIONS"])
        + "\n" + readfil("OUT3D_SINGLE3D_WITH_EXTENSION", "Output 3D file, NO loc#s (WITH extension)", "out.mrc",
                         ".???")
        + "\n" + inputr("VOXEL_SIZE", "Voxel size (in Angstrom)", 1, "2")
        + op("KEEP_TYPE", "In case of data type conflicts, which preference", "CHANGE_DATA_FORMAT", KEEP, HLP_MAIN)
        + op("NAME_OPTION_SINGLE", "How to get the image name/title", "NAME_OF_IMPORT_FILES",
             ["NAME_OF_IMPORT_FILES", "FX2FX_NAME_OF_IMPORT_FILES", "INTERACTIVE"])
        + END)


def test_records_of_the_guided_work_flow(tmp_path):
    (tmp_path / "mic.tif").write_text("")
    stored = dff(INP_2D_OR_3D="2D", FORMAT_INP="TIFF", TIFF_FORMAT_IN="GREY_SCALE_IMAGE",
                 SET_IMP_FORMAT_2D_MULT_GENERAL="SINGLE_IMAGE_FILE", IMP2D_WITH_EXTENSION="mic.tif",
                 FORMAT_OUT="KORVEX", OUT2D_NO_EXTENSION="mic", PIXEL_SIZE="1.2", KEEP_TYPE="CHANGE_DATA_FORMAT",
                 FILENAME_PROJECT=".korvex_project_abcdefghij", MICROGRAPH_FILE_OF_FILENAMES="mics.txt")
    r = run(tmp_path, args=["TAKU"], gui=True, files={"_fx2fx.dff": stored})
    assert r.status == 0
    assert r.stdout == (
        START + op("INP_2D_OR_3D", Q2D3D, "2D", ["2D", "3D"], HLP_MAIN)
        + op("FORMAT_INP", QIMP, "TIFF", IMPORT_2D, HLP_MAIN)
        + op("TIFF_FORMAT_IN", "Colour of the TIFF image", "GREY_SCALE_IMAGE",
             ["COLOUR_IMAGE", "GREY_SCALE_IMAGE", "UNKNOWN"])
        + op("SET_IMP_FORMAT_2D_MULT_GENERAL", "Type of input file(s)", "SINGLE_IMAGE_FILE",
             ["SINGLE_IMAGE_FILE", "STACKED_IMAGE_FILE", "UNKNOWN_IMAGE_FILE", "SET_OF_MANY_IMAGE_FILES"])
        + "\n" + readfil("IMP2D_WITH_EXTENSION", "Input image file, NO loc#s (WITH extension)", "mic.tif", ".???")
        + op("FORMAT_OUT", QEXP, "KORVEX", EXPORT_2D, HLP_MAIN)
        + "\n" + readfil("OUT2D_NO_EXTENSION", "Output image file (NO ext.)", "mic", "!KX!")
        + "\n" + inputr("PIXEL_SIZE", "Pixel size (in Angstrom)", 1, "1.2")
        + op("KEEP_TYPE", "In case of data type conflicts, which preference", "CHANGE_DATA_FORMAT", KEEP, HLP_MAIN)
        + inputch("FILENAME_PROJECT", "Project file name", ".korvex_project_abcdefghij")
        + inputch("MICROGRAPH_FILE_OF_FILENAMES", "Name of the micrograph file of file names", "mics.txt")
        + END)


def test_records_of_the_fsc_import(tmp_path):
    (tmp_path / "half1.mrc").write_text("")
    stored = dff(FORMAT_INP="MRC", MRC_VERSION_IN="UNKNOWN", SET_IMP_FORMAT_3D_MULT_GENERAL="SINGLE_VOLUME_FILE",
                 IMP3D_WITH_EXTENSION="half1.mrc", OUT3D_SINGLE3D_NO_EXTENSION="half1")
    r = run(tmp_path, args=["GUI_FSC"], gui=True, files={"_fx2fx.dff": stored})
    assert r.status == 0
    vol = ["SINGLE_VOLUME_FILE", "STACKED_VOLUME_FILE", "UNKNOWN_VOLUME_FILE", "SET_OF_MANY_VOLUME_FILES",
           "SECTION_SET_OF_ONE_VOLUME"]
    assert r.stdout == (
        START + forced(Q2D3D, "3D")
        + op("FORMAT_INP", QIMP, "MRC", IMPORT_FSC, HLP_MAIN)
        + op("MRC_VERSION_IN", "Which MRC format", "UNKNOWN",
             ["MRC_2000/2014", "OLD_MRC", "FEI_EPU", "IMOD_MRC", "UNKNOWN"])
        + op("SET_IMP_FORMAT_3D_MULT_GENERAL", "How is the input 3D volume available", "SINGLE_VOLUME_FILE", vol)
        + "\n" + readfil("IMP3D_WITH_EXTENSION", "Input 3D image file (WITH extension)", "half1.mrc", ".???")
        + forced(QEXP, "KORVEX")
        + "\n" + readfil("OUT3D_SINGLE3D_NO_EXTENSION", "Output KORVEX 3D = FSC input file (NO ext.)", "half1",
                         "!KX!", "FX2FX_OUTPUT_VOLUME")
        + "\n" + END)
    d = defaults(tmp_path)
    # the answers the FSC mode gives without asking are stored like any other
    assert d["INP_2D_OR_3D"] == "3D" and d["FORMAT_OUT"] == "KORVEX" and d["REVERSE_WANTED"] == "YES"
    assert d["KEEP_TYPE"] == "CHANGE_DATA_FORMAT"


def test_records_of_the_camera_export(tmp_path):
    (tmp_path / "gain.hed").write_text("")
    (tmp_path / "gain.img").write_text("")
    stored = dff(IMP2D_NO_EXTENSION="gain", FORMAT_OUT="MRC", OUT2D_WITH_EXTENSION="gain.mrc", PIXEL_SIZE="1",
                 KEEP_TYPE="THRESHOLD_DENSITIES", NAME_OPTION_SINGLE="NAME_OF_IMPORT_FILES")
    r = run(tmp_path, args=["GUI_CAMERA_EXPORT"], gui=True, files={"_fx2fx.dff": stored})
    assert r.status == 0
    assert r.stdout == (
        START + forced(Q2D3D, "2D") + forced(QIMP, "KORVEX")
        + op("SET_IMP_FORMAT_2D_MULT_KORVEX", "Type of input file", "STACKED_IMAGE_FILE",
             ["SINGLE_IMAGE_FILE", "STACKED_IMAGE_FILE", "UNKNOWN_IMAGE_FILE"])
        + "\n" + yn("ASK_IF_MOVIE_GENERAL", "Are the input images movie frames", False)
        + "\n" + readfil("IMP2D_MULT_NO_EXTENSION", "Input file, image loc#s", "my_img", "!KX!")
        + " ERROR:\n" + " " + "1".rjust(20) + "\n **ERROR: No such KORVEX file (hed/img) available\n REDO:\n")
    # with the stack answered as a single image the dialogue goes through
    stored += dff(SET_IMP_FORMAT_2D_MULT_KORVEX="SINGLE_IMAGE_FILE")
    r = run(tmp_path, args=["GUI_CAMERA_EXPORT"], gui=True, files={"_fx2fx.dff": stored})
    assert r.status == 0
    assert r.stdout.endswith(
        "\n" + readfil("IMP2D_NO_EXTENSION", "Input image file, NO loc#s (NO ext.)", "gain", "!KX!")
        + op("FORMAT_OUT", QEXP, "MRC", EXPORT_CAMERA, HLP_MAIN)
        + "\n" + readfil("OUT2D_WITH_EXTENSION", "Output image file, NO loc#s (WITH exten.)", "gain.mrc", ".???")
        + "\n" + inputr("PIXEL_SIZE", "Pixel size (in Angstrom)", 1, "1")
        + yn("REVERSE_WANTED", "Use the standard fx2fx coordinate conversion", True, HLP_MAIN)
        + op("KEEP_TYPE", "In case of data type conflicts, which preference", "THRESHOLD_DENSITIES", KEEP, HLP_MAIN)
        + op("NAME_OPTION_SINGLE", "How to get the image name/title", "NAME_OF_IMPORT_FILES",
             ["NAME_OF_IMPORT_FILES", "FX2FX_NAME_OF_IMPORT_FILES", "INTERACTIVE"])
        + END)


# ---- answer files: the choosers and the checks as tables -----------------------------------------

BASE = {"INP_2D_OR_3D": "2D", "FORMAT_INP": "MRC", "SET_IMP_FORMAT_2D_MULT_GENERAL": "SINGLE_IMAGE_FILE",
        "SET_IMP_FORMAT_2D_SINGLE": "SINGLE_IMAGE_FILE", "SET_IMP_FORMAT_3D_MULT_GENERAL": "SINGLE_VOLUME_FILE",
        "SET_IMP_FORMAT_3D_SINGLE": "SINGLE_VOLUME_FILE",
        "SET_IMP_FORMAT_2D_MULT_KORVEX": "SINGLE_IMAGE_FILE", "SET_IMP_FORMAT_3D_MULT_KORVEX": "SINGLE_VOLUME_FILE",
        "IMP2D_MULT_WITH_EXTENSION": "in.dat", "OUT2D_MULT_NO_EXTENSION": "out", "IMP2D_WITH_EXT_JPEG": "in.jpg", "RGB_INP_SET_SINGLE": "SINGLE_TIFF_FILE",
        "IMP2D_WITH_EXTENSION": "in.dat", "IMP2D_NO_EXTENSION": "in", "IMP3D_WITH_EXTENSION": "in.dat",
        "IMP3D_NO_EXTENSION": "in", "FORMAT_OUT": "KORVEX", "OUT2D_NO_EXTENSION": "out",
        "OUT2D_WITH_EXTENSION": "out.x", "OUT3D_SINGLE3D_NO_EXTENSION": "out",
        "OUT3D_SINGLE3D_WITH_EXTENSION": "out.x", "SET_EXP_3D_FORMAT_3D": "VOLUME_FILE", "PIXEL_SIZE": "1",
        "VOXEL_SIZE": "1", "REVERSE_WANTED": "YES", "KEEP_TYPE": "T", "ASK_SCALE_DENS": "YES",
        "SET_HEADER_VALUES_WANTED": "NO", "NAME_OPTION_SINGLE": "NAME_OF_IMPORT_FILES",
        "RGB_WEIGHTING_STANDARD": "YES", "ASK_IF_MOVIE_GENERAL": "NO"}
INPUT_FILES = ["in.dat", "in.raw", "in.txt", "in.pif", "in.bmd", "in.hed", "in.img", "in.dm4", "in.DM4",
               "in.jpg", "in.ser", "in.spm", "in.shf", "in.sit"]


def convert(tmp_path, args=(), batch=False, **answers):
    for f in INPUT_FILES:
        (tmp_path / f).write_text("")
    codes = dict(BASE)
    codes.update(answers)
    text = "".join("%s: %s\n" % (k, v) for k, v in codes.items() if v is not None)
    return run(tmp_path, args=["ZUNO_INP", "answers.txt", *args], batch=batch, files={"answers.txt": text})


def names(r):
    tail = r.stdout.split("Dialogue done: ", 1)
    assert len(tail) == 2, r.stdout[-3000:]
    return tuple(tail[1].split("\n")[0].split(" to "))


CHOOSERS = [
    ({"FORMAT_INP": "FEI", "WHICH_FEI": "RAW_IMAGE"}, ("FEI_RAW", "KORVEX")),
    ({"FORMAT_INP": "FEI", "WHICH_FEI": "FEI_EPU"}, ("MRC_FEI", "KORVEX")),
    ({"FORMAT_INP": "FEI", "WHICH_FEI": "EPU"}, ("MRC_FEI", "KORVEX")),
    ({"FORMAT_INP": "FEI", "WHICH_FEI": "UNKNOWN_MRC"}, ("MRC_UNKNOWN", "KORVEX")),
    ({"MRC_VERSION_IN": "2014"}, ("MRC_2000", "KORVEX")),
    ({"MRC_VERSION_IN": "OLD_MRC"}, ("MRC_OLD", "KORVEX")),
    ({"MRC_VERSION_IN": "I"}, ("MRC_IMOD", "KORVEX")),
    ({"MRC_VERSION_IN": "UNKNOWN"}, ("MRC_UNKNOWN", "KORVEX")),
    ({"FORMAT_INP": "CCP4"}, ("CCP4", "KORVEX")),
    ({"FORMAT_INP": "TVIPS", "TVIPS_FORMAT_IN": "EM"}, ("EM_TVIPS", "KORVEX")),
    ({"FORMAT_INP": "R"}, ("RAW_I", "KORVEX")),  # a unique beginning of RAW_IMAGE
    ({"INP_2D_OR_3D": "3D", "FORMAT_INP": "RA", "WHICH_RAW": "RAWIV"}, ("RAWIV", "KORVEX")),
    ({"INP_2D_OR_3D": "3D", "FORMAT_INP": "RA", "WHICH_RAW": "DATA_ONLY"}, ("RAW_I", "KORVEX")),
    ({"FORMAT_INP": "DIGITAL_MICROGRAPH", "IMP2D_WITH_EXTENSION": "in.dm4"}, ("DM4", "KORVEX")),
    ({"FORMAT_INP": "DIGITAL_MICROGRAPH", "IMP2D_WITH_EXTENSION": "in.DM4", "DM_FORMAT_IMPORT": "DMG"},
     ("DM2", "KORVEX")),
    ({"FORMAT_INP": "TIFF", "TIFF_FORMAT_IN": "GREY_SCALE_IMAGE"}, ("TIFF", "KORVEX")),
    ({"FORMAT_INP": "TIFF", "TIFF_FORMAT_IN": "COLOUR_IMAGE", "TIFF_CONVERT": "GREYSCALE_IMAGE"}, ("TIFF", "KORVEX")),
    ({"FORMAT_INP": "TIFF", "TIFF_FORMAT_IN": "COLOUR_IMAGE", "TIFF_CONVERT": "THREE_RGB_IMAGES"},
     ("TIFF_RGB", "KORVEX")),
    ({"FORMAT_INP": "FABOSA"}, ("TIFF_FABOSA", "KORVEX")),
    ({"FORMAT_INP": "TIA/EMI/SER", "IMP2D_NO_EXTENSION": "in"}, ("TIA", "KORVEX")),
    ({"FORMAT_INP": "KORVEX", "FORMAT_OUT": "PGM", "PGMMOD": "5"}, ("KORVEX", "PGM_P5")),
    ({"FORMAT_INP": "KORVEX", "FORMAT_OUT": "PGM", "PGMMOD": "P2"}, ("KORVEX", "PGM_P2")),
    ({"FORMAT_INP": "KORVEX", "FORMAT_OUT": "CC"}, ("KORVEX", "CCP4")),
    ({"FORMAT_INP": "KORVEX", "FORMAT_OUT": "MRC_IMOD"}, ("KORVEX", "MRC")),
    ({"FORMAT_INP": "KORVEX", "FORMAT_OUT": "TVIPS", "TVIPS_FORMAT_IN": "TIFF"}, ("KORVEX", "TIFF")),
    ({"FORMAT_INP": "KORVEX", "FORMAT_OUT": "JPEG_GREYSCALE"}, ("KORVEX", "JPEG")),
    ({"FORMAT_INP": "KORVEX", "FORMAT_OUT": "POSTSCRIPT"}, ("KORVEX", "POSTSCRIPT")),
    ({"FORMAT_INP": "KORVEX", "FORMAT_OUT": "RAW_IMAGE", "OFFSET_TYPE": "REAL"}, ("KORVEX", "RAW_I")),
    ({"INP_2D_OR_3D": "3D", "FORMAT_INP": "KORVEX", "FORMAT_OUT": "X-PLOR"}, ("KORVEX", "X-PLOR")),
    ({"INP_2D_OR_3D": "3D", "FORMAT_INP": "SITUS", "FORMAT_OUT": "SPIDER", "CPUEXPU": "POWERPC-MAC"},
     ("SITUS", "SPIDER")),
]


@pytest.mark.parametrize("answers, expected", CHOOSERS, ids=["-".join(a.values()) for a, _ in CHOOSERS])
def test_variant_choosers_settle_the_format_names(tmp_path, answers, expected):
    r = convert(tmp_path, **answers)
    assert r.status == 0
    assert names(r) == expected


def test_digital_micrograph_extension_decides_without_a_question(tmp_path):
    r = convert(tmp_path, FORMAT_INP="DIGITAL_MICROGRAPH", IMP2D_WITH_EXTENSION="in.dm4")
    assert "Digital Micrograph input format" not in r.stdout
    r = convert(tmp_path, FORMAT_INP="DIGITAL_MICROGRAPH", IMP2D_WITH_EXTENSION="in.DM4", DM_FORMAT_IMPORT="DM3")
    assert "**WARNING: The input file has no typical Digital\n           Micrograph extension (dmg/dm3/dm4)\n" in r.stdout
    assert names(r) == ("DM3", "KORVEX")


REFUSALS = [
    # answers, box line, what is asked again
    ({"INP_2D_OR_3D": "3D", "FORMAT_INP": "FEI"}, "**ERROR: FEI files do not contain 3D volume(s) but", "mode"),
    ({"INP_2D_OR_3D": "3D", "MRC_VERSION_IN": "FEI_EPU"}, "**ERROR: FEI files do not contain 3D volume(s) but", "mode"),
    ({"INP_2D_OR_3D": "3D", "FORMAT_INP": "BROOKHAVEN_STEM"}, "**ERROR: BROOKHAVEN STEM files do not contain", "mode"),
    ({"INP_2D_OR_3D": "3D", "FORMAT_INP": "MEDIPIX"}, "**ERROR: MEDIPIX raw image files do not contain", "mode"),
    ({"INP_2D_OR_3D": "3D", "FORMAT_INP": "SMV"}, "**ERROR: SMV image files do not contain", "mode"),
    ({"FORMAT_INP": "SITUS"}, "**ERROR: SITUS files do not contain 2D image(s)", "mode"),
    ({"FORMAT_INP": "VOLUMETRIC"}, "**ERROR: RAWIV/VOLUMETRIC files do not contain", "mode"),
    ({"INP_2D_OR_3D": "3D", "FORMAT_INP": "RA", "WHICH_RAW": "FEI_RAW_IMAGE"},
     "**ERROR: FEI raw image files do not contain 3D volume(s)", "mode"),
    ({"FORMAT_INP": "GIF"}, " **SORRY: Option GIF is no more part of this command", "format"),
    ({"FORMAT_INP": "XYZ"}, "**ERROR: Input data type not recognised (CHECK_IMPORT)", "format"),
    ({"FORMAT_OUT": "SITUS"}, "**ERROR: SITUS files cannot store 2D image(s)", "export"),
    ({"FORMAT_OUT": "DIGITAL_MICROGRAPH"}, " **ERROR: Export to Digital Micrograph is not supported", "export"),
    ({"FORMAT_OUT": "OFFSET"}, "**ERROR: Export to raw files with a byte offset (OFFSET) is not possible", "export"),
    ({"INP_2D_OR_3D": "3D", "FORMAT_INP": "KORVEX", "FORMAT_OUT": "VOLUMETRIC"},
     "**ERROR: Export to RAWIV/VOLUMETRIC files is not possible", "export"),
    ({"FORMAT_INP": "JPEG", "IMP2D_NO_EXTENSION": "in", "FORMAT_OUT": "JPEG"},
     " **SORRY: Converting JPEG to JPEG is not supported", "export"),
    ({"FORMAT_OUT": "RGB"}, "**ERROR: RGB_TIFF is not an allowed export option", "export"),
]


@pytest.mark.parametrize("answers, box, again", REFUSALS, ids=["-".join(a.values()) for a, _, _ in REFUSALS])
def test_refusals_by_run_mode(tmp_path, answers, box, again):
    # from the answer file: the refused answer would come back, so the run ends with exit 1
    r = convert(tmp_path, **answers)
    assert r.status == 1
    assert "Dialogue done" not in r.stdout
    if box:
        assert "\n" + box in r.stdout
    # batch mode ends at the refusal
    r = convert(tmp_path, batch=True, **answers)
    assert r.status == 1 and "Dialogue done" not in r.stdout
    # GUI wrapper mode: the stored answers, and a "REDO:" pass
    stored = dict(BASE)
    stored.update(answers)
    r = run(tmp_path, gui=True, files={"_fx2fx.dff": dff(**stored)})
    assert r.status == 0 and r.stdout.endswith(" REDO:\n"), r.stdout[-2000:]
    d = defaults(tmp_path)
    if again == "mode":
        # the mode that fits is offered next time
        assert d["INP_2D_OR_3D"] == ("2D" if answers.get("INP_2D_OR_3D") == "3D" else "3D")


def test_refused_mode_is_asked_again_at_a_terminal(tmp_path):
    (tmp_path / "in.dat").write_text("")
    r = run(tmp_path, ["3", "FEI", "", "FEI", "RAW_IMAGE", "*"], pty=True)
    out = r.stdout
    first = out.index("**ERROR: FEI files do not contain 3D volume(s) but\n         2D image(s). Use option 2D.\n")
    # the dialogue starts again at the 2D/3D question, now proposing 2D and the default import
    assert out.index(prompt("Please specify option [2D]"), first) < out.index(prompt("Please specify option [KORVEX]"), first)
    assert prompt("Which FEI format") not in out[:first]
    assert "Which FEI format:\n  FEI_EPU  MRC_2000/2014  UNKNOWN_MRC  RAW_IMAGE\n" in out


def test_rgb_weights_are_compared_with_a_tolerance(tmp_path):
    (tmp_path / "in.dat").write_text("")
    common = ["2", "TIFF", "COLOUR_IMAGE", "GREYSCALE_IMAGE", "NO"]
    # 0.1 + 0.2 + 0.7 is not 1 in binary; it is accepted. 0.2 each is refused and asked again.
    r = run(tmp_path, common + ["0.2,0.2,0.2", "0.1,0.2,0.7", "SINGLE", "*"], pty=True)
    assert r.stdout.count("Sum of all 3 factors MUST be 1.") == 1
    assert r.stdout.count(prompt("Weigthing factors for red,green,blue [0,0,0]")) == 2
    # after the second (accepted) weights the dialogue goes on; the terminal may echo typed-ahead
    # answers anywhere, so look after the last weights prompt
    assert "Type of input file(s):" in r.stdout.rsplit(prompt("Weigthing factors for red,green,blue [0,0,0]"), 1)[1]


def test_fsc_import_does_not_offer_2d_only_formats_the_check_refuses(tmp_path):
    for fmt in ("BROOKHAVEN_STEM", "DIGITAL_MICROGRAPH", "MEDIPIX"):
        assert fmt not in IMPORT_FSC
    # a variant that turns out to be 2D only keeps the FSC run in 3D when asked again
    r = run(tmp_path, ["RA", "FEI_RAW_IMAGE"], args=["GUI_FSC"])
    out = r.stdout
    refused = out.index("**ERROR: FEI raw image files do not contain 3D volume(s)")
    assert (Q2D3D.ljust(51) + ": 3D") in out[refused:]
    assert "Which RAW format:\n" in out[:refused]


# ---- stored defaults --------------------------------------------------------------------------------

def test_stored_defaults_after_a_run_are_offered_by_the_next(tmp_path):
    (tmp_path / "in.dat").write_text("")
    typed = ["2", "MRC", "OLD", "SINGLE", "in.dat", "KORVEX", "out", "2.5", "YES", "SH", "NO"]
    r = run(tmp_path, typed, pty=True)
    assert r.status == 0, r.stdout
    assert NOT_YET % ("MRC_OLD", "KORVEX") in r.stdout
    d = defaults(tmp_path)
    for code, value in {"INP_2D_OR_3D": "2", "FORMAT_INP": "MRC", "MRC_VERSION_IN": "OLD",
                        "SET_IMP_FORMAT_2D_MULT_GENERAL": "SINGLE", "IMP2D_WITH_EXTENSION": "in.dat",
                        "FORMAT_OUT": "KORVEX", "OUT2D_NO_EXTENSION": "out", "PIXEL_SIZE": "2.5",
                        "REVERSE_WANTED": "YES", "KEEP_TYPE": "SH", "SET_HEADER_VALUES_WANTED": "NO"}.items():
        assert d[code].upper().startswith(value.upper()), (code, d[code])
    # the second run offers every answer and goes through on empty answers
    r = run(tmp_path, [""] * len(typed), pty=True)
    assert r.status == 0
    assert NOT_YET % ("MRC_OLD", "KORVEX") in r.stdout
    for shown in ("Please specify option [MRC]", "Pixel size (in Angstrom) [2.5]"):
        assert prompt(shown) in r.stdout
    assert "Input image file, NO loc#s (WITH extension)\n[in.dat]" in r.stdout


def test_header_value_questions_of_a_korvex_export(tmp_path):
    (tmp_path / "in.dat").write_text("")
    r = convert(tmp_path, SET_HEADER_VALUES_WANTED="YES", DEFOCUS_OPTION_SINGLE="INTERACTIVE",
                DEFOCUS_VALUES="9000,0,30", EM_OPTION_SINGLE="INTERACTIVE", VOLTAGE="300", FOCAL_DISTANCE="3.4",
                SPHERICAL_ABERRATION="0", OBJECTIVE_APERTURE="120", MIDENT_OPTION_SINGLE="INTERACTIVE",
                MNUMBER="7")
    assert names(r) == ("MRC_2000", "KORVEX")
    for q in ("How to get the defocus values", "Defocus 1, 2 (Angstrom), defocus angle",
              "Microscope acceleration voltage (kV)", "Objective aperture (micrometer)",
              "How to get the micrograph identification number", "Micrograph identification number"):
        assert prompt(q) in r.stdout
    # one image: no text file is offered for any value
    assert "FILE_OF" not in r.stdout


# ---- raw data, formatted text and the export additions ----------------------------------------------

def debug_counts(r):
    """I4LP and IFOL of the import header after the further import questions (debug trace)."""
    line = [l for l in r.stdout.split("\n") if l.startswith("                          user i4,ifol =")]
    assert line, r.stdout[-2000:]
    return tuple(int(v) for v in line[0].split("=")[1].split())


RAW = {"FORMAT_INP": "RAW_IMAGE", "OFF2D_DIM": "64,32", "OFF_TYPE": "INTG", "OFF_UPSD": "NO", "CPUIMPU": "LINUX"}
RAW_CASES = [
    # answers, questions asked, questions not asked, (I4LP, IFOL)
    ({}, ["Give image dimensions X,Y", "Data type of the input file", "Workstation of input file (local = LINUX)",
          "Flip the input image upside down"], ["Offset (in bytes)", "Number of input images"], (1, 0)),
    ({"FORMAT_INP": "OFFSET", "OFF_TYPE": "PACK", "OFF_OFFSET": "1024"},
     ["Offset (in bytes) where image densities start"], ["Workstation of input file"], (1, 0)),
    ({"SET_IMP_FORMAT_2D_MULT_GENERAL": "STACKED_IMAGE_FILE", "IMP2D_MULT_WITH_EXTENSION": "in.dat,3,7",
      "OUT2D_MULT_NO_EXTENSION": "out"}, [], ["Number of input images"], (5, 4)),
    ({"SET_IMP_FORMAT_2D_MULT_GENERAL": "STACKED_IMAGE_FILE", "IMP2D_MULT_WITH_EXTENSION": "in.dat",
      "OFF2D_N_IMAGE": "6"}, ["Number of input images"], [], (6, 5)),
    ({"INP_2D_OR_3D": "3D", "OFF3D_DIM": "10,10,4", "OFF_XYZ": "MRC/CCP4/MDPP"},
     ["Give volume dimensions X,Y,Z", "Type of XYZ coordinatate system"], ["Flip the input image upside down"], (1, 3)),
]


@pytest.mark.parametrize("answers, asked, not_asked, counts", RAW_CASES, ids=range(len(RAW_CASES)))
def test_raw_import_questions(tmp_path, answers, asked, not_asked, counts):
    (tmp_path / "fx2fx.dbg").write_text("")
    r = convert(tmp_path, **{**RAW, **answers})
    assert names(r)[0] in ("RAW_I", "OFFSET")
    for q in asked:
        assert q in r.stdout
    for q in not_asked:
        assert q not in r.stdout
    assert debug_counts(r) == counts


@pytest.mark.parametrize("dims", ["0,512", "64,-3"])
def test_raw_sizes_below_one_are_refused(tmp_path, dims):
    # from an answer file (and in batch mode) the value is corrected and the run goes on
    for batch in (False, True):
        r = convert(tmp_path, batch=batch, **{**RAW, "OFF2D_DIM": dims})
        assert "**ERROR: The desired value has to be > or = " in r.stdout
        assert "Increased value used" in r.stdout
        assert names(r) == ("RAW_I", "KORVEX")
    # at a terminal it is asked again
    fresh = tmp_path / "fresh"
    fresh.mkdir()
    (fresh / "in.dat").write_text("")
    r = run(fresh, ["2", "RAW_IMAGE", "SINGLE_IMAGE_FILE", "in.dat", dims, "64,64", "*"], pty=True)
    assert r.stdout.count(prompt("Give image dimensions X,Y [512,512]")) == 2


# The element type of a raw import decides whether a PACK-only export asks the scale question.
@pytest.mark.parametrize("typed, scale", [("PACK", False), ("UB", False), ("SP", False), ("INTG", True),
                                          ("UINTG", True), ("SS", True), ("ULONG", True), ("SL", True),
                                          ("REAL", True), ("FL", True)])
def test_raw_element_type_table(tmp_path, typed, scale):
    r = convert(tmp_path, **{**RAW, "OFF_TYPE": typed, "FORMAT_OUT": "JPEG_GREYSCALE"})
    assert names(r) == ("RAW_I", "JPEG")
    assert ("Scale densities to output format" in r.stdout) == scale
    assert ("In case of data type conflicts, which preference" in r.stdout) != scale


@pytest.mark.parametrize("question, code, answer, accepted", [
    ("Workstation of input file (local = LINUX)", "CPUIMPU", "PC/MS-WINDOWS", True),
    ("Workstation of input file (local = LINUX)", "CPUIMPU", "POWERPC-MAC", True),
    ("Workstation of input file (local = LINUX)", "CPUIMPU", "VAX/OPENVMS", True),
    ("Workstation of input file (local = LINUX)", "CPUIMPU", "CRAY", False),
    ("Data type of the input file", "OFF_TYPE", "COMPLEX", False),
])
def test_raw_import_refusals(tmp_path, question, code, answer, accepted):
    r = convert(tmp_path, **{**RAW, code: answer})
    assert prompt(question) + answer in r.stdout
    assert ("Dialogue done" in r.stdout) == accepted
    if not accepted:
        assert "**ERROR: Option specified incorrectly" in r.stdout and "Code = " + code in r.stdout


@pytest.mark.parametrize("typed, sign_question, scale", [
    ("REAL", False, False), ("AUTOMATIC", False, False), ("LONG", True, True), ("PACK", True, True)])
def test_raw_export_type_and_sign(tmp_path, typed, sign_question, scale):
    (tmp_path / "in.dat").write_text("")
    r = convert(tmp_path, FORMAT_OUT="RAW_IMAGE", OFFSET_TYPE=typed, OFFSET_SIGN="STANDARD")
    assert names(r) == ("MRC_2000", "RAW_I")
    assert ("Use unsigned or signed data type" in r.stdout) == sign_question
    assert ("Scale densities to output format" in r.stdout) == scale


@pytest.mark.parametrize("fmt, accepted", [("10F8.4", True), ("FREE", True), ("30I4", True), ("20X", False),
                                           ("1" * 41 + "I", False)])
def test_format_strings(tmp_path, fmt, accepted):
    r = convert(tmp_path, FORMAT_INP="FORMATTED", FORM2D_DIM="8,8", FORM2D_REC_INP=fmt)
    assert ("Dialogue done" in r.stdout) == accepted
    assert ("**ERROR: Too long format string specified" in r.stdout) == (len(fmt) > 40)
    # a formatted-text import is never flipped: no coordinate question
    assert "Use the standard fx2fx coordinate conversion" not in r.stdout


def test_numbered_import_set(tmp_path):
    for i in (5, 6):
        (tmp_path / ("img%d.dat" % i)).write_text("")
    answers = {"SET_IMP_FORMAT_2D_MULT_GENERAL": "SET_OF_MANY_IMAGE_FILES",
               "IMPORT_MANY_INTERACTIVE_OR_FILE": "ROOTNAME_AND_NUMBER", "IMPORT_MANY_ROOTNAME_2D": "img",
               "IMPORT_MANY_INPUT_NUMBER_2D": "5,5", "IMPORT_MANY_LOC_LENGTH": "0",
               "IMPORT_MANY_EXTENSION": ".NONE", "OUT2D_MULT_NO_EXTENSION": "out"}
    # the same first and last number: a batch run raises the last to the first plus 1
    r = convert(tmp_path, batch=True, **answers)
    assert "         Value given          = 5\n         Increased value used = 6\n" in r.stdout
    assert names(r) == ("MRC_2000", "KORVEX")
    # interactively it is asked again
    typed = ["2", "MRC", "", "SET_OF_MANY_IMAGE_FILES", "", "", "img", "5,5", "5,6", "*"]
    r = run(tmp_path, typed, pty=True)
    assert r.stdout.count(prompt("Give input (file) numbers (first#,last#)")) == 2
    assert prompt("Length of string for (file) numbers [0]") in r.stdout


EXPORTS = [
    # answers, option record expected (code, default) in GUI wrapper mode
    ({"SET_IMP_FORMAT_2D_MULT_GENERAL": "STACKED_IMAGE_FILE", "IMP2D_MULT_WITH_EXTENSION": "in.dat",
      "ASK_IF_MOVIE_GENERAL": "YES", "ASK_N_FRAMES_GENERAL": "7", "FORMAT_OUT": "MRC"},
     ("SET_EXP_TIFF_MRC_MOVIE", "SINGLE_MOVIE_FILE")),
    ({"SET_IMP_FORMAT_2D_MULT_GENERAL": "STACKED_IMAGE_FILE", "IMP2D_MULT_WITH_EXTENSION": "in.dat",
      "FORMAT_OUT": "TIFF", "TIFF_FORMAT_OUT": "GREY_SCALE_IMAGE"},
     ("SET_EXP_2D_MULT_FORMAT_2D_MULT", "SET_OF_MANY_IMAGE_FILES")),
    ({"SET_IMP_FORMAT_2D_MULT_GENERAL": "STACKED_IMAGE_FILE", "IMP2D_MULT_WITH_EXTENSION": "in.dat",
      "FORMAT_OUT": "SPIDER"}, ("SET_EXP_2D_MULT_FORMAT_2D_MULT", "STACKED_IMAGE_FILE")),
    ({"INP_2D_OR_3D": "3D", "SET_IMP_FORMAT_3D_MULT_GENERAL": "STACKED_VOLUME_FILE",
      "IMP3D_MULT_WITH_EXTENSION": "in.dat", "FORMAT_OUT": "EM"},
     ("SET_EXP_3D_MULT_FORMAT_3D_SINGLE", "SET_OF_MANY_VOLUME_FILES")),
]


@pytest.mark.parametrize("answers, record", EXPORTS, ids=[a["FORMAT_OUT"] for a, _ in EXPORTS])
def test_export_arrangement_defaults(tmp_path, answers, record):
    for f in INPUT_FILES:
        (tmp_path / f).write_text("")
    stored = {**BASE, **answers}
    r = run(tmp_path, gui=True, files={"_fx2fx.dff": dff(**stored)})
    code, default = record
    assert (" INPUTOP:\n%s:%s\n Type of output file\n %s\n" % (code, HLP_LIB, default)) in r.stdout, r.stdout[-3000:]


@pytest.mark.parametrize("answers, asked", [
    ({"FORMAT_OUT": "EM"}, False),          # both upside down: nothing to convert
    ({"FORMAT_OUT": "KORVEX"}, True),
    ({"FORMAT_INP": "FORMATTED", "FORM2D_DIM": "8,8", "FORM2D_REC_INP": "FREE", "FORMAT_OUT": "EM"}, False),
])
def test_coordinate_question(tmp_path, answers, asked):
    r = convert(tmp_path, **answers)
    assert "Dialogue done" in r.stdout
    assert ("Use the standard fx2fx coordinate conversion" in r.stdout) == asked


def test_every_question_of_a_record_has_help(tmp_path):
    blocks = {}
    for path in (HLP_MAIN, HLP_LIB):
        blocks[path] = {l[2:].strip() for l in open(path) if l.startswith("C-") and l.strip() != "C-END"}
    for f in INPUT_FILES:
        (tmp_path / f).write_text("")
    stored = {**BASE, "SET_HEADER_VALUES_WANTED": "YES", "DEFOCUS_OPTION_SINGLE": "INTERACTIVE",
              "EM_OPTION_SINGLE": "INTERACTIVE", "MIDENT_OPTION_SINGLE": "INTERACTIVE"}
    r = run(tmp_path, gui=True, files={"_fx2fx.dff": dff(**stored)})
    lines = r.stdout.split("\n")
    asked = [l for l in lines if ":" + str(kxtest.ROOT) in l]
    assert len(asked) > 10
    for line in asked:
        code, path = line.split(":", 1)
        assert code.split(",")[0] in blocks[path], code


@pytest.mark.parametrize("locations, numbered", [("", False), (",1,6", True)])
def test_rgb_tiff_export_of_a_stack(tmp_path, locations, numbered):
    r = convert(tmp_path, SET_IMP_FORMAT_2D_MULT_GENERAL="STACKED_IMAGE_FILE",
                IMP2D_MULT_WITH_EXTENSION="in.dat" + locations, FORMAT_OUT="RGB",
                SET_EXP_INPUT_RGB_TYPE="SINGLE_RGB_SET", SET_EXP_2D_MULT_FORMAT_2D_MULT="SET_OF_MANY_IMAGE_FILES",
                OUT2D_WITH_EXTENSION="out.tif", OUT2D_MULT_ROOTNAME="rgb", OUT2D_MULT_NUMBERS="1",
                OUT2D_MULT_LOC_LENGTH="0", OUT2D_MULT_EXTENSION="tif")
    # the first three images become one colour image; more than three give numbered files
    assert names(r) == ("MRC_2000", "TIFF_RGB")
    note = "NOTE: You specified that the input file contains more\n"
    assert (note in r.stdout) == numbered
    assert ("Output rootname, NO loc#s (NO ext.)" in r.stdout) == numbered
    assert ("Output image file, NO loc#s (WITH exten.)" in r.stdout) != numbered


def test_rgb_tiff_export_of_one_image_is_refused(tmp_path):
    (tmp_path / "in.dat").write_text("")
    r = run(tmp_path, ["2", "MRC", "", "SINGLE_IMAGE_FILE", "in.dat", "RGB", "KORVEX", "*"], pty=True)
    box = ("**ERROR: RGB_TIFF is not an allowed export option\n         for the given import object.\n"
           "         To create a RGB_TIFF file one needs at\n         least three images, which are not available\n"
           "         in the given import format options.\n")
    assert box in r.stdout
    after = r.stdout.split(box)[1]
    assert "Export to which data format:" in after  # asked again


@pytest.mark.parametrize("args, typed, box", [
    (["GUI_FSC"], ["KORVEX"], "**ERROR: Input data type not recognised (CHECK_IMPORT)\n         Data type = KORVEX\n"),
    (["GUI_CAMERA_IMPORT"], ["KORVEX"],
     "**ERROR: Input data type not recognised (CHECK_IMPORT)\n         Data type = KORVEX\n"),
    (["GUI_FSC_SEQ"], ["SHF"], "**ERROR: Input are multiple 3D volumes.\n\n"),
    (["GUI_FSC_SEQ"], ["KONTRON"],
     "**ERROR: Input are multiple 3D volumes.\n         Cannot hold multiple 3D volumes with KONTRON files\n"),
    (["GUI_FSC_SEQ"], ["JPEG"],
     "**ERROR: Input are multiple 3D volumes.\n         Cannot hold multiple 3D volumes with JPEG files.\n"),
])
def test_refusals_of_the_front_end_modes(tmp_path, args, typed, box):
    r = run(tmp_path, typed + ["*"], args=args)
    assert box in r.stdout, r.stdout[-2000:]
    # the format question is asked again, its default set back
    after = r.stdout.split(box)[1]
    assert prompt("Please specify option [MRC]") in after


def test_camera_modes_force_2d(tmp_path):
    r = run(tmp_path, ["FEI", "*"], args=["GUI_CAMERA_IMPORT"])
    assert (Q2D3D.ljust(51) + ": 2D") in r.stdout
    assert "FEI files do not contain" not in r.stdout and "Which FEI format:" in r.stdout


@pytest.mark.parametrize("answers, box", [
    ({"FORMAT_INP": "HEADER_ONLY"}, "**SORRY: Option HEADER_ONLY to create an KORVEX header\n"),
    ({"FORMAT_OUT": "HEADERONLY"}, "**SORRY: Option HEADERONLY to create an KORVEX header\n"),
])
def test_header_only_options_end_the_run_with_the_suggested_command(tmp_path, answers, box):
    r = convert(tmp_path, **answers)
    assert r.status == 0
    assert box + "         file is no more part of this command. Please\n" in r.stdout
    assert "Dialogue done" not in r.stdout


def test_formatted_series_of_volumes_is_read_as_volumes(tmp_path):
    (tmp_path / "fx2fx.dbg").write_text("")
    r = convert(tmp_path, INP_2D_OR_3D="3D", FORMAT_INP="FORMATTED",
                SET_IMP_FORMAT_3D_MULT_GENERAL="STACKED_VOLUME_FILE", IMP3D_MULT_WITH_EXTENSION="in.dat",
                FORM3D_N_VOLUME="2", FORM3D_DIM="8,8,5", FORM3D_REC_INP="FREE", OUT3D_MULT3D_NO_EXT="out")
    assert names(r) == ("FORMAT", "KORVEX")
    assert "Volume dimensions X,Y,Z" in r.stdout and "Image dimensions X,Y" not in r.stdout
    assert debug_counts(r) == (2, 9)


@pytest.mark.parametrize("imported, default", [("KORVEX", "MRC"), ("MRC", "KORVEX")])
def test_default_export_depends_on_the_import(tmp_path, imported, default):
    for f in INPUT_FILES:
        (tmp_path / f).write_text("")
    stored = {k: v for k, v in BASE.items() if k != "FORMAT_OUT"}
    stored["FORMAT_INP"] = imported
    stored["MRC_VERSION_IN"] = "MRC_2000/2014"
    r = run(tmp_path, gui=True, files={"_fx2fx.dff": dff(**stored)})
    assert op("FORMAT_OUT", QEXP, default, EXPORT_2D, HLP_MAIN) in r.stdout, r.stdout[-2500:]
