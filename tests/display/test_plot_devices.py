"""The PostScript and image plot devices as a dialogue program drives them: the PostScript file
byte for byte and as Ghostscript renders it, and the plot images written as image pairs."""
import re
import shutil
import subprocess

import pytest

import korvex_pair
import kxtest

DRV = kxtest.driver("kx_plotdrv")

HEADER = (
    "%!PS-Adobe-2.0\n"
    "%%Title: KORVEX 5 Postscript file\n"
    "%%Creator: KORVEX 5\n"
    "%%CreationDate: DATE\n"
    "%%Pages: (atend)\n"
    "%%EndComments\n"
    " \n"
    "%%EndProlog\n"
    " \n"
)
PAGE1 = " \n%%Page:     1     1\n \n 0.8 0.8 scale\n \n"
CLOSE2 = "%%Page:     2     2\n \nnewpath\nshowpage\n \n"


def run(tmp_path, device, scene, answers):
    r = kxtest.run([DRV, str(device), scene], tmp_path, answers=answers)
    assert r.status == 0, r.stdout + r.stderr
    return r


def ps_text(path):
    text = path.read_text()
    date = re.compile(r"^%%CreationDate: \d\d-\d\d-\d{4} \d\d:\d\d:\d\d  $", re.M)
    assert date.search(text), text
    return date.sub("%%CreationDate: DATE", text)


def test_one_line_plot_is_written_byte_for_byte(tmp_path):
    r = run(tmp_path, 2, "line", ["plot"])
    assert " The graphics will be written to: plot.ps" in r.stdout
    assert " The file plot.ps can now be sent to your PostScript printer" in r.stdout
    assert ps_text(tmp_path / "plot.ps") == HEADER + PAGE1 + (
        "newpath\n"
        "          101          131 moveto\n"
        "          612          916 lineto\n"
        "[] 0 setdash\n"
        "stroke\n") + CLOSE2


@pytest.mark.parametrize("answer,name", [("plot", "plot.ps"), ("plot.eps", "plot.eps")])
def test_an_empty_plot_closes_its_only_page(tmp_path, answer, name):
    run(tmp_path, 2, "empty", [answer])
    assert ps_text(tmp_path / name) == HEADER + "showpage\n \n" + "%%Page:     1     1\n \nnewpath\nshowpage\n \n"


def test_a_clear_starts_a_new_page_and_a_point_is_a_unit_path(tmp_path):
    run(tmp_path, 2, "pages", ["plot"])
    text = ps_text(tmp_path / "plot.ps")
    assert text.count("showpage") == 2
    assert text.endswith(
        "stroke\nshowpage\n \n \n%%Page:     2     2\n \n 0.8 0.8 scale\n \n"
        "newpath\n[1] 0 setdash\n          110          149 moveto\n          110          150 lineto\n"
        "stroke\n%%Page:     3     3\n \nnewpath\nshowpage\n \n")


@pytest.mark.skipif(shutil.which("gs") is None, reason="Ghostscript (gs) is not installed")
def test_ghostscript_renders_the_line_where_the_page_places_it(tmp_path):
    run(tmp_path, 2, "line", ["plot"])
    # 72 dpi: one pixel a point; the page is 612 x 792 points (letter) and drawn from its bottom.
    subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pgmraw", "-r72",
                    "-g612x792", "-sOutputFile=page%d.pgm", "plot.ps"],
                   cwd=tmp_path, check=True, capture_output=True, timeout=60)
    page = (tmp_path / "page1.pgm").read_bytes()
    m = re.match(rb"P5\s+(?:#[^\n]*\n\s*)*(\d+)\s+(\d+)\s+255\s", page)
    w, h = int(m.group(1)), int(m.group(2))
    data = page[m.end():]

    def dark(x, y):  # x, y in points from the lower left corner
        return data[(h - 1 - y) * w + x] < 128

    # The line runs from (101, 131) to (612, 916) scaled by 0.8: from (81, 105) to (490, 733),
    # cut by the page's top at 792 only beyond the plot area.
    for t in (0.1, 0.5, 0.9):
        x = 0.8 * (101 + t * 511)
        y = 0.8 * (131 + t * 785)
        assert any(dark(int(x) + dx, int(y) + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)), t
    assert not dark(500, 200) and not dark(100, 700)


