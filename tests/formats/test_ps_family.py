"""PostScript export: the prologue and pages in their fixed layout, the pages rendered by
Ghostscript (page count and every pixel value of 8-bit images), the page size rule, and failed
writes reported."""
import re
import subprocess

import numpy as np
import pytest
from PIL import Image

import kxtest

DRV = kxtest.driver("fam15b_drv")
SCALE = 3  # device pixels a point in the renderings


def write(tmp_path, path, lines, pixels, images, data):
    src = tmp_path / "in.u8"
    src.write_bytes(np.asarray(data, dtype=np.uint8).tobytes())
    r = kxtest.run([DRV, "ps-write", path, lines, pixels, images, src], tmp_path)
    assert r.stderr == "", r.stderr  # a sanitizer report, or anything else gone wrong
    return r


def pgm(path):
    with Image.open(path) as im:
        assert im.mode == "L"
        return np.array(im)


def render(tmp_path, path):
    out = tmp_path / "page%d.pgm"
    p = subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pgmraw", f"-r{72 * SCALE}",
                        "-sPAPERSIZE=letter", f"-sOutputFile={out}", str(path)], capture_output=True, timeout=60)
    assert p.returncode == 0 and not p.stderr, p.stderr
    pages = sorted(tmp_path.glob("page*.pgm"), key=lambda q: int(q.stem[4:]))
    return [pgm(q) for q in pages]


def image_on_page(page, lines, pixels):
    """The image's pixels: each is SCALE x SCALE device pixels, the image's lower left corner 38
    points from the page's, the first row at the top; sampled in the middle of each pixel."""
    height = page.shape[0]
    top = height - (38 + lines) * SCALE
    rows = top + SCALE * np.arange(lines) + SCALE // 2
    cols = 38 * SCALE + SCALE * np.arange(pixels) + SCALE // 2
    return page[np.ix_(rows, cols)]


def test_stack_rendered_by_ghostscript(tmp_path):
    lines, pixels = 6, 9
    stack = np.random.default_rng(11).integers(0, 256, size=(3, lines, pixels), dtype=np.uint8)
    stack[0, 0, :] = [0, 255, 128, 1, 254, 17, 34, 51, 68]
    p = tmp_path / "s.ps"
    r = write(tmp_path, p, lines, pixels, 3, stack)
    assert r.status == 0, r.stdout
    pages = render(tmp_path, p)
    assert len(pages) == 3
    for k, page in enumerate(pages):
        # Ghostscript's grey conversion takes some levels one lower (1 -> 0, 13 -> 12); the bytes
        # themselves are checked exactly in the data lines
        shown = image_on_page(page, lines, pixels).astype(int)
        diff = shown - stack[k].astype(int)
        assert diff.min() >= -1 and diff.max() == 0, diff
        # nothing drawn outside the image
        mask = np.ones(page.shape, bool)
        h = page.shape[0]
        mask[h - (38 + lines) * SCALE:h - 38 * SCALE, 38 * SCALE:(38 + pixels) * SCALE] = False
        assert (page[mask] == 255).all()
    text = p.read_text().split("\n")
    assert text[4] == "%%Pages: 3"
    assert [t for t in text if t.startswith("%%Page: ")] == ["%%Page: 1 1", "%%Page: 2 2", "%%Page: 3 3"]
    assert text.count("showpage") == 3


def test_prologue_layout(tmp_path):
    p = tmp_path / "p.ps"
    r = write(tmp_path, p, 20, 1000, 1, np.zeros(20000))
    assert r.status == 0
    text = p.read_text().split("\n")
    assert text[:3] == ["%!PS-Adobe-2.0", "%%Title: KORVEX Postscript file", "%%Creator: KORVEX"]
    assert re.fullmatch(r"%%CreationDate: \d\d-\d\d-\d{4} \d\d:\d\d:\d\d  ", text[3])
    assert text[4:24] == [
        "%%Pages: 1", "%%EndComments", " ", "60 dict begin", " ",
        "/icol   1000 def", "/irow   20   def", "/pixels 1000 string def", " ",
        "%%BeginProcSet: picture 1.0 0", "/picture {", " gsave", "    38   38 translate", " 520 10 scale",
        " icol irow 8 [icol 0 0 irow neg 0 irow]", " {currentfile pixels readhexstring pop} image",
        " grestore} def", "%%EndProcSet: picture 1.0 0", "%%EndProlog", " "]
    assert text[24:27] == ["%%Page: 1 1", " ", "picture"]


@pytest.mark.parametrize("lines,pixels,scale", [
    (512, 512, "512 512"), (1024, 1024, "520 520"), (2000, 100, "35 700"), (700, 520, "520 700"),
    (701, 520, "519 700"), (5, 100000, "520 1"),
])
def test_page_size(tmp_path, lines, pixels, scale):
    p = tmp_path / "z.ps"
    r = write(tmp_path, p, lines, pixels, 1, np.zeros(lines * pixels))
    assert r.status == 0
    assert " " + scale + " scale" in p.read_text().split("\n")


@pytest.mark.parametrize("count,widths", [(100, [40, 40, 20]), (80, [40, 40]), (1, [1])])
def test_data_lines(tmp_path, count, widths):
    data = np.arange(count) % 256
    p = tmp_path / "d.ps"
    assert write(tmp_path, p, 1, count, 1, data).status == 0
    text = p.read_text().split("\n")
    at = text.index("picture") + 1
    rows = text[at:at + len(widths)]
    assert [len(x) // 2 for x in rows] == widths
    assert text[at + len(widths):at + len(widths) + 2] == [" ", "showpage"]
    assert "".join(rows) == "".join(f"{b:02X}" for b in data)


def test_failed_writes(tmp_path):
    r = write(tmp_path, "/dev/full", 100, 100, 2, np.zeros(20000))
    assert r.status == 1
    assert " **ERROR: Cannot write picture data (WRITE_DATA_PS)" in r.lines
    r = write(tmp_path, "/dev/full", 2, 2, 1, np.zeros(4))
    assert r.status == 1
    assert " **ERROR: Cannot write header footer (PUT_FOOTER_HEADER_PS)" in r.lines
    # fewer bytes than the image needs: refused, not read past the buffer
    r = write(tmp_path, tmp_path / "short.ps", 4, 4, 1, np.zeros(10))
    assert r.status == 1
    assert " **ERROR: Cannot write picture data (WRITE_DATA_PS)" in r.lines
