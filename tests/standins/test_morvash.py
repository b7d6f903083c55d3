"""The morvash stand-in as the viewer pages run it: the histogram PLT file against numpy, the
global extremes as project-file keys (in a file it creates when missing), its transcript, and the
refusals of a missing or damaged pair and of answers it does not understand."""
from pathlib import Path

import numpy as np
import pytest

import korvex_pair
import kxtest
import standin_run as sr

MORVASH = kxtest.program("stand", "morvash")


def answers(inp, plt, project, locations="0,0", bins="64,79", listing="NO"):
    return ["GUI_GLOBAL", inp, plt, locations, bins, listing, project, "*"]


def read_plt(path):
    """Text lines and the (first, second, third) numbers of the data lines of a PLT file."""
    texts, points = [], []
    for line in Path(path).read_text().splitlines():
        words = line.split()
        try:
            nums = [float(w) for w in words] if len(words) == 3 else None
        except ValueError:
            nums = None
        if nums is None:
            texts.append(line)
        elif nums == [0.0, 0.0, 0.0]:
            break
        else:
            points.append(nums)
    return texts, np.array(points)


@pytest.fixture
def stack(tmp_path):
    rng = np.random.default_rng(5)
    data = (rng.normal(size=(3, 20, 24)) * 3 + 10).astype(np.float32)
    korvex_pair.write_pair(tmp_path / "stack", data)
    return data


def test_histogram_and_keys_of_all_images(tmp_path, stack):
    r = sr.typed([MORVASH], tmp_path, answers("stack", "hist.plt", "newproject"), sr.env())
    assert r.status == 0, r.out
    assert "**ERROR" not in r.out
    texts, pts = read_plt(tmp_path / "hist.plt")
    assert len(texts) == 3
    assert pts.shape == (64, 3) and (pts[:, 2] == 1).all()
    counts, edges = np.histogram(stack.astype(np.float64), bins=64, range=(stack.min(), stack.max()))
    np.testing.assert_array_equal(pts[:, 0], counts)
    np.testing.assert_allclose(pts[:, 1], (edges[:-1] + edges[1:]) / 2, rtol=1e-5)
    # the project file named by the answer is created with the extremes
    keys = sr.project_keys(tmp_path / "newproject")
    assert float(keys["5003_GREY_HIST_MIN"]) == pytest.approx(float(stack.min()), rel=1e-6)
    assert float(keys["5004_GREY_HIST_MAX"]) == pytest.approx(float(stack.max()), rel=1e-6)
    (run,) = sr.transcript(tmp_path, "morvash")
    assert [c for c, _ in run.answers] == ["MODE", "INPUT_FILE", "HISTOGRAM_FILE", "LOCATIONS", "BINS", "LIST",
                                            "PROJECT_FILE"]
    assert run.answers[-1] == ("PROJECT_FILE", "newproject")   # the closing "*" is not taken
    assert run.end == ("EXIT", 0)
    assert run.event_values("PLT") == ["hist.plt"]


def test_keys_join_an_existing_project_and_locations_choose_images(tmp_path, stack):
    pf = tmp_path / "proj"
    pf.write_text("0000_SINGLE_PARTICLES_ANALYIS\n0100_OTHER: kept\n")
    r = sr.typed([MORVASH], tmp_path, answers("stack.img", "h2.plt", "proj", locations="2,3", bins="8,79",
                                              listing="YES"), sr.env())
    assert r.status == 0, r.out
    _, pts = read_plt(tmp_path / "h2.plt")
    chosen = stack[1:].astype(np.float64)
    counts, _ = np.histogram(chosen, bins=8, range=(chosen.min(), chosen.max()))
    np.testing.assert_array_equal(pts[:, 0], counts)
    keys = sr.project_keys(pf)
    assert keys["0100_OTHER"] == "kept"
    assert float(keys["5003_GREY_HIST_MIN"]) == pytest.approx(float(chosen.min()), rel=1e-6)


BAD = [
    ("missing pair", dict(inp="nothere"), "Cannot open"),
    ("unknown mode", dict(mode="GUI_LOCAL"), "Unknown histogram mode"),
    ("bins", dict(bins="0,79"), "bin count"),
    ("locations", dict(locations="2,9"), "outside 1 to 3"),
    ("yes/no", dict(listing="MAYBE"), "YES or NO"),
]


@pytest.mark.parametrize("what,change,text", BAD, ids=[b[0] for b in BAD])
def test_refusals(tmp_path, stack, what, change, text):
    a = answers(change.get("inp", "stack"), "bad.plt", "proj", change.get("locations", "0,0"),
                change.get("bins", "64,79"), change.get("listing", "NO"))
    if "mode" in change:
        a[0] = change["mode"]
    r = sr.typed([MORVASH], tmp_path, a, sr.env())
    assert r.status == 1, r.out
    assert "**ERROR" in r.out and text in r.out
    assert not (tmp_path / "bad.plt").exists()
    assert not (tmp_path / "proj").exists()


def test_damaged_pair_is_refused(tmp_path, stack):
    img = tmp_path / "stack.img"
    img.write_bytes(img.read_bytes()[:100])
    r = sr.typed([MORVASH], tmp_path, answers("stack", "bad.plt", "proj"), sr.env())
    assert r.status == 1 and "**ERROR" in r.out
    assert not (tmp_path / "bad.plt").exists()
