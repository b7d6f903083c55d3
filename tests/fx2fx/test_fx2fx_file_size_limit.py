"""fx2fx under a file-size limit (ulimit -f, RLIMIT_FSIZE): a text export larger than the limit ends
with the writer's error message and exit status 1, and leaves no output behind, whether the parent
left the file-size signal ignored or at its default, from an answer file or on a terminal; a stack
export stopped midway names the image it could not write; an export whose last bytes fail only when
it is closed (TIFF, JPEG, text) is a failed export too."""
import os
import pty
import resource
import select
import signal
import subprocess
import time

import numpy as np
import pytest
import tifffile

import korvex_pair as kp
import kxtest

FX2FX = kxtest.program("fx2fx", "fx2fx")
LIMIT = 16384  # bytes; each export below is about 50 kB

COMMON = {
    "SET_IMP_FORMAT_2D_MULT_GENERAL": "SINGLE_IMAGE_FILE", "SET_IMP_FORMAT_2D_SINGLE": "SINGLE_IMAGE_FILE",
    "SET_IMP_FORMAT_2D_MULT_KORVEX": "SINGLE_IMAGE_FILE", "ASK_IF_MOVIE_GENERAL": "NO",
    "SET_IMP_FORMAT_3D_MULT_GENERAL": "SINGLE_VOLUME_FILE", "SET_IMP_FORMAT_3D_MULT_KORVEX": "SINGLE_VOLUME_FILE",
    "SET_IMP_FORMAT_3D_SINGLE": "SINGLE_VOLUME_FILE", "SET_EXP_3D_FORMAT_3D": "VOLUME_FILE",
    "PIXEL_SIZE": "1", "VOXEL_SIZE": "1", "REVERSE_WANTED": "NO", "KEEP_TYPE": "CHANGE_DATA_FORMAT",
    "ASK_SCALE_DENS": "NO", "SET_HEADER_VALUES_WANTED": "NO", "NAME_OPTION_SINGLE": "NAME_OF_IMPORT_FILES",
    "CELL_CONST": "50,60,70", "CELL_ANG": "90,90,90", "FORMAT_INP": "KORVEX",
    "IMP2D_NO_EXTENSION": "in", "IMP2D_MULT_NO_EXTENSION": "in", "IMP3D_NO_EXTENSION": "in",
}

# format, output file, volume, the answers of the export
EXPORTS = {
    "FORMATTED": ("out.txt", False, {"INP_2D_OR_3D": "2D", "FORMAT_OUT": "FORMATTED", "FORMAT_STRING_OUT": "E12.5",
                                     "OUT2D_WITH_EXTENSION": "out.txt", "OUT2D_MULT_WITH_EXTENSION": "out.txt"}),
    "SITUS": ("m.sit", True, {"INP_2D_OR_3D": "3D", "FORMAT_OUT": "SITUS", "OUT3D_SINGLE3D_WITH_EXTENSION": "m.sit",
                              "OUT3D_SINGLE3D_NO_EXTENSION": "m"}),
    "X-PLOR": ("m.xplor", True, {"INP_2D_OR_3D": "3D", "FORMAT_OUT": "X-PLOR",
                                 "OUT3D_SINGLE3D_WITH_EXTENSION": "m.xplor", "OUT3D_SINGLE3D_NO_EXTENSION": "m"}),
}


def prepare(tmp_path, fmt, leave_out=None):
    out, volume, answers = EXPORTS[fmt]
    rng = np.random.default_rng(7)
    if volume:
        kp.write_pair(str(tmp_path / "in"), list(rng.normal(size=(16, 16, 16)).astype("f4")), headers={"IZLP": 16})
    else:
        kp.write_pair(str(tmp_path / "in"), rng.normal(size=(64, 64)).astype("f4"), etype="REAL")
    codes = {**COMMON, **answers}
    codes.pop(leave_out, None)
    (tmp_path / "answers.txt").write_text("".join("%s: %s\n" % kv for kv in codes.items()))
    return out


def limited(ignore_signal, limit=LIMIT):
    """Runs in the child before fx2fx starts: the file-size limit, and the file-size signal as a
    parent may leave it."""
    def set_up():
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN if ignore_signal else signal.SIG_DFL)
    return set_up


def env():
    return kxtest.base_env({"KORVEX_PID": "fsz"}, unset=("KORVEX_BATCH",))


