"""SPIDER images, volumes and stacks against an independent generator and reader written here
from the published SPIDER layout (a header of 256 four-byte values padded to whole records of
NSAM x 4 bytes; a stack is a file header followed by each image's own header and data), in both
byte orders: files written here are read by us value by value, files we write are read here, a
SPIDER-to-SPIDER conversion keeps the header values, and hostile headers are refused."""
import os
import resource
import subprocess

import numpy as np
import pytest

import korvex_pair as kp
import kxtest

DRIVER = kxtest.driver("ownfmt_spider")
VAX, LITTLE, BIG = 16777216, 33686018, 67372036
ORDERS = {"<": LITTLE, ">": BIG, "v": VAX}     # "v": VAX F-floats


def encode(values, order):
    if order == "v":
        return kp.float32_to_vax(values)
    return np.asarray(values, np.float32).astype(order + "f4").tobytes()


def decode(raw, order, count=-1, offset=0):
    if order == "v":
        n = (len(raw) - offset) // 4 if count < 0 else count
        return kp.vax_to_float32(raw[offset:offset + 4 * n]).astype(np.float64)
    return np.frombuffer(raw, order + "f4", count, offset).astype(np.float64)


# ---- the independent generator and reader ------------------------------------------------------

def record_layout(nsam):
    lenbyt = nsam * 4
    labrec = 1024 // lenbyt + (1 if 1024 % lenbyt else 0)
    return labrec, labrec * lenbyt, lenbyt


def header_bytes(nsam, nrow, order, nslice=1, iform=1, values=None, title=b"", date=b"01-02-2003", time=b"04:05:06"):
    labrec, labbyt, lenbyt = record_layout(nsam)
    h = np.zeros(211, np.float32)
    h[0], h[1], h[2], h[4] = nslice, nrow, nrow + labrec, iform
    h[11], h[12], h[21], h[22] = nsam, labrec, labbyt, lenbyt
    for n, v in (values or {}).items():
        h[n - 1] = v
    raw = encode(h, order) + date.ljust(12, b"\0") + time.ljust(8, b"\0") + title.ljust(160, b" ")
    return raw + bytes(labbyt - 1024)


def write_image(path, data, order, **kw):
    nrow, nsam = data.shape
    path.write_bytes(header_bytes(nsam, nrow, order, **kw) + encode(data, order))


def write_volume(path, data, order, **kw):
    nslice, nrow, nsam = data.shape
    path.write_bytes(header_bytes(nsam, nrow, order, nslice=nslice, iform=3, **kw) + encode(data, order))


def write_stack(path, images, order, file_values=None, image_values=None, title=b""):
    n, nrow, nsam = images.shape
    fv = {24: 2, 26: n}
    fv.update(file_values or {})
    out = header_bytes(nsam, nrow, order, values=fv, title=title)
    for k in range(n):
        iv = {24: 0, 27: k + 1}
        iv.update((image_values or [{}] * n)[k])
        out += header_bytes(nsam, nrow, order, values=iv, title=title) + encode(images[k], order)
    path.write_bytes(out)


def parse_header(raw, order):
    v = decode(raw[:844], order)
    return {"v": np.concatenate([[0.0], v]), "date": raw[844:856], "time": raw[856:864], "title": raw[864:1024]}


def byte_order(raw):
    for order in "<>v":
        v = decode(raw[:844], order)
        if v[4] in (1, 3) and v[11] >= 1 and v[11] == int(v[11]) and 1024 <= v[21] <= 1 << 24:
            return order
    raise AssertionError("no byte order gives a SPIDER header")


