"""Running the installed fx2fx from an answer file in a test's working directory, with its memory
bounded (outside the sanitizer build), and the checks every refused conversion shares."""
import os
import resource
import subprocess
import sys

import kxtest

sys.path.insert(0, str(kxtest.SOURCE / "tests" / "formats"))

FX2FX = kxtest.program("fx2fx", "fx2fx")
LITTLE, BIG = 33686018, 67372036

# Enough for every small fixture; a header that makes the run ask for more is a fault.
MEMORY_LIMIT = 1 << 30

# Answers every conversion of these tests shares; each test adds the import and export it needs.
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


def fx2fx(tmp_path, import_file=None, **answers):
    """Runs fx2fx with BASE, the import file under every file question, and the answers given."""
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


def converted(r):
    assert r.status == 0, r.stdout[-3000:] + r.stderr
    assert "**ERROR" not in r.stdout, r.stdout[-3000:]
    return r


def refused(r, tmp_path, message, outputs=("out.hed", "out.img", "out.spi")):
    """A clear refusal: the message, exit 1 through the error exit, nothing left as a result."""
    assert r.status == 1, (r.status, r.stdout[-3000:], r.stderr)
    assert message in r.stdout, r.stdout[-3000:]
    assert "ERROR: AddressSanitizer" not in r.stderr and "runtime error" not in r.stderr, r.stderr
    for name in outputs:
        assert not (tmp_path / name).exists(), name
