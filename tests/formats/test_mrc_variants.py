"""The MRC variants that mrcfile does not write, from fixtures laid out with struct after the
published layouts: FEI files with their extended-header records, IMOD files and their binary
files, pre-2000 MRC files in both byte orders; their recognition, header and data."""
import struct
import sys
from pathlib import Path

import numpy as np
import pytest

sys.path.insert(0, str(Path(__file__).parent))
import mrcfam_util as mu  # noqa: E402
from mrcfam_util import mrc_header  # noqa: E402


def fei_record(stage, shift, defocus, pixel, ht, order="<"):
    v = [0.0] * 32
    v[0], v[1] = 10.0, -5.0
    v[2:5] = stage
    v[5:7] = shift
    v[7], v[8], v[9], v[10], v[11], v[12], v[13], v[14], v[15] = defocus, 1.5, 7.0, 0.5, pixel, 75000.0, ht, 1.0, defocus
    return struct.pack(order + "32f", *v)


def fei_file(path, nz=3, metres=True, label=b"Fei Company"):
    nx, ny = 8, 4
    ext = bytearray(131072)
    for i in range(nz):
        if metres:
            rec = fei_record((1.2e-5,) * 3, (1e-7, 2e-7), -1.5e-6 * (i + 1), 1.1e-10, 300000.0)
        else:
            rec = fei_record((150.0, 20.0, 3.0), (0.1, 0.2), 2.0 + i, 0.00011, 200000.0)
        ext[128 * i:128 * (i + 1)] = rec
    data = np.arange(nx * ny * nz, dtype="<f4") - 3
    head = mrc_header(nx, ny, nz, 2, cell=(0.0, 0.0, 0.0), fei_words=(0, 32, 131072), label=label,
                      map_stamp=False)
    path.write_bytes(head + bytes(ext) + data.tobytes())
    return data


def test_fei_file_with_records_in_metres(tmp_path):
    path = tmp_path / "fei.mrc"
    data = fei_file(path)
    f, values, out = mu.read(tmp_path, "MRC_FEI", path)
    assert f["ierr"] == "0", out
    assert " Auto-detected a FEI EPU file" in out
    assert (f["name"], f["hlen"], int(f["realtype"])) == ("MRC_FEI_2000", "132096", mu.LITTLE)
    assert f["w258"] == "32"  # NSYMBT as the FEI word gives it; the length comes from word 24
    assert float(f["PIXSIZE"]) == pytest.approx(1.1)
    assert float(f["DEFOCUS1"]) == pytest.approx(-15000.0)
    assert float(f["VOLTAGE"]) == 300000.0
    assert " Extended FEI header (first image only)" in out
    assert " Stage position X (um)       : 12.0" in out
    records = [line for line in out.split("\n") if line.startswith("record=")]
    defocus = [float(dict(p.split("=") for p in r.split())["DEFOCUS1"]) for r in records]
    assert defocus == pytest.approx([-15000.0, -30000.0, -45000.0])
    np.testing.assert_array_equal(values, data.astype("f8"))


def test_fei_records_in_micrometres(tmp_path):
    path = tmp_path / "fei.mrc"
    fei_file(path, nz=2, metres=False)
    f, _, out = mu.read(tmp_path, "MRC_FEI", path)
    assert float(f["DEFOCUS1"]) == pytest.approx(20000.0)
    assert float(f["PIXSIZE"]) == pytest.approx(1.1)
    assert " Stage position X (um)       : 150.0" in out


def test_fei_pattern_recognised_without_marks(tmp_path):
    path = tmp_path / "fei.mrc"
    fei_file(path, label=b"")
    r = mu.run(["guess", path, "0"], tmp_path)
    assert "name=MRC_FEI_2000" in r.stdout
    assert " Auto-detected a FEI EPU file" in r.stdout  # printed whatever the first-call flag