def read_spider(path):
    """(byte order, file header, [(image header, data)]) of a SPIDER file."""
    raw = path.read_bytes()
    order = byte_order(raw)
    head = parse_header(raw, order)
    v = head["v"]
    nslice, nrow, nsam, labbyt = int(abs(v[1])), int(v[2]), int(v[12]), int(v[22])
    assert (int(v[13]), labbyt, int(v[23])) == record_layout(nsam)
    if int(v[24]) == 0:
        n = nslice if int(v[5]) == 3 else 1
        data = decode(raw, order, n * nrow * nsam, labbyt).reshape(n, nrow, nsam)
        assert len(raw) == labbyt + 4 * data.size
        return order, head, [(head, data)]
    images, pos = [], labbyt
    for _ in range(int(v[26])):
        assert byte_order(raw[pos:]) == order
        ih = parse_header(raw[pos:pos + 1024], order)
        assert raw[pos + 1024:pos + labbyt] == bytes(labbyt - 1024)
        data = decode(raw, order, nrow * nsam, pos + labbyt).reshape(nrow, nsam)
        images.append((ih, data))
        pos += labbyt + 4 * data.size
    assert pos == len(raw)
    return order, head, images


# ---- running our side ----------------------------------------------------------------------------

def limit_memory():
    # no header may make the reader ask for more than a small fixture needs
    resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))


def run(tmp_path, *args):
    env = kxtest.base_env()
    sanitized = "ASAN_OPTIONS" in os.environ
    p = subprocess.run([str(DRIVER)] + [str(a) for a in args], cwd=tmp_path, env=env, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, timeout=60, preexec_fn=None if sanitized else limit_memory)
    out = p.stdout.decode("latin-1")
    assert p.returncode == 0, out + p.stderr.decode("latin-1")
    values = {}
    for line in out.split("\n"):
        if "=" in line and not line.startswith(" "):
            key, _, value = line.partition("=")
            values[key] = value
    return out, values


def read_ours(tmp_path, path, printout=False):
    out, values = run(tmp_path, "read", path, tmp_path / "dens.f64", *(["print"] if printout else []))
    dens = tmp_path / "dens.f64"
    return out, values, np.fromfile(dens, "<f8") if dens.exists() else None


def as_float(values, key):
    return float(values[key])


# ---- files written here, read by us ----------------------------------------------------------------

@pytest.mark.parametrize("order", "<>v", ids=["little", "big", "vax"])
def test_image_values_and_header(tmp_path, order):
    rng = np.random.default_rng(1)
    data = rng.standard_normal((7, 100)).astype(np.float32)    # NSAM 100: a header of 3 records
    path = tmp_path / "img.spi"
    # VAX files store the section count of an image negated: that is what tells their byte order
    write_image(path, data, order, values={1: -1 if order == "v" else 1, 6: 1, 7: 4.5, 8: -3.5, 9: 0.25, 10: -1.0, 14: 1, 15: 30, 16: 40, 17: 50,
                                           18: 1.5, 19: -2.5, 20: 0.0, 21: 1.25, 38: 1.35, 39: 300000, 41: 17},
                title=b"  first test image")
    _, v, dens = read_ours(tmp_path, path)
    assert v["status"] == "0" and v["cpu"] == str(ORDERS[order])
    assert (v["type"], v["length"], v["istack"]) == ("REAL", "1200", "0")
    assert (v["IXLP"], v["IYLP"], v["IZLP"], v["I4LP"], v["IFOL"], v["MIDENT"]) == ("7", "100", "1", "1", "0", "17")
    assert [as_float(v, k) for k in ("DENSMAX", "DENSMIN", "AVDENS", "SIGMA")] == [4.5, -3.5, 0.25, 0.0]
    assert [as_float(v, k) for k in ("ALPHA2", "BETA2", "GAMMA2")] == [-40.0, 40.0, 120.0]
    assert as_float(v, "PIXSIZE") == np.float32(1.35) and as_float(v, "VOLTAGE") == 300000
    assert [as_float(v, f"w{n}") for n in range(272, 280)] == [1.5, -2.5, 0.0, 1.25, 1, 30, 40, 50]
    assert v["text"] == "[first test image]"
    np.testing.assert_array_equal(dens, data.ravel().astype(np.float64))


