"""MEDIPIX family: data and description files written from their layout read as the conversion
reads them."""
import numpy as np

import kxtest

DRV = kxtest.driver("tifffam_medipix")

DSC = """A000000001
[F0]
Type=i16 [X,X,X] matrix width={w} height={h}
"Acquisition mode"
Mpx type
acquisition info
{mpx}
"""


def files(tmp_path, a, name="scan.txt", per_line=16, sep=" ", mpx=2, dsc=None):
    h, w = a.shape
    (tmp_path / name.split(".")[0]).with_suffix(".dsc").write_text(
        dsc if dsc is not None else DSC.replace("[X,X,X] ", "").format(w=w, h=h, mpx=mpx))
    text = []
    for row in a:
        vals = [str(int(v)) for v in row]
        for k in range(0, len(vals), per_line):
            text.append(sep.join(vals[k:k + per_line]))
    (tmp_path / name).write_text("\n".join(text) + "\n")
    return tmp_path / name


def read(tmp_path, path):
    out = tmp_path / "dens.f64"
    r = kxtest.run([DRV, "read", path, out], tmp_path)
    dens = np.fromfile(out, dtype="<f8") if out.exists() else np.zeros(0)
    return r, dens


def test_full_image_over_several_text_lines(tmp_path):
    a = (np.arange(256 * 256) * 7 % 11811).reshape(256, 256)
    p = files(tmp_path, a)
    r, dens = read(tmp_path, p)
    assert r.status == 0, r.stdout[-2000:]
    assert "type=INTG unsigned=1 IXLP=256 IYLP=256 IZLP=1 IFOL=0 I4LP=1 textblank=1" in r.stdout
    assert "Header info from MEDIPIX file" in r.stdout
    np.testing.assert_array_equal(dens, a.ravel())


def test_commas_and_rectangular_images(tmp_path):
    a = np.arange(3 * 5).reshape(3, 5) * 100
    p = files(tmp_path, a, name="scan.1.txt", per_line=2, sep=", ")
    r, dens = read(tmp_path, p)
    assert r.status == 0, r.stdout
    assert "IXLP=3 IYLP=5" in r.stdout
    np.testing.assert_array_equal(dens, a.ravel())


def test_description_file_names(tmp_path):
    for data, dsc in (("scan.1.txt", "scan.dsc"), ("dir.v2/scan.1.txt", "dir.v2/scan.dsc"), ("plain", "plain.dsc")):
        r = kxtest.run([DRV, "dsc", data], tmp_path)
        assert r.stdout.strip() == dsc


def test_short_data_file(tmp_path):
    a = np.ones((256, 256), dtype=int)
    p = files(tmp_path, a)
    lines = p.read_text().splitlines()
    p.write_text("\n".join(lines[: 255 * 16]) + "\n")  # 255 image lines
    r, _ = read(tmp_path, p)
    assert r.status == 1
    for text in ("**ERROR: Input image sizes are smaller than specified (READ_MEDIPIX_DATA)",
                 "Number of lines needed         = 256", "Number of pixel in line needed = 256",
                 "Last line found                = 256", "Last pixel in line found       = 257"):
        assert text in r.stdout
    assert "unit=0" in r.stdout


def test_bad_description_and_data(tmp_path):
    a = np.zeros((2, 2), dtype=int)
    cases = [
        (dict(mpx=3), "**ERROR: Mpx type is not 2 (GET_HEADER_MEDIPIX)"),
        (dict(dsc="nothing useful\n"), "**ERROR: Zero dimensions found (GET_HEADER_MEDIPIX)"),
        (dict(dsc="Type=i16 matrix width=-2 height=2\nMpx type\nx\n2\n"), "**ERROR: Zero dimensions found"),
        (dict(dsc="Type=i16 matrix width=100000 height=100000\nMpx type\nx\n2\n"),
         "**ERROR: MEDIPIX image sizes do not fit the data file (GET_HEADER_MEDIPIX)"),
    ]
    for kw, message in cases:
        p = files(tmp_path, a, **kw)
        r, _ = read(tmp_path, p)
        assert r.status == 1, kw
        assert message in r.stdout, (kw, r.stdout)
    p = files(tmp_path, a)
    (tmp_path / "scan.dsc").unlink()
    r, _ = read(tmp_path, p)
    assert "**ERROR: Cannot open MEDIPIX description file (GET_HEADER_MEDIPIX)" in r.stdout
    p = files(tmp_path, a)
    p.write_text("1 2\n3 x\n")
    r, _ = read(tmp_path, p)
    assert r.status == 1
    assert "**ERROR: Cannot read MEDIPIX data (READ_MEDIPIX_DATA)" in r.stdout