def test_fei_mark_without_an_extended_header_is_a_plain_mrc_file(tmp_path):
    # no records at all: none is taken from the pixel data, the cell gives the pixel size
    path = tmp_path / "short.mrc"
    head = mrc_header(2, 2, 1, 2, fei_words=(0, 0, 0), map_stamp=False, label=b"Fei Company", cell=(3.0, 3.0, 1.5))
    path.write_bytes(head + np.full(4, 2e5, "<f4").tobytes())
    f, values, out = mu.read(tmp_path, "MRC_FEI_2000", path)
    assert "FEI extended header" not in out and "**ERROR" not in out
    assert (f["ierr"], f["hlen"]) == ("0", "1024")
    assert float(f["PIXSIZE"]) == pytest.approx(1.5) and float(f["VOLTAGE"]) == 0.0
    np.testing.assert_array_equal(values, np.full(4, 2e5))


def test_epu_mrc_2014_file_is_marked_fei(tmp_path):
    path = tmp_path / "epu.mrc"
    ext = fei_record((1.2e-5,) * 3, (0.0, 0.0), -2e-6, 0.9e-10, 300000.0) * 2
    head = bytearray(mrc_header(4, 4, 2, 2, nsymbt=len(ext), version=20140, stamp=(68, 65, 0, 0)))
    head[104:108] = b"EPUI"
    path.write_bytes(bytes(head) + ext + np.ones(32, "<f4").tobytes())
    f, _, out = mu.read(tmp_path, "MRC_2000", path)
    assert f["hlen"] == str(1024 + 256)
    assert " MRC version                 : FEI EPU 2014" in out
    assert float(f["PIXSIZE"]) == pytest.approx(0.9)


@pytest.mark.parametrize("flags,unsigned", [(0, "1"), (1, "0")])
def test_imod_pre_2000_byte_data(tmp_path, flags, unsigned):
    path = tmp_path / "imod.mrc"
    data = np.arange(32, dtype="u1")
    path.write_bytes(mrc_header(8, 4, 1, 0, imod=(1146047817, flags), map_stamp=False,
                                stamp=(64, 64, 0, 0)) + data.tobytes())
    for chosen in ("MRC_IMOD", "MRC_UNKNOWN"):
        f, values, out = mu.read(tmp_path, chosen, path)
        assert f["name"] == "MRC_IMOD_OLD", out
        assert (f["type"], f["unsigned"]) == ("PACK", unsigned)
        assert " MRC version                 : IMOD pre-2000 MRC file" in out
        expected = data.astype("f8") if unsigned == "1" else data.view("i1").astype("f8")
        np.testing.assert_array_equal(values, expected)


def test_imod_2000_and_the_imod_recogniser(tmp_path):
    imod2000 = tmp_path / "a.mrc"
    imod2000.write_bytes(mrc_header(4, 4, 1, 1, imod=(1146047817, 0), stamp=(68, 65, 0, 0)) + bytes(32))
    plain2000 = tmp_path / "b.mrc"
    plain2000.write_bytes(mrc_header(4, 4, 1, 1, stamp=(68, 65, 0, 0)) + bytes(32))
    plain_old = tmp_path / "c.mrc"
    plain_old.write_bytes(mrc_header(4, 4, 1, 1, map_stamp=False) + bytes(32))
    binary = tmp_path / "d.mod"
    binary.write_bytes(b"IMOD" + bytes(100) + b"IEOF")
    results = {p.name: mu.run(["imod", p], tmp_path).stdout for p in (imod2000, plain2000, plain_old, binary)}
    assert "ierr=0 name=MRC_IMOD pos=0" in results["a.mrc"]
    assert "ierr=0 name=MRC_IMOD pos=0" in results["b.mrc"]
    assert "ierr=1 name=MRC_IMOD pos=0" in results["c.mrc"]  # no IMOD variant: the name stays
    assert "name=MRC_IMOD_BINARY" in results["d.mod"]
    assert "name=MRC_IMOD_BINARY" in mu.run(["guess", binary], tmp_path).stdout
    f, _, out = mu.read(tmp_path, "MRC_IMOD", imod2000)
    assert f["ierr"] == "0" and " MRC version                 : IMOD MRC 2000 file" in out