@pytest.mark.parametrize("order", "<>", ids=["little", "big"])
def test_volume_and_print_out(tmp_path, order):
    data = np.arange(4 * 3 * 256, dtype=np.float32).reshape(4, 3, 256)   # NSAM 256: one record
    path = tmp_path / "vol.spi"
    write_volume(path, data, order, title=b"a volume")
    out, v, dens = read_ours(tmp_path, path, printout=True)
    assert (v["length"], v["IZLP"], v["I4LP"], v["IFOL"]) == ("1024", "4", "1", "3")
    np.testing.assert_array_equal(dens, data.ravel())
    kind = "UNIX SPIDER (DEC/LINUX)" if order == "<" else "UNIX SPIDER (SGI/SUN)"
    block = ("\n Header info from SPIDER file \n ---------------------------- \n\n"
             f" SPIDER input image file     : {path}\n"
             " File type                   : 3D volume\n"
             " Number of pixels per line   : 256\n"
             " Number of lines per image   : 3\n"
             " Number of sections          : 4\n"
             " Creation date               : 01-02-2003\n"
             " Creation time               : 04:05:06\n"
             f" Type                        : {kind}\n"
             " SPIDER header text          : a volume\n")
    assert block in out


@pytest.mark.parametrize("order", "<>", ids=["little", "big"])
def test_stack_images_with_their_own_headers(tmp_path, order):
    images = np.random.default_rng(3).uniform(-5, 5, (3, 4, 6)).astype(np.float32)
    per_image = [{6: 1, 7: float(im.max()), 8: float(im.min()), 9: 1.0 + k, 10: 0.5, 14: 1, 15: 10 * k,
                  16: 20, 17: 30, 31: 2, 32: 1, 33: 2, 34: 3, 35: 4, 36: 5, 37: 6}
                 for k, im in enumerate(images)]
    path = tmp_path / "stack.spi"
    write_stack(path, images, order, image_values=per_image)
    _, v, dens = read_ours(tmp_path, path)
    assert (v["status"], v["istack"], v["I4LP"], v["IFOL"]) == ("0", "2", "3", "2")
    for k in range(3):
        p = f"image{k + 1}."
        assert v[p + "IXLP"] == "4" and v[p + "IYLP"] == "6"
        assert as_float(v, p + "AVDENS") == 1.0 + k and as_float(v, p + "SIGMA") == 0.5
        assert as_float(v, p + "GAMMA2") == 10 * k + 90
        assert [as_float(v, p + f"w{n}") for n in range(280, 287)] == [2, 1, 2, 3, 4, 5, 6]
    np.testing.assert_array_equal(dens, images.ravel())


# ---- files we write, read here ---------------------------------------------------------------------

@pytest.mark.parametrize("order", "<>v", ids=["little", "big", "vax"])
@pytest.mark.parametrize("shape,stack", [((1, 5, 100), False), ((6, 4, 300), False), ((3, 5, 7), True)],
                         ids=["image", "volume", "stack"])
def test_our_files_read_here(tmp_path, order, shape, stack):
    data = np.random.default_rng(5).standard_normal(shape).astype(np.float32)
    src = tmp_path / "in.f64"
    data.astype("<f8").tofile(src)
    n, nrow, nsam = shape
    keys = [f"ixlp={nrow}", f"iylp={nsam}", f"izlp={1 if stack else n}", f"nimg={n if stack else 1}",
            "avdens=0.5", "sigma=0", "densmin=-1", "densmax=2", "alpha2=-40", "beta2=40", "gamma2=120",
            "pixsize=2.25", "voltage=200000", "midnt=9", "w272=1.5", "w275=0.75", "text=  written by us"]
    _, v = run(tmp_path, "write", tmp_path / "out.spi", ORDERS[order], int(stack), src, *keys)
    assert v["status"] == "0"
    got_order, head, images = read_spider(tmp_path / "out.spi")
    assert got_order == order      # header and data alike in the chosen byte order
    hv = head["v"]
    labrec, labbyt, lenbyt = record_layout(nsam)
    assert (hv[2], hv[3], hv[12], hv[13], hv[22], hv[23]) == (nrow, nrow + labrec, nsam, labrec, labbyt, lenbyt)
    assert (hv[5], hv[1]) == ((1, 1) if stack or n == 1 else (3, n))
    assert (hv[24], hv[26]) == ((2, n) if stack else (0, 0))
    assert (hv[6], hv[7], hv[8], hv[9], hv[10]) == (1, 2, -1, 0.5, -1)
    assert (hv[14], hv[15], hv[16], hv[17]) == (1, 30, 40, 50)
    assert (hv[18], hv[21], hv[25]) == (1.5, 0.75, -1)
    assert (hv[38], hv[39], hv[41]) == (2.25, 200000, 9)
    assert head["title"] == b"written by us".ljust(160)
    assert head["date"][2:3] == b"-" and head["date"][10:] == b"\0\0" and head["time"][2:3] == b":"
    got = np.stack([d for _, d in images]) if stack else images[0][1]
    np.testing.assert_array_equal(got.reshape(shape), data)
    if stack:
        for k, (ih, _) in enumerate(images):
            assert (ih["v"][3], ih["v"][24], ih["v"][26], ih["v"][27], ih["v"][5]) == (0, 0, n, k + 1, 1)


