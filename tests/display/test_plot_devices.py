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

def trailer(pages):
    return "%%Trailer\n%%Pages: " + str(pages) + "\n"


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
        "stroke\n"
        "showpage\n \n") + trailer(1)


@pytest.mark.parametrize("answer,name", [("plot", "plot.ps"), ("plot.eps", "plot.eps")])
def test_an_empty_plot_has_no_page(tmp_path, answer, name):
    run(tmp_path, 2, "empty", [answer])
    assert ps_text(tmp_path / name) == HEADER + trailer(0)


def test_a_clear_starts_a_new_page_and_a_point_is_a_unit_path(tmp_path):
    run(tmp_path, 2, "pages", ["plot"])
    text = ps_text(tmp_path / "plot.ps")
    assert text.count("showpage") == 2
    assert text.endswith(
        "stroke\nshowpage\n \n \n%%Page:     2     2\n \n 0.8 0.8 scale\n \n"
        "newpath\n[1] 0 setdash\n          110          149 moveto\n          110          150 lineto\n"
        "stroke\nshowpage\n \n" + trailer(2))


def render(tmp_path, name="plot.ps"):
    """Ghostscript's pages of the file at 72 dpi (one pixel a point, letter size), each as
    (width, height, grey bytes from the top row)."""
    g = subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pgmraw", "-r72",
                        "-g612x792", "-sOutputFile=page%d.pgm", name],
                       cwd=tmp_path, capture_output=True, timeout=60)
    assert g.returncode == 0 and b"Error" not in g.stdout + g.stderr, g.stdout + g.stderr
    pages = []
    for path in sorted(tmp_path.glob("page*.pgm"), key=lambda p: int(p.stem[4:])):
        data = path.read_bytes()
        m = re.match(rb"P5\s+(?:#[^\n]*\n\s*)*(\d+)\s+(\d+)\s+255\s", data)
        pages.append((int(m.group(1)), int(m.group(2)), data[m.end():]))
    return pages


@pytest.mark.skipif(shutil.which("gs") is None, reason="Ghostscript (gs) is not installed")
@pytest.mark.parametrize("scene, pages, drawn", [
    ("empty", 0, []), ("line", 1, [True]), ("pages", 2, [True, True]), ("hist", 1, [True])])
def test_ghostscript_prints_exactly_the_pages_the_trailer_counts(tmp_path, scene, pages, drawn):
    run(tmp_path, 2, scene, ["plot"])
    text = ps_text(tmp_path / "plot.ps")
    assert text.count("%%Page: ") == pages and text.endswith(trailer(pages))
    rendered = render(tmp_path)
    assert len(rendered) == pages
    assert [any(b < 128 for b in data) for _, _, data in rendered] == drawn


@pytest.mark.skipif(shutil.which("gs") is None, reason="Ghostscript (gs) is not installed")
def test_ghostscript_renders_the_line_where_the_page_places_it(tmp_path):
    run(tmp_path, 2, "line", ["plot"])
    # The page is 612 x 792 points (letter) and drawn from its bottom.
    [(w, h, data)] = render(tmp_path)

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


def test_image_device_writes_a_plot_of_colour_2_alone_on_new_locations(tmp_path):
    # Nothing is stored at locations 1 and 2 when the clear and the end write them: the drawing
    # merges with an empty page, -2 at the crossing and -1 on the lines divided by 2.
    r = run(tmp_path, 3, "colour2", ["plt,1,2", "64,64"])
    assert "**ERROR" not in r.stdout
    pair = korvex_pair.read_pair(str(tmp_path / "plt"))
    assert len(pair.locations) == 2
    for location in pair.locations:
        img = location.data
        assert img[9, 19] == -1.0
        assert img[9, 4] == -0.5 and img[9, 39] == -0.5 and img[2, 19] == -0.5 and img[29, 19] == -0.5
        assert (img == -0.5).sum() == (36 - 1) + (28 - 1) and (img == -1.0).sum() == 1
        assert (img != 0).sum() == 36 + 28 - 1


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
    # The clear before the plot finds no page started and prints none: the plot is the one page.
    [(w, h, data)] = render(tmp_path)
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


def test_screen_device_without_a_display_leaves_no_device(tmp_path):
    r = kxtest.run([DRV, "1", "line"], tmp_path, answers=[""], unset=("DISPLAY",))
    assert r.status == 0, r.stdout + r.stderr
    assert "Size of the graphics window [512,768]" in r.stdout
    assert "\n**ERROR: Cannot open display\n" in r.stdout
    assert "PLOTDRV: NDEV=0 ICHAN=0" in r.stdout


@pytest.mark.parametrize("device, answers, shown", [
    (2, ["?", "plot"], ["  The file into which the plot is written as PostScript, one page for\n"]),
    (3, ["?", "plt,1,1", "?", "64,64"],
     ["  The image file (\".hed\"/\".img\") into which the plot is drawn, followed by\n",
      "  Two numbers: the lines and the pixels per line of the plot images, for\n"]),
])
def test_the_questions_of_the_plot_devices_have_help(tmp_path, device, answers, shown):
    r = run(tmp_path, device, "empty", answers)
    for text in shown:
        assert text in r.stdout
    assert "**ERROR" not in r.stdout and "**SORRY" not in r.stdout
