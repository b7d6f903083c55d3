"""korvex_gui -movie walked as a user walks it: a set of uint16 TIFF movie frames imported with
frames "Yes", the microscope values stored, the camera correction, the movie alignment with its
particle sizes, and the End page; "&Exit" ends the program with status 0."""
import numpy as np
import pytest

import kxgui
import route_a
import route_end
import walk

pytestmark = pytest.mark.skipif(bool(kxgui.missing_tools()), reason="X tools missing: %s" % kxgui.missing_tools())

MOVIES, FRAMES, SIZE = 2, 3, 128


def make_frames(work):
    """One uint16 TIFF file a frame, blobs on noise, the frames of a movie alike."""
    import tifffile
    rng = np.random.default_rng(11)
    yy, xx = np.mgrid[:SIZE, :SIZE]
    names = []
    for m in range(MOVIES):
        blobs = sum(np.exp(-((yy - cy) ** 2 + (xx - cx) ** 2) / 50.0) for cy, cx in rng.uniform(16, 112, (6, 2)))
        for f in range(FRAMES):
            frame = 1000 + 400 * blobs + rng.normal(0, 60, (SIZE, SIZE))
            names.append("movie%d_frame%d.tif" % (m + 1, f + 1))
            tifffile.imwrite(work / names[-1], frame.astype(np.uint16))
    return names


def test_movie_mode(tmp_path):
    with kxgui.Xvfb(1920, 1200) as x:
        with walk.Walk(x, tmp_path, "movie") as w:
            files = make_frames(w.work)
            route_a.start_page(w, "frames", "mv")
            count = MOVIES * FRAMES
            imported = route_a.import_page(w, "TIFF", files, frames=FRAMES, count=count, size=(SIZE, SIZE))
            w.next("the project page")
            route_a.project_page(w, imported, records=count)
            w.next("the camera page")
            route_a.camera_page(w, imported, count, size=(SIZE, SIZE))
            w.next("the movie page")
            route_a.movie_page(w, movies=MOVIES, size=(SIZE, SIZE), next_page=25)
            route_end.end_page(w)
            w.exit()