# ---- a SPIDER-to-SPIDER conversion ----------------------------------------------------------------

CARRIED = [1, 2, 5, 6, 7, 8, 9, 10, 12, 14, 15, 16, 17, 18, 19, 20, 21, 24, 27, 31, 32, 33, 34, 35, 36, 37, 38, 39,
           41, 101, 102, 103, 104]


@pytest.mark.parametrize("src_order,dst_order", [("<", ">"), (">", "<")], ids=["little-to-big", "big-to-little"])
def test_round_trip_keeps_the_header_values(tmp_path, src_order, dst_order):
    images = np.random.default_rng(9).standard_normal((4, 6, 9)).astype(np.float32)
    def values(k):
        return {6: 1, 7: 3.0 + k, 8: -3.0, 9: 0.125 * k, 10: 0.75, 14: 1, 15: 11.5 + k, 16: 22.25, 17: 33.0,
                18: 0.5 * k, 19: -1.5, 20: 2.0, 21: 1.0, 31: 2, 32: 1.5, 33: 2.5, 34: 3.5, 35: 4.5, 36: 5.5,
                37: 6.5, 38: 1.1, 39: 120000, 41: 5 + k, 101: 7.0, 102: 8.0, 103: 9.0, 104: 1}
    src = tmp_path / "src.spi"
    write_stack(src, images, src_order, file_values=values(9), image_values=[values(k) for k in range(4)],
                title=b"round trip")
    _, v = run(tmp_path, "copy", src, tmp_path / "dst.spi", ORDERS[dst_order])
    assert v["status"] == "0"
    _, shead, simages = read_spider(src)
    order, dhead, dimages = read_spider(tmp_path / "dst.spi")
    assert order == dst_order
    for (sh, sd), (dh, dd) in zip([(shead, None)] + simages, [(dhead, None)] + dimages):
        for n in CARRIED:
            assert dh["v"][n] == sh["v"][n], f"value {n}"
        assert dh["title"].rstrip() == sh["title"].rstrip()
        if sd is not None:
            np.testing.assert_array_equal(dd, sd)
    assert len(dimages) == 4


# ---- hostile headers ----------------------------------------------------------------------------------

HOSTILE = [
    ("negative lines", {2: -5}, "Incorrect image sizes in SPIDER header (GET_HEADER_SPIDER)"),
    ("no pixels", {12: 0}, "Incorrect image sizes in SPIDER header (GET_HEADER_SPIDER)"),
    ("not a number", {12: float("nan")}, "Incorrect image sizes in SPIDER header (GET_HEADER_SPIDER)"),
    ("huge sizes", {2: 3e9, 12: 3e9}, "Incorrect image sizes in SPIDER header (GET_HEADER_SPIDER)"),
    ("header past the end", {22: 1e7}, "Incorrect header length in SPIDER header (GET_HEADER_SPIDER)"),
    ("header shorter than its values", {22: 64}, "Incorrect header length in SPIDER header (GET_HEADER_SPIDER)"),
    ("huge volume", {1: 1e7, 5: 3}, "SPIDER file too short for the sizes in its header (GET_HEADER_SPIDER)"),
    ("huge image", {2: 60000, 12: 60000}, "SPIDER file too short for the sizes in its header (GET_HEADER_SPIDER)"),
    ("huge stack", {24: 2, 26: 16000000}, "SPIDER file too short for the sizes in its header (GET_HEADER_SPIDER)"),
    ("negative count", {24: 2, 26: -3}, "Incorrect number of images in SPIDER header (GET_HEADER_SPIDER)"),
    ("volume stack", {1: 2, 5: 3, 24: 2, 26: 2}, "Stacks of SPIDER volumes cannot be converted (GET_HEADER_SPIDER)"),
]


