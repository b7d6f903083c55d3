"""korvex_gui -camera walked as a user walks it: six uint16 TIFF micrographs imported, the camera
statistics measured and the micrographs corrected ("Continue anyway" at the question about few
images), Next to the End page, Back to the camera page and on to the End page again; "&Exit" ends
the program with status 0."""
import numpy as np
import pytest

import kxgui
import route_a
import route_end
import walk

pytestmark = pytest.mark.skipif(bool(kxgui.missing_tools()), reason="X tools missing: %s" % kxgui.missing_tools())

COUNT, SIZE = 6, 128


def make_micrographs(work):
    """uint16 TIFF micrographs: a fixed camera pattern under noise of differing strength."""
    import tifffile
    rng = np.random.default_rng(5)
    pattern = rng.normal(0, 30, (SIZE, SIZE))
    names = []
    for i in range(COUNT):
        image = 2000 + pattern + rng.normal(0, 50 + 5 * i, (SIZE, SIZE))
        names.append("mic%d.tif" % (i + 1))
        tifffile.imwrite(work / names[-1], image.astype(np.uint16))
    return names


def test_camera_mode(tmp_path):
    with kxgui.Xvfb(1920, 1200) as x:
        with walk.Walk(x, tmp_path, "camera") as w:
            files = make_micrographs(w.work)
            route_a.start_page(w, "camera", "cm")
            imported = route_a.import_page(w, "TIFF", files, count=COUNT, size=(SIZE, SIZE))
            w.next("the camera page")
            assert w.page == 3
            # this mode has no project page: the micrographs are typed as a user would
            route_a.camera_page(w, imported, COUNT, size=(SIZE, SIZE), type_input=True)
            w.next("the End page")
            assert w.page == 25
            w.shot("The End", "shown")
            w.back("the camera page")
            assert w.page == 3
            assert w.keys()["0040_MICROGRAPH_CAMERA_CORRECTED"]
            w.shot("Camera Correction", "again")
            w.next("the End page")
            route_end.end_page(w)
            w.exit()