def check_refused(status, out, tmp_path, name):
    assert status != -signal.SIGXFSZ, "killed by the file-size signal:\n" + out[-2000:]
    assert status == 1, (status, out[-3000:])
    assert "**ERROR: Cannot dump output" in out, out[-3000:]
    assert out.rstrip().endswith("**ERROR: An error occurred in program/subroutine FX2FX"), out[-2000:]
    assert not (tmp_path / name).exists(), "a half-written output is left"


@pytest.mark.parametrize("ignore_signal", [True, False], ids=["signal-ignored", "signal-default"])
@pytest.mark.parametrize("fmt", list(EXPORTS))
def test_text_export_beyond_the_limit_is_refused(tmp_path, fmt, ignore_signal):
    name = prepare(tmp_path, fmt)
    p = subprocess.run([str(FX2FX), "ZUNO_INP", "answers.txt"], cwd=str(tmp_path), stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env(), timeout=60,
                       preexec_fn=limited(ignore_signal))
    check_refused(p.returncode, p.stdout.decode("latin-1"), tmp_path, name)


@pytest.mark.parametrize("ignore_signal", [True, False], ids=["signal-ignored", "signal-default"])
def test_an_answer_from_standard_input(tmp_path, ignore_signal):
    # An answer missing from the file is read from standard input (a pipe here), which sets up the
    # line editor's signal handlers before the export is written.
    name = prepare(tmp_path, "FORMATTED", leave_out="FORMAT_STRING_OUT")
    p = subprocess.run([str(FX2FX), "ZUNO_INP", "answers.txt"], cwd=str(tmp_path), input=b"E12.5\n",
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env(), timeout=60,
                       preexec_fn=limited(ignore_signal))
    out = p.stdout.decode("latin-1")
    assert "Give format string" in out and "(WRITE_FORMAT_DATA)" in out, out[-3000:]
    check_refused(p.returncode, out, tmp_path, name)


def test_the_same_export_within_the_limit_is_written(tmp_path):
    name = prepare(tmp_path, "FORMATTED")
    p = subprocess.run([str(FX2FX), "ZUNO_INP", "answers.txt"], cwd=str(tmp_path), stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env(), timeout=60)
    assert p.returncode == 0, p.stdout.decode("latin-1")[-3000:]
    assert (tmp_path / name).stat().st_size > 3 * LIMIT


@pytest.mark.parametrize("ignore_signal", [True, False], ids=["signal-ignored", "signal-default"])
def test_on_a_terminal_with_the_line_editor(tmp_path, ignore_signal):
    # The format string is typed at the terminal, so the answer goes through the line editor and
    # its signal handlers are in place when the export is written.
    name = prepare(tmp_path, "FORMATTED", leave_out="FORMAT_STRING_OUT")
    master, slave = pty.openpty()
    p = subprocess.Popen([str(FX2FX), "ZUNO_INP", "answers.txt"], cwd=str(tmp_path), stdin=slave, stdout=slave,
                         stderr=slave, env=env(), start_new_session=True, preexec_fn=limited(ignore_signal))
    os.close(slave)
    out = b""
    typed = False
    deadline = time.monotonic() + 60
    try:
        while time.monotonic() < deadline:
            if select.select([master], [], [], 0.1)[0]:
                try:
                    chunk = os.read(master, 65536)
                except OSError:
                    break
                if not chunk:
                    break
                out += chunk
                if not typed and b"Give format string" in out and out.rstrip().endswith(b":"):
                    time.sleep(0.2)
                    os.write(master, b"E12.5\n")
                    typed = True
            elif p.poll() is not None:
                break
        status = p.wait(timeout=20)
    finally:
        if p.poll() is None:
            p.kill()
        os.close(master)
    assert typed, out.decode("latin-1")[-2000:]
    check_refused(status, out.decode("latin-1").replace("\r\n", "\n"), tmp_path, name)


# ---- where a binary export stops, and exports whose last bytes are written when they are closed ------

def run_limited(tmp_path, answers, limit):
    (tmp_path / "answers.txt").write_text("".join("%s: %s\n" % kv for kv in {**COMMON, **answers}.items()))
    p = subprocess.run([str(FX2FX), "ZUNO_INP", "answers.txt"], cwd=str(tmp_path), stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env(), timeout=60,
                       preexec_fn=limited(True, limit) if limit else None)
    return p.returncode, p.stdout.decode("latin-1")


STACK = {"INP_2D_OR_3D": "2D", "SET_IMP_FORMAT_2D_MULT_KORVEX": "STACKED_IMAGE_FILE",
         "SET_EXP_2D_MULT_FORMAT_2D_MULT": "STACKED_IMAGE_FILE"}

