"""pardok: the questions in the order the Display page types them, the profile along a line as
the nearest pixels (numpy's samples), and the refusals of points outside the picture."""
import hashlib

import numpy as np
import pytest

import korvex_pair as kp
import standin_run as sr

PARDOK = sr.kxtest.program("stand", "pardok")


def line_samples(image, start, end):
    """The pixels nearest to the line (rows and columns from 1), halves rounded up."""
    (r1, c1), (r2, c2) = start, end
    steps = max(abs(r2 - r1), abs(c2 - c1))
    i = np.arange(steps + 1)
    if steps == 0:
        rows, cols = np.array([r1]), np.array([c1])
    else:
        rows = r1 + np.floor((2 * i * (r2 - r1) + steps) / (2 * steps)).astype(int)
        cols = c1 + np.floor((2 * i * (c2 - c1) + steps) / (2 * steps)).astype(int)
    return image[rows - 1, cols - 1]


def read_profile(path):
    lines = path.read_text().splitlines()
    labels, points = lines[:3], [l.split() for l in lines[3:]]
    assert all(len(p) == 3 and p[2] == "1" for p in points), lines
    return labels, np.array([float(p[0]) for p in points]), np.array([float(p[1]) for p in points])


@pytest.fixture
def pair(tmp_path):
    # 40 lines of 60 pixels (not square, so rows and columns cannot be swapped unnoticed), 2 images
    rng = np.random.default_rng(7)
    data = rng.normal(10, 3, size=(2, 40, 60)).astype(np.float32)
    kp.write_pair(tmp_path / "img", data)
    return data


def run(tmp_path, *answers):
    return sr.typed([PARDOK], tmp_path, list(answers) + ["*"], sr.env())


# start, end (row, column) within 40 x 60
LINES = [
    ((1, 1), (40, 60)),      # corner to corner: 60 samples along the columns
    ((40, 3), (2, 3)),       # upwards along one column
    ((7, 55), (9, 5)),       # right to left, gentle slope (halves)
    ((20, 20), (20, 20)),    # one point
    ((5, 1), (40, 12)),      # steep
]


@pytest.mark.parametrize("start,end", LINES)
def test_profile_matches_the_nearest_pixels(tmp_path, pair, start, end):
    before = hashlib.sha256((tmp_path / "img.img").read_bytes()).hexdigest()
    r = run(tmp_path, "img,2", "./.myProfile_test.plt", "%d,%d" % start, "%d,%d" % end)
    assert r.status == 0, r.out
    (rec,) = sr.transcript(tmp_path, "pardok")
    assert rec.answers == [("INPUT_FILE", "img,2"), ("PROFILE_FILE", "./.myProfile_test.plt"),
                           ("START_POINT", "%d,%d" % start), ("END_POINT", "%d,%d" % end)]
    assert rec.event_values("PLT") == ["./.myProfile_test.plt"] and rec.end == ("EXIT", 0)
    labels, density, index = read_profile(tmp_path / ".myProfile_test.plt")
    assert labels[1:] == ["Density", "Pixel in line"] and labels[0].startswith("Density profile of img")
    want = line_samples(pair[1], start, end)
    n = max(abs(end[0] - start[0]), abs(end[1] - start[1])) + 1
    assert len(density) == n
    np.testing.assert_array_equal(index, np.arange(1, n + 1))
    np.testing.assert_allclose(density, want, rtol=1e-5)
    # reading never changes the input
    assert hashlib.sha256((tmp_path / "img.img").read_bytes()).hexdigest() == before


def test_without_a_location_the_first_image(tmp_path, pair):
    r = run(tmp_path, "img", "p.plt", "3,4", "3,8")
    assert r.status == 0, r.out
    _, density, _ = read_profile(tmp_path / "p.plt")
    np.testing.assert_allclose(density, pair[0][2, 3:8], rtol=1e-5)


# answers after the pair, the text of the error
REFUSED = [
    (["img,1", "p.plt", "41,1", "1,1"], "outside the picture (rows 1 to 40, columns 1 to 60)"),
    (["img,1", "p.plt", "1,1", "1,61"], "The point 1,61 is outside"),
    (["img,1", "p.plt", "0,5", "1,1"], "The point 0,5 is outside"),
    (["img,1", "p.plt", "1,1", "60,40"], "The point 60,40 is outside"),   # row and column swapped
    (["img,3", "p.plt", "1,1", "2,2"], "Location 3 is outside the file img (1 to 2)"),
    (["img,x", "p.plt", "1,1", "2,2"], "is not a whole number"),
    (["img,1", "p.plt", "1;1", "2,2"], "is not given as row,column"),
    (["nothere,1", "p.plt", "1,1", "2,2"], "Cannot open the image pair nothere"),
]


@pytest.mark.parametrize("answers,text", REFUSED)
def test_refusals(tmp_path, pair, answers, text):
    r = run(tmp_path, *answers)
    assert r.status == 1
    assert "**ERROR" in r.out and text in r.out, r.out
    assert not (tmp_path / "p.plt").exists()
    (rec,) = sr.transcript(tmp_path, "pardok")
    assert rec.end == ("EXIT", 1)
