"""The suite's own pair as an import format: the header of each location read as the conversion
reads it, on pairs written by the independent pair writer (korvex_pair)."""
import os

import numpy as np
import pytest

import korvex_pair as kp
import kxtest

DRIVER = kxtest.driver("ownfmt_korvex")


def run(tmp_path, base, *locations):
    r = kxtest.run([DRIVER, base] + [str(n) for n in locations], tmp_path, timeout=60)
    assert r.status == 0, r.stdout + r.stderr
    results = []
    for line in r.lines:
        if line.startswith("loc="):
            head, text = line.split(" text=", 1)
            fields = dict(item.split("=", 1) for item in head.split())
            fields["text"] = text[1:-1]
            results.append(fields)
    return r, results


def stack(n, shape=(3, 5), dtype=np.float32):
    return [np.arange(shape[0] * shape[1], dtype=dtype).reshape(shape) + k for k in range(n)]


def test_number_of_volumes_survives_reading_later_locations(tmp_path):
    base = str(tmp_path / "vols")
    kp.write_pair(base, stack(6), "REAL", headers=[{"IZLP": 2, "I4LP": 3, "TITLE": "three volumes"}] +
                  [{"TITLE": f"section {k}"} for k in range(2, 7)])
    kp.patch_slot(base, 5, "I4LP", 1)     # the location's own header says 1
    before = {p: os.stat(p) for p in kp.pair_paths(base)}
    data = {p: open(p, "rb").read() for p in kp.pair_paths(base)}
    _, res = run(tmp_path, base, 1, 5, 3)
    assert [r["ierr"] for r in res] == ["0", "0", "0"]
    assert [r["i4lp"] for r in res] == ["3", "3", "3"]
    assert [r["text"] for r in res] == ["three volumes", "section 5", "section 3"]
    assert all(r["textlen"] == "800" and r["type"] == "REAL" and r["unsigned"] == "0" for r in res)
    assert res[1]["ixlp"] == "3" and res[1]["iylp"] == "5" and res[1]["izlp"] == "2"
    # reading changes nothing of the pair
    for p in kp.pair_paths(base):
        assert open(p, "rb").read() == data[p]
        assert os.stat(p).st_mtime_ns == before[p].st_mtime_ns


@pytest.mark.parametrize("etype,unsigned", [("PACK", "1"), ("INTG", "0"), ("LONG", "0"), ("REAL", "0")])
@pytest.mark.parametrize("realtype", [kp.LITTLE, kp.BIG], ids=["little", "big"])
def test_element_types_and_number_format(tmp_path, etype, unsigned, realtype):
    base = str(tmp_path / "img")
    kp.write_pair(base, stack(2, dtype=np.int16), etype, realtype=realtype, headers={"TITLE": "  a title"})
    _, res = run(tmp_path, base, 1, 2)
    for r in res:
        assert (r["ierr"], r["unit"] != "0", r["type"], r["unsigned"]) == ("0", True, etype, unsigned)
        assert r["cpu"] == str(realtype)
        assert r["text"] == "  a title"


@pytest.mark.parametrize("etype,message", [
    ("COMP", " **ERROR: Complex input images cannot be converted (GET_HEADER_KORVEX)"),
    ("DBLE", " **ERROR: KORVEX data type not recognised: DBLE (GET_HEADER_KORVEX)"),
])
def test_types_the_conversion_does_not_take_are_refused(tmp_path, etype, message):
    base = str(tmp_path / "img")
    kp.write_pair(base, stack(1), etype)
    r, res = run(tmp_path, base, 1)
    assert (res[0]["ierr"], res[0]["unit"]) == ("1", "0")
    assert "\n\n" + message + "\n" in "\n" + r.stdout


def test_a_location_past_the_end_is_refused(tmp_path):
    base = str(tmp_path / "img")
    kp.write_pair(base, stack(2), "REAL")
    r, res = run(tmp_path, base, 7)
    assert (res[0]["ierr"], res[0]["unit"]) == ("1", "0")
    assert "\n\n **ERROR: Cannot read input header (GET_HEADER_KORVEX)\n          File = " + base + ",7\n" in r.stdout
