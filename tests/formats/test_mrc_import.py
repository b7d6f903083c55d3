"""MRC 2014 files written by mrcfile (the field's reader and writer) read by the MRC header reader
and the raw data path: every accepted mode, both byte orders, images, stacks, volumes and volume
stacks, extended headers, and the refusals of files that cannot or must not be read."""
import struct
import sys
from pathlib import Path

import mrcfile
import numpy as np
import pytest

sys.path.insert(0, str(Path(__file__).parent))
import mrcfam_util as mu  # noqa: E402

MODES = mu.MODES
TYPES = {0: ("PACK", "0"), 1: ("INTG", "0"), 2: ("REAL", "0"), 6: ("INTG", "1")}
SHAPES = {"image": (6, 5), "stack": (4, 6, 5), "volume": (4, 6, 5), "volstack": (3, 2, 6, 5)}


def sample(mode, shape, seed=3):
    return mu.sample(mode, shape, seed)


def make(path, data, order, shape_kind, voxel=(1.5, 1.5, 2.0), origin=(1.0, 2.0, 3.0), ext=None):
    with mrcfile.new(str(path), overwrite=True) as m:
        m.set_data(data.astype(data.dtype.newbyteorder(order)))
        if shape_kind == "stack":
            m.set_image_stack()
        elif shape_kind == "volume":
            m.set_volume()
        if ext is not None:
            m.set_extended_header(ext)
            m.header.exttyp = b"MRCO"
        m.voxel_size = voxel
        m.header.origin = origin
        m.header.label[0] = b"made by mrcfile"
        m.header.nlabl = 1
        m.update_header_stats()