# Five 32 x 32 REAL images (4096 bytes each): each limit lets two images and half of the third through.
# export, output file, the answers, the limit
STACK_EXPORTS = [
    ("KORVEX", "out.img", {"FORMAT_OUT": "KORVEX", "OUT2D_MULT_NO_EXTENSION": "out"}, 10240),
    ("MRC", "out.mrc", {"FORMAT_OUT": "MRC", "OUT2D_MULT_WITH_EXTENSION": "out.mrc"}, 1024 + 10240),
    # a file header, then per image 1024 bytes of header and its data
    ("SPIDER", "out.spi", {"FORMAT_OUT": "SPIDER", "OUT2D_MULT_WITH_EXTENSION": "out.spi", "CPUEXPU": "LINUX"},
     1024 + 2 * 5120 + 1024 + 2048),
    ("RAW_IMAGE", "out.raw", {"FORMAT_OUT": "RAW_IMAGE", "OFFSET_TYPE": "REAL", "OFFSET_SIGN": "STANDARD",
                              "CPUEXPU": "LINUX", "OUT2D_MULT_WITH_EXTENSION": "out.raw"}, 10240),
]


@pytest.mark.parametrize("fmt, name, answers, limit", STACK_EXPORTS, ids=[e[0] for e in STACK_EXPORTS])
def test_a_stack_export_stopped_at_its_third_image_names_that_image(tmp_path, fmt, name, answers, limit):
    kp.write_pair(str(tmp_path / "in"), list(np.random.default_rng(3).normal(size=(5, 32, 32)).astype("f4")))
    status, out = run_limited(tmp_path, {**STACK, **answers}, limit)
    check_refused(status, out, tmp_path, name)
    assert "\n **ERROR: Cannot dump output image loc # 3\n          File = %s\n" % name.replace(".img", "") in out, \
        out[-2000:]
    assert "which is not open" not in out  # the failed write closed the file; no second close
    assert not any(tmp_path.glob("out.*"))


def _tiff_last_directory(path):
    with tifffile.TiffFile(path) as t:
        return t.pages[-1].offset


# export, output file, the answers, the images, the limit from the complete export's file: the image
# data through, not the last directory (TIFF), not the last bytes (JPEG and text, which their
# libraries and units keep until the file is closed)
CLOSED_EXPORTS = [
    ("TIFF", "out.tif", {**STACK, "FORMAT_OUT": "TIFF", "TIFF_FORMAT_OUT": "GREY_SCALE_IMAGE",
                         "OUT2D_MULT_WITH_EXTENSION": "out.tif"}, 3, lambda p: _tiff_last_directory(p) + 2),
    ("JPEG", "out.jpg", {"INP_2D_OR_3D": "2D", "FORMAT_OUT": "JPEG", "OUT2D_NO_EXTENSION": "out"}, 1,
     lambda p: p.stat().st_size - 1),
    ("FORMATTED", "out.txt", EXPORTS["FORMATTED"][2], 1, lambda p: p.stat().st_size - 1),
]
CLOSE_MESSAGES = {"FORMATTED": "**ERROR: Cannot close export file (CLOSE_EXPORT)"}


@pytest.mark.parametrize("fmt, name, answers, images, limit_of", CLOSED_EXPORTS, ids=[e[0] for e in CLOSED_EXPORTS])
def test_an_export_that_cannot_be_closed_is_a_failed_export(tmp_path, fmt, name, answers, images, limit_of):
    data = np.random.default_rng(11).normal(size=(images, 64, 64)).astype("f4")
    whole = tmp_path / "whole"
    whole.mkdir()
    kp.write_pair(str(whole / "in"), list(data) if images > 1 else data[0], etype="REAL")
    status, out = run_limited(whole, answers, None)
    assert status == 0, out[-3000:]
    limit = limit_of(whole / name)

    kp.write_pair(str(tmp_path / "in"), list(data) if images > 1 else data[0], etype="REAL")
    status, out = run_limited(tmp_path, answers, limit)
    assert status == 1, (limit, out[-3000:])
    message = CLOSE_MESSAGES.get(fmt, "**ERROR: Cannot (correctly) close export file (CLOSE_EXPORT)")
    assert "\n %s\n          File = %s\n" % (message, name) in out, out[-3000:]
    assert "Please carefully check the results" not in out
    assert "The results have been stored" not in out
    assert out.rstrip().endswith("**ERROR: An error occurred in program/subroutine FX2FX"), out[-2000:]
    assert not (tmp_path / name).exists(), "a damaged export is left as a result"