@pytest.mark.parametrize("order,stamp,code", [("<", (64, 64, 0, 0), mu.LITTLE), (">", (16, 16, 0, 0), mu.BIG)])
def test_pre_2000_files_in_both_byte_orders(tmp_path, order, stamp, code):
    path = tmp_path / "old.mrc"
    data = (np.arange(3 * 4 * 5) - 30).astype(order + "i2")
    head = bytearray(mrc_header(5, 4, 3, 1, order=order, map_stamp=False, stamp=stamp, cell=(10.0, 8.0, 3.0)))
    struct.pack_into(order + "3f", head, 196, 7.0, 7.0, 7.0)  # no origin in this layout
    path.write_bytes(bytes(head) + data.tobytes())
    f, values, out = mu.read(tmp_path, "MRC_UNKNOWN", path)
    assert " Auto-detected a pre-2000 MRC file" in out
    assert (f["name"], int(f["realtype"]), f["type"]) == ("MRC_OLD", code, "INTG")
    assert " MRC version                 : Pre-2000 MRC file" in out
    assert [f[k] for k in ("w307", "w308", "w309", "w310")] == ["0", "0", "0", "0"]
    assert float(f["PIXSIZE"]) == 2.0
    np.testing.assert_array_equal(values, data.astype("f8"))


def test_wrong_layout_is_switched_with_the_new_byte_order(tmp_path):
    path = tmp_path / "new.mrc"
    data = np.arange(20, dtype="<f4")
    path.write_bytes(mrc_header(5, 4, 1, 2, stamp=(68, 65, 0, 0)) + data.tobytes())
    f, values, out = mu.read(tmp_path, "MRC_OLD", path, "--cpu", mu.BIG)
    assert "**WARNING: Format = pre-2000 MRC seems to be wrong" in out
    assert (f["ierr"], f["name"], int(f["realtype"])) == ("0", "MRC_2000", mu.LITTLE)
    np.testing.assert_array_equal(values, data.astype("f8"))


@pytest.mark.parametrize("size,zero_word,expected", [
    (132096, True, "MRC_FEI_2000"), (132096, False, "MRC_2000"), (132095, True, "MRC_2000")])
def test_fei_pattern_edges(tmp_path, size, zero_word, expected):
    body = bytearray(size)
    body[:1024] = mrc_header(100, 10, 3, 2)
    if not zero_word:
        struct.pack_into("<i", body, 1408, 5)
    path = tmp_path / "p.mrc"
    path.write_bytes(bytes(body))
    assert "name=" + expected + " " in mu.run(["guess", path], tmp_path).stdout


@pytest.mark.parametrize("size", [0, 3, 100, 230])
def test_short_files_are_recognised_without_failure(tmp_path, size):
    path = tmp_path / "tiny.mrc"
    path.write_bytes(b"IMOD" + bytes(max(size - 4, 0)) if size >= 4 else bytes(size))
    r = mu.run(["guess", path], tmp_path)
    assert "ierr=0 name=MRC_OLD pos=0" in r.stdout
    assert "ERROR" not in r.stdout


def test_no_sections(tmp_path):
    path = tmp_path / "empty.mrc"
    path.write_bytes(mrc_header(4, 4, 0, 2, stamp=(68, 65, 0, 0)))
    f, _, out = mu.read(tmp_path, "MRC_2000", path, data=False)
    assert (f["ierr"], f["IZLP"], f["I4LP"], f["IFOL"]) == ("0", "1", "1", "-1"), out


def test_pre_2000_vax_file(tmp_path):
    import korvex_pair as kp
    nx, ny = 5, 4
    data = (np.arange(nx * ny) * 0.25 - 1.0).astype("f4")
    head = bytearray(mrc_header(nx, ny, 1, 2, map_stamp=False, stamp=(32, 64, 0, 0)))
    head[40:64] = kp.float32_to_vax([10.0, 8.0, 1.0, 90.0, 90.0, 90.0])
    head[76:88] = kp.float32_to_vax([-1.0, 3.75, 1.375])
    path = tmp_path / "vax.mrc"
    path.write_bytes(bytes(head) + kp.float32_to_vax(data))
    f, values, out = mu.read(tmp_path, "MRC_OLD", path)
    assert (f["ierr"], int(f["realtype"])) == ("0", mu.VAX), out
    assert " Type                        : VAX/VMS MRC" in out
    assert float(f["PIXSIZE"]) == 2.0
    assert [float(f[k]) for k in ("DENSMIN", "DENSMAX", "AVDENS")] == [-1.0, 3.75, 1.375]
    np.testing.assert_array_equal(values, data.astype("f8"))
