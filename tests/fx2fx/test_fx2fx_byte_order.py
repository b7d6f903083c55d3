"""The byte order of an import file that says nothing about it: the user is asked once (CPUIMPU) in an
interactive run and later files of the run take that answer; a batch run, and a run from an answer
file without that answer, takes this machine's order; the check pass prints nothing of it."""
import struct

import numpy as np

import korvex_pair as kp
import kxtest
from fx2fx_run import COMMON, FX2FX

WARNING = (" **WARNING: Cannot find any header information about the\n"
           "            type of the workstation, which has created\n"
           "            the input image(s)\n")


def em_file(path, values, machine=9):
    """An EM image of 4-byte reals (little-endian) whose machine byte names no known workstation."""
    head = bytearray(512)
    head[0:4] = bytes((machine, 0, 1, 5))
    struct.pack_into("<3i", head, 4, values.shape[1], values.shape[0], 1)
    path.write_bytes(bytes(head) + values.astype("<f4").tobytes())


def em_set(tmp_path, n):
    data = [np.arange(12, dtype="f4").reshape(3, 4) + 100 * k for k in range(n)]
    for k, d in enumerate(data, 1):
        em_file(tmp_path / ("img%d.em" % k), d)
    return data


SET = {**COMMON, "INP_2D_OR_3D": "2D", "FORMAT_INP": "EM", "SET_IMP_FORMAT_2D_MULT_GENERAL": "SET_OF_MANY_IMAGE_FILES",
       "SET_IMP_FORMAT_2D_SINGLE": "SET_OF_MANY_IMAGE_FILES",
       "IMPORT_MANY_INTERACTIVE_OR_FILE": "ROOTNAME_AND_NUMBER", "IMPORT_MANY_ROOTNAME_2D": "img",
       "IMPORT_MANY_INPUT_NUMBER_2D": "1,2", "IMPORT_MANY_LOC_LENGTH": "0", "IMPORT_MANY_EXTENSION": "em",
       "FORMAT_OUT": "KORVEX", "OUT2D_MULT_NO_EXTENSION": "out", "REVERSE_WANTED": "NO"}


def answers(tmp_path, codes):
    (tmp_path / "answers.txt").write_text("".join("%s: %s\n" % kv for kv in codes.items()))


def check_pair(tmp_path, data):
    np.testing.assert_array_equal(kp.read_pair(tmp_path / "out").stack(), np.stack(data))


def test_batch_run_takes_this_machines_order(tmp_path):
    data = em_set(tmp_path, 2)
    answers(tmp_path, SET)
    r = kxtest.run([FX2FX, "ZUNO_INP", "answers.txt"], tmp_path, env={"KORVEX_BATCH": "1", "KORVEX_PID": "fxbo"})
    assert r.status == 0, r.stdout[-3000:]
    # two files: the check pass says nothing, the conversion pass warns for each file
    assert r.stdout.count(WARNING + "            Am trying to use the current CPU type\n") == 2
    assert "Workstation of input file" not in r.stdout
    check_pair(tmp_path, data)


def test_interactive_run_asks_once_and_reuses_the_answer(tmp_path):
    data = em_set(tmp_path, 2)
    answers(tmp_path, SET)  # every answer but CPUIMPU, which the terminal gives
    r = kxtest.run_pty([FX2FX, "ZUNO_INP", "answers.txt"], tmp_path, answers=["PC/MS-WINDOWS"],
                       env={"KORVEX_PID": "fxbo"}, unset=("KORVEX_BATCH",))
    out = r.stdout.replace("\r", "")
    assert r.status == 0, out[-3000:]
    assert out.count("Workstation of input file (local = LINUX)") == 1
    # the check pass asked; the conversion pass warns and takes the previous answer for both files
    assert out.count(WARNING + "            Am trying to use the previous CPU type\n") == 2
    check_pair(tmp_path, data)


def test_known_machine_byte_needs_no_question(tmp_path):
    data = [np.arange(12, dtype="f4").reshape(3, 4)]
    em_file(tmp_path / "img1.em", data[0], machine=6)  # 6: little-endian IEEE
    answers(tmp_path, {**SET, "IMPORT_MANY_INPUT_NUMBER_2D": "1,1"})
    r = kxtest.run([FX2FX, "ZUNO_INP", "answers.txt"], tmp_path, env={"KORVEX_BATCH": "1", "KORVEX_PID": "fxbo"})
    assert r.status == 0, r.stdout[-3000:]
    assert "Cannot find any header information" not in r.stdout
    check_pair(tmp_path, data)
