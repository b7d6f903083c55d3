"""The End page as a user ends the walk: "Just smile" runs pellwick with SMILE and the page shows
the picture, scaled into the right pane."""
import numpy as np
from PIL import Image

import kxgui
import walk as frame

JUST_SMILE = (595, 210)
PICTURE_BOX = (767, 57, 767 + 751, 57 + 781)


def end_page(w):
    """The End page shown: "Just smile", pellwick's transcript, the picture."""
    w.shot("The End", "shown")
    runs = len(w.transcript("pellwick"))
    w.click(JUST_SMILE)
    w.wait_idle()
    kxgui.poll(lambda: len(w.transcript("pellwick")) == runs + 1, 10, "pellwick's run in its transcript")
    run = w.transcript("pellwick")[-1]
    assert run.answer("OPTION") == "SMILE" and run.end == ("EXIT", 0), run
    shown = np.asarray(w.screenshot().convert("L").crop(PICTURE_BOX), dtype=np.float64)
    picture = Image.open(frame.kxgui.ROOT / "gui" / "smile.jpg").convert("L")
    # the picture is scaled by one factor to fit, centred, 3 pixels short of the fitted size
    f = min(shown.shape[1] / picture.width, shown.shape[0] / picture.height)
    pw, ph = int(f * picture.width) - 3, int(f * picture.height) - 3
    x0, y0 = (shown.shape[1] - pw) // 2, (shown.shape[0] - ph) // 2
    want = np.asarray(picture.resize((pw, ph)), dtype=np.float64)
    best = max(np.corrcoef(shown[y0 + dy:y0 + dy + ph, x0 + dx:x0 + dx + pw].ravel(), want.ravel())[0, 1]
               for dy in (-1, 0, 1) for dx in (-1, 0, 1))
    assert best > 0.9, "the End page's picture correlates %.3f with smile.jpg" % best
    w.no_dialog()
    w.shot("The End", "smile")
