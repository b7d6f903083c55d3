"""Running the installed fx2fx from an answer file, for the conversion tests of the format families."""
import kxtest

FX2FX = kxtest.program("fx2fx", "fx2fx")

# Answers every conversion below may be asked; a run takes those its dialogue asks for.
COMMON = {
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
    a = dict(COMMON)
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


def fx2fx(tmp_path, answers, timeout=60):
    """Runs fx2fx with "ZUNO_INP answers.txt" and nothing on standard input."""
    text = "".join("%s: %s\n" % (k, v) for k, v in answers.items() if v is not None)
    (tmp_path / "answers.txt").write_text(text)
    return kxtest.run([FX2FX, "ZUNO_INP", "answers.txt"], tmp_path, answers="",
                      env={"KORVEX_PID": "fxtf"}, unset=("KORVEX_BATCH",), timeout=timeout)


def convert(tmp_path, import_format, name, export_format, out, stack=False, **more):
    return fx2fx(tmp_path, answers_for(import_format, name, export_format, out, stack, **more))


def ok(r):
    assert r.status == 0, r.stdout[-3000:] + r.stderr
    assert "**ERROR" not in r.stdout, r.stdout[-3000:]
    return r


def refused(r, what=""):
    """A run that ended through the program's own error exit, with nothing of a crash."""
    assert r.status == 1, (what, r.stdout[-3000:] + r.stderr)
    assert "**ERROR" in r.stdout, what
    assert r.stdout.rstrip().endswith("**ERROR: An error occurred in program/subroutine FX2FX"), (what, r.stdout[-2000:])
    for crash in ("Sanitizer", "runtime error", "Segmentation", "Aborted"):
        assert crash not in r.stderr, (what, r.stderr)
    return r