@pytest.mark.parametrize("order", "<>", ids=["little", "big"])
@pytest.mark.parametrize("name,values,message", HOSTILE, ids=[h[0] for h in HOSTILE])
def test_hostile_headers_are_refused(tmp_path, order, name, values, message):
    path = tmp_path / "bad.spi"
    write_image(path, np.ones((4, 8), np.float32), order, values=values)
    before = path.read_bytes()
    out, v, _ = read_ours(tmp_path, path)
    assert v["status"] == "1"
    assert "**ERROR: " + message in out
    assert path.read_bytes() == before


def test_hostile_stack_images_are_refused(tmp_path):
    images = np.ones((2, 4, 8), np.float32)
    path = tmp_path / "bad.spi"
    # the second image claims other sizes; then an image header past the end of the file
    write_stack(path, images, "<", image_values=[{}, {12: 16}])
    out, v, _ = read_ours(tmp_path, path)
    assert v["status"] == "1"
    assert "**ERROR: Stack image sizes differ from the file's (GET_LOCAL_HEADER_SPIDER)" in out
    assert "**ERROR: Cannot read SPIDER header" not in out
    raw = path.read_bytes()
    path.write_bytes(raw[:len(raw) - 100])
    out, v, _ = read_ours(tmp_path, path)
    assert v["status"] == "1"
    assert "(GET_HEADER_SPIDER)" in out     # the file header already says the file is too short


# ---- the field's own reader: PIL's SPIDER plugin (2D images and stacks of them) -------------------

@pytest.mark.parametrize("order", "<>", ids=["little", "big"])
@pytest.mark.parametrize("shape,stack", [((1, 5, 100), False), ((3, 5, 7), True)], ids=["image", "stack"])
def test_our_files_read_by_pil(tmp_path, order, shape, stack):
    from PIL import Image
    data = np.random.default_rng(7).standard_normal(shape).astype(np.float32)
    src = tmp_path / "in.f64"
    data.astype("<f8").tofile(src)
    n, nrow, nsam = shape
    _, v = run(tmp_path, "write", tmp_path / "out.spi", ORDERS[order], int(stack), src,
               f"ixlp={nrow}", f"iylp={nsam}", f"nimg={n}", "text=for PIL")
    assert v["status"] == "0"
    with Image.open(tmp_path / "out.spi") as im:
        assert im.format == "SPIDER" and im.size == (nsam, nrow)
        assert getattr(im, "n_frames", 1) == n
        for k in range(n):
            if n > 1:
                im.seek(k)
            np.testing.assert_array_equal(np.asarray(im, np.float32), data[k])


def test_print_out_of_a_stack_with_a_long_title(tmp_path):
    title = b"a title of more than forty-eight characters, shown on its own line below"
    path = tmp_path / "stack.spi"
    write_stack(path, np.zeros((3, 2, 4), np.float32), ">", title=title)
    out, v, _ = read_ours(tmp_path, path, printout=True)
    assert v["status"] == "0"
    assert (" File type                   : 2D image\n"
            " Number of pixels per line   : 4\n"
            " Number of lines per image   : 2\n"
            " Number of images            : 3\n") in out
    assert " Type                        : UNIX SPIDER (SGI/SUN)\n" in out
    assert " SPIDER header text          : \n " + title.decode() + "\n" in out
