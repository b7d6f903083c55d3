"""The project page's values stored into and preset from micrograph headers, read back by the
independent pair reader (korvex_pair) and by struct at the words' byte offsets."""
import struct
import subprocess

import numpy as np
import pytest

import korvex_pair as kp
import kxtest

DRV = kxtest.driver("kx_headervalues")
# (byte in the record, struct code, value written for the arguments of STORE)
FIELDS = [(236, "i", 532), (292, "i", 0), (296, "i", 140), (300, "i", 90), (400, "f", 200000.0),
          (404, "f", np.float32(2.7)), (408, "f", np.float32(3.4)), (488, "f", np.float32(1.06)),
          (492, "f", 100.0)]
STORE = ["200", "2.7", "3.4", "100", "1.06", "532", "0", "90.7", "140.2"]



def out_of(tmp_path, *args):
    return subprocess.run([str(DRV), *args], cwd=tmp_path, capture_output=True, text=True, timeout=60,
                          check=True).stdout


@pytest.mark.parametrize("realtype,nblocks", [(kp.LITTLE, 1), (kp.LITTLE, 2), (kp.BIG, 1)])
def test_store_writes_every_record_in_its_own_order(tmp_path, realtype, nblocks):
    headers = {"TITLE": "mic ", "PGROUP": 7, "VOLTAGE": 1.0}
    extra = [bytes(range(256)) * 4 * (nblocks - 1)] * 10 if nblocks > 1 else None
    kp.write_pair(str(tmp_path / "mic"), np.arange(10 * 12, dtype=np.float32).reshape(10, 3, 4),
                  realtype=realtype, headers=headers, nblocks=nblocks, extra=extra)
    before = (tmp_path / "mic.hed").read_bytes()
    (tmp_path / "project.kx").write_text("")
    out = out_of(tmp_path, "store", "mic.hed", *STORE)
    assert out == "STORED=1\n"
    after = (tmp_path / "mic.hed").read_bytes()
    assert len(after) == len(before)
    order = ">" if realtype == kp.BIG else "<"
    expected = bytearray(before)
    for r in range(10):
        at = r * nblocks * 1024
        for byte, code, value in FIELDS:
            got = struct.unpack_from(order + code, after, at + byte)[0]
            assert got == pytest.approx(value, rel=1e-7), (r, byte)
            expected[at + byte:at + byte + 4] = after[at + byte:at + byte + 4]
    assert after == bytes(expected)
    pair = kp.read_pair(str(tmp_path / "mic"))
    for h in pair.headers:
        assert (h["PGROUP"], h["PUPSIZE"], h["PLOWSIZE"], h["VOLTAGE"]) == (532, 140, 90, 200000.0)
    assert pair.headers[0]["TITLE"].rstrip() == "mic"
    assert "0030_MICROGRAPH_INPUT: mic.hed" in (tmp_path / "project.kx").read_text()


def test_store_refuses_vax_and_a_corrupt_image_count_before_writing(tmp_path):
    cases = [("vax", dict(realtype=kp.VAX), "Cannot store values in a file of this number format: vax.hed"),
             ("ifol", dict(), "Too small file: ifol.hed")]
    for base, kw, message in cases:
        kp.write_pair(str(tmp_path / base), np.zeros((3, 2, 2), np.float32), **kw)
        if base == "ifol":
            kp.patch_slot(str(tmp_path / base), 1, "IFOL", 1000)
        before = (tmp_path / f"{base}.hed").read_bytes()
        out = out_of(tmp_path, "store", base, *STORE)
        assert out == f"ALERT=[{message}]\nSTORED=0\n"
        assert (tmp_path / f"{base}.hed").read_bytes() == before


def test_preset_reads_what_the_oracle_wrote(tmp_path):
    kp.write_pair(str(tmp_path / "mov"), np.zeros((14, 2, 2), np.float32), realtype=kp.BIG,
                  headers={"NUMFRAME": 7, "VOLTAGE": 300000.0, "SPHABER": 2.0, "FOCDIST": 2.5,
                           "PIXSIZE": 0.5, "APERTURE": 50.0, "PGROUP": 432, "PUPSIZE": 60, "PLOWSIZE": 40})
    (tmp_path / "project.kx").write_text("0040_X: y\n")
    before = (tmp_path / "mov.hed").read_bytes()
    out = out_of(tmp_path, "preset", "mov.img")
    assert out.splitlines() == ["COMPLETE=1", "FRAMES=7", "VOLTAGE=300", "SPHABER=2", "FOCDIST=2.5", "APERTURE=50",
                                "PIXSIZE=0.5", "GROUP=432", "ITEM=Octahedral", "LOWER=40", "UPPER=60"]
    assert (tmp_path / "mov.hed").read_bytes() == before
    assert (tmp_path / "project.kx").read_text() == "0030_MICROGRAPH_INPUT: mov.img\n0040_X: y\n"