@pytest.mark.parametrize("order", ["<", ">"], ids=["little", "big"])
@pytest.mark.parametrize("shape_kind", list(SHAPES))
@pytest.mark.parametrize("mode", list(MODES))
def test_mrcfile_files_read_value_by_value(tmp_path, mode, shape_kind, order):
    data = sample(mode, SHAPES[shape_kind])
    path = tmp_path / "in.mrc"
    make(path, data, order, shape_kind)
    f, values, out = mu.read(tmp_path, "MRC_UNKNOWN", path)
    assert f["ierr"] == "0", out
    big = order == ">" and mode != 0  # mrcfile writes bytes in the host's order
    # the version word is compared as it stands: a big-endian file is found by its MAP stamp
    assert (" Auto-detected a MRC 2000 file" if big else " Auto-detected a MRC 2014 file") in out
    assert f["name"] == "MRC_2000"
    assert int(f["realtype"]) == (mu.BIG if big else mu.LITTLE)
    assert (f["type"], f["unsigned"]) == TYPES[mode]
    assert f["hlen"] == "1024"
    with mrcfile.open(str(path)) as m:
        h = m.header
        nx, ny, nz, mz = int(h.nx), int(h.ny), int(h.nz), int(h.mz)
        stats = [float(h.dmin), float(h.dmax), float(h.dmean), float(h.rms)]
        cella_y = float(h.cella.y)
    assert (int(f["IXLP"]), int(f["IYLP"])) == (ny, nx)
    geometry = {"image": (1, 1), "stack": (1, nz), "volume": (nz, 1), "volstack": (mz, nz // mz)}
    assert (int(f["IZLP"]), int(f["I4LP"])) == geometry[shape_kind]
    assert int(f["IFOL"]) == nz - 1
    assert int(f["w306"]) == {"image": 0, "stack": 0, "volume": 1, "volstack": 401}[shape_kind]
    assert float(f["PIXSIZE"]) == pytest.approx(cella_y / ny)
    assert [float(f[k]) for k in ("DENSMIN", "DENSMAX", "AVDENS", "SIGMA")] == pytest.approx(stats, rel=1e-6)
    # origin X, Y, Z in words 308, 307, 309; cell X, Y, Z in 295, 294, 296
    assert [float(f[k]) for k in ("w308", "w307", "w309")] == [1.0, 2.0, 3.0]
    assert float(f["w295"]) == pytest.approx(1.5 * nx)
    assert f["text"] == "made by mrcfile"
    np.testing.assert_array_equal(values, data.astype("f8").ravel())


def test_extended_header_is_skipped(tmp_path):
    data = sample(2, (3, 4, 5))
    ext = np.arange(64, dtype="u1")
    path = tmp_path / "ext.mrc"
    make(path, data, "<", "stack", ext=ext)
    f, values, out = mu.read(tmp_path, "MRC_2000", path)
    assert f["ierr"] == "0", out
    assert f["hlen"] == str(1024 + 64)
    assert f["w258"] == "64"
    np.testing.assert_array_equal(values, data.astype("f8").ravel())


def test_stack_read_as_volume_when_3d_expected(tmp_path):
    path = tmp_path / "s.mrc"
    make(path, sample(1, (5, 3, 4)), "<", "stack")
    f, _, out = mu.read(tmp_path, "MRC_2000", path, "--izlp", 2)
    assert (f["IZLP"], f["I4LP"], f["IFOL"]) == ("5", "1", "4")
    assert "            is zero. Anyway, the images will be" in out


def test_pixel_size_carried_to_a_following_file_without_cell(tmp_path):
    first, second = tmp_path / "a.mrc", tmp_path / "b.mrc"
    make(first, sample(2, (4, 8)), "<", "image", voxel=2.0)
    make(second, sample(2, (4, 8)), "<", "image", voxel=0.0)
    r = mu.run(["read", "MRC_2000", "--quiet", first, second], tmp_path)
    a, b = mu.fields(r.stdout)
    assert float(a["PIXSIZE"]) == 2.0 and float(b["PIXSIZE"]) == 2.0


def test_user_pixel_size_when_nothing_else(tmp_path):
    path = tmp_path / "a.mrc"
    make(path, sample(2, (4, 8)), "<", "image", voxel=0.0)
    f, _, _ = mu.read(tmp_path, "MRC_2000", path, "--pix", 3.25)
    assert float(f["PIXSIZE"]) == 3.25


def test_angles_are_exchanged_and_zero_angles_become_right_angles(tmp_path):
    path = tmp_path / "a.mrc"
    make(path, sample(2, (2, 4, 8)), "<", "volume")
    with mrcfile.open(str(path), mode="r+") as m:
        m.header.cellb = (90.0, 120.0, 90.0)
    f, _, out = mu.read(tmp_path, "MRC_2000", path)
    assert [float(f[k]) for k in ("w297", "w298", "w299")] == [120.0, 90.0, 90.0]
    assert "Cell angles                 : 120.0, 90.0, 90.0" in out
    assert " " * 30 + "**WARNING: Unusual cell angles" in out
    with mrcfile.open(str(path), mode="r+") as m:
        m.header.cellb = (0.0, 0.0, 0.0)
    f, _, out = mu.read(tmp_path, "MRC_2000", path)
    assert [float(f[k]) for k in ("w297", "w298", "w299")] == [90.0, 90.0, 90.0]
    assert "Cell angles set to          : 90,90,90" in out


def test_print_out_of_an_mrc_2014_file(tmp_path):
    path = tmp_path / "a.mrc"
    make(path, sample(2, (3, 4, 8)), "<", "stack")
    with mrcfile.open(str(path), mode="r+") as m:
        m.header.exttyp = b"SERI"
        m.header.label[1] = b"second"
        m.header.nlabl = 2
    f, _, out = mu.read(tmp_path, "MRC_2000", path)
    expected = [" Header info from MRC file", " " + "-" * 25, " ",
                " MRC version                 : SerialEM 2014",
                " Input image file            : " + str(path)[:49]]
    lines = out.split("\n")
    i = lines.index(" Header info from MRC file")
    assert lines[i:i + 5] == expected
    assert " Number of pixels per line   : 8" in lines
    assert " Number of lines per image   : 4" in lines
    assert " Number of images            : 3" in lines
    assert " Type                        : UNIX MRC (LINUX/DEC)" in lines
    assert " MRC data format             : float (REAL)" in lines
    assert " MRC header text (part)      : made by mrcfile" in lines
    assert f["text"].startswith("made by mrcfile") and f["text"].endswith("second")


def test_ccp4_wording(tmp_path):
    path = tmp_path / "a.map"
    make(path, sample(2, (2, 4, 8)), ">", "volume")
    f, _, out = mu.read(tmp_path, "CCP4", path)
    assert f["ierr"] == "0" and int(f["realtype"]) == mu.BIG
    assert " Header info from CCP4 file" in out and " " + "-" * 26 in out
    assert " Type                        : UNIX CCP4 (SGI/SUN)" in out
    assert " CCP4 data format            : float (REAL)" in out
    assert " CCP4 header text            : made by mrcfile" in out


def patch(path, offset, fmt, *values):
    with open(path, "r+b") as fh:
        fh.seek(offset)
        fh.write(struct.pack(fmt, *values))


def hostile_cases():
    # (name, offset, struct format, values, message)
    size = "**ERROR: MRC file is shorter than its header says (GET_HEADER_MRC)"
    return [
        ("negative nx", 0, "<i", (-5,), "**ERROR: Incorrect image size in MRC header (GET_HEADER_MRC)"),
        ("zero ny", 4, "<i", (0,), "**ERROR: Incorrect image size in MRC header (GET_HEADER_MRC)"),
        ("negative nz", 8, "<i", (-1,), "**ERROR: Incorrect image size in MRC header (GET_HEADER_MRC)"),
        ("huge sizes", 0, "<iii", (2 ** 31 - 1, 2 ** 31 - 1, 2 ** 31 - 1), size),
        ("nz past the end", 8, "<i", (1000,), size),
        ("nsymbt past the end", 92, "<i", (10 ** 9,),
         "**ERROR: Incorrect extended header size in MRC header (GET_HEADER_MRC)"),
        ("negative nsymbt", 92, "<i", (-1024,),
         "**ERROR: Incorrect extended header size in MRC header (GET_HEADER_MRC)"),
        ("complex mode", 12, "<i", (4,), "**ERROR: Complex MRC images cannot be converted (GET_HEADER_MRC)"),
        ("rgb mode", 12, "<i", (16,), "**ERROR: Non-standard RGB MRC images cannot be converted"),
        ("volume stack mz 0", 36, "<i", (0,),
         "**ERROR: Incorrect number of sections per volume in MRC header (GET_HEADER_MRC)"),
        ("volume stack mz above nz", 36, "<i", (7,),
         "**ERROR: Incorrect number of sections per volume in MRC header (GET_HEADER_MRC)"),
    ]


@pytest.mark.parametrize("case", hostile_cases(), ids=[c[0] for c in hostile_cases()])
def test_hostile_headers_fail_with_their_message(tmp_path, case):
    name, offset, fmt, values, message = case
    path = tmp_path / "bad.mrc"
    make(path, sample(1, (3, 2, 4, 5)), "<", "volstack")  # nz 6, mz 2, space group 401
    patch(path, offset, fmt, *values)
    before = path.read_bytes()
    f, _, out = mu.read(tmp_path, "MRC_2000", path)
    assert f["ierr"] == "1" and f["unit"] == "0", out
    assert message in out
    assert path.read_bytes() == before


def test_truncated_data_fails(tmp_path):
    path = tmp_path / "cut.mrc"
    make(path, sample(2, (3, 8, 8)), "<", "stack")
    with open(path, "r+b") as fh:
        fh.truncate(1024 + 3 * 64 * 4 - 1)
    f, _, out = mu.read(tmp_path, "MRC_2000", path)
    assert f["ierr"] == "1"
    assert "**ERROR: MRC file is shorter than its header says (GET_HEADER_MRC)" in out


def test_mode_12_switches_layout_once_then_fails(tmp_path):
    path = tmp_path / "half.mrc"
    make(path, sample(1, (2, 4, 8)), "<", "stack")
    patch(path, 12, "<i", 12)
    f, _, out = mu.read(tmp_path, "MRC_2000", path)
    assert "**WARNING: Format = MRC_2000/2014 seems to be wrong" in out
    assert "           Am trying to use the pre-2000 MRC format" in out
    assert " **ERROR: Cannot read MRC header values        (GET_HEADER_MRC)" in out
    assert "          MRC mode found = 12" in out
    assert f["ierr"] == "1" and f["unit"] == "0"


@pytest.mark.parametrize("nlabl,expected", [(-3, ""), (0, ""), (25, "made by mrcfile")])
def test_label_count_is_bounded(tmp_path, nlabl, expected):
    path = tmp_path / "l.mrc"
    make(path, sample(2, (4, 8)), "<", "image")
    patch(path, 220, "<i", nlabl)
    f, _, out = mu.read(tmp_path, "MRC_2000", path)
    assert f["ierr"] == "0", out
    assert f["text"] == expected


@pytest.mark.parametrize("ispg,geometry", [(2, ("6", "1")), (230, ("6", "1")), (402, ("2", "3")),
                                           (630, ("2", "3")), (1000, ("6", "1"))])
def test_other_space_groups(tmp_path, ispg, geometry):
    path = tmp_path / "g.mrc"
    make(path, sample(2, (3, 2, 4, 5)), "<", "volstack")
    patch(path, 88, "<i", ispg)
    # one run reads a stack first, so nothing of it may stay for the second file
    stack = tmp_path / "stack.mrc"
    make(stack, sample(2, (6, 4, 5)), "<", "stack")
    r = mu.run(["read", "MRC_2000", "--quiet", stack, path], tmp_path)
    a, b = mu.fields(r.stdout)
    assert (a["IZLP"], a["I4LP"]) == ("1", "6")
    assert (b["IZLP"], b["I4LP"], b["IFOL"]) == geometry + ("5",)


def test_names_outside_the_family_are_refused(tmp_path):
    path = tmp_path / "a.mrc"
    make(path, sample(2, (4, 8)), "<", "image")
    f, _, out = mu.read(tmp_path, "MRC", path, "--cpu", mu.LITTLE)
    assert "**ERROR: Unknown MRC version/type = MRC (GET_HEADER_MRC)" in out and f["ierr"] == "1"