def test_image_device_merges_accumulated_drawing_with_the_flushed_page(tmp_path):
    # 100 lines, 0 pixels per line: a square image. A frame in colour 1 is flushed to location 1;
    # two lines in colour 2 cross at line 10, pixel 20.
    r = run(tmp_path, 3, "merge", ["plt,1,1", "100,0"])
    assert "PLOTDRV: NDEV=3 ICHAN=1" in r.stdout
    pair = korvex_pair.read_pair(str(tmp_path / "plt"))
    assert len(pair.locations) == 1
    img = pair.locations[0].data
    assert img.shape == (100, 100)
    assert img[0, :].tolist() == [-1.0] * 100 and img[:, 99].tolist() == [-1.0] * 100
    assert img[9, 19] == -1.0
    assert img[9, 4] == -0.5 and img[9, 39] == -0.5 and img[2, 19] == -0.5 and img[29, 19] == -0.5
    assert (img == -0.5).sum() == (36 - 1) + (28 - 1)
    assert img[50, 50] == 0.0


def test_image_device_asks_again_for_too_few_lines(tmp_path):
    r = run(tmp_path, 3, "line", ["small,1,1", "40,80", "64,80"])
    assert "**ERROR: The desired value has to be > or = 64" in r.stdout
    assert "PLOTDRV: NDEV=3 ICHAN=1" in r.stdout
    img = korvex_pair.read_pair(str(tmp_path / "small")).locations[0].data
    assert img.shape == (64, 80)
    assert img[0, 0] == -1.0 and img[63, 79] == -1.0
    assert (img == -1.0).sum() == 63 + 79 + 1


@pytest.mark.parametrize("device", [4, 5, 6, 7])
def test_placeholder_devices_report_and_leave_no_device(tmp_path, device):
    r = run(tmp_path, device, "line", [])
    assert f" **ERROR: Display device #{device} not implemented" in r.stdout
    assert "PLOTDRV: NDEV=0 ICHAN=0" in r.stdout


def test_a_wrong_device_number_is_reported_and_draws_nothing(tmp_path):
    r = run(tmp_path, 9, "line", [])
    assert " **ERROR: Wrong (plot) device number NDEVICE =   9\n\nGive \"CR\" or \"ENTER\" to continue" in r.stdout
    assert not any(p.name.endswith((".ps", ".hed")) for p in tmp_path.iterdir())


@pytest.mark.skipif(shutil.which("gs") is None, reason="Ghostscript (gs) is not installed")
def test_histogram_plot_renders_inside_the_plot_area(tmp_path):
    run(tmp_path, 2, "hist", ["plot"])
    text = ps_text(tmp_path / "plot.ps")
    # The clear before the plot ends an empty first page; the plot is the page that the end prints.
    assert text.count("showpage") == 2 and text.count("%%Page:") == 2
    g = subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pgmraw", "-r72",
                        "-g612x792", "-sOutputFile=page%d.pgm", "plot.ps"],
                       cwd=tmp_path, capture_output=True, timeout=60)
    assert g.returncode == 0 and b"Error" not in g.stdout + g.stderr
    pages = sorted(tmp_path.glob("page*.pgm"))
    page = pages[-1].read_bytes()  # the clear before the plot printed an empty first page
    m = re.match(rb"P5\s+(?:#[^\n]*\n\s*)*(\d+)\s+(\d+)\s+255\s", page)
    w, h = int(m.group(1)), int(m.group(2))
    data = page[m.end():]
    dark = [(i % w, h - 1 - i // w) for i in range(w * h) if data[i] < 128]
    assert len(dark) > 2000  # frame, ticks, labels, texts and the outline
    xs = [p[0] for p in dark]
    ys = [p[1] for p in dark]
    # Everything lies on the plot area, 0.8 x (101..612) across and 0.8 x (131..916) up.
    assert min(xs) >= 80 and max(xs) <= 491 and min(ys) >= 104 and max(ys) <= 734


def test_image_device_bounds_the_size_of_its_plane(tmp_path):
    r = run(tmp_path, 3, "empty", ["big,1,1", "64,100000", "64,0"])
    assert "Value given = 100000" in r.stdout
    assert korvex_pair.read_pair(str(tmp_path / "big")).locations[0].data.shape == (64, 64)


def test_image_device_writes_an_empty_plot_as_an_empty_page(tmp_path):
    r = run(tmp_path, 3, "empty", ["empty,1,1", "64,32"])
    assert "**ERROR" not in r.stdout
    pair = korvex_pair.read_pair(str(tmp_path / "empty"))
    assert len(pair.locations) == 1 and not pair.locations[0].data.any()


def test_screen_device_reports_that_it_is_not_available(tmp_path):
    r = run(tmp_path, 1, "line", [])
    assert " **ERROR: The screen plot device (X11 display) is not available (IG_INIT)" in r.stdout
    assert "PLOTDRV: NDEV=0 ICHAN=0" in r.stdout
