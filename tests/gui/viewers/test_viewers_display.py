"""A display on screen, looked at with xwd: the picture at zoom 1.0 against numpy's grey levels pixel
for pixel, a marker's red square where the coordinate file puts it, and the Save button's JPEG
decoded with PIL against the screen less the lowest 30 rows."""
import subprocess

import numpy as np
from PIL import Image

import korvex_pair as kp
import kxgui
import kxtest
from viewer_oracles import grey_oracle

VIEW = kxtest.driver("kx_displayview")


def test_display_on_screen(tmp_path):
    if kxgui.missing_tools():
        raise AssertionError("missing X tools: %s" % kxgui.missing_tools())
    y, x0 = np.mgrid[0:40, 0:60]
    data = np.stack([((x0 * 3 + y * 2) % 200 + 5).astype(np.uint8) for _ in range(2)])
    kp.write_pair(tmp_path / "s", data)
    (tmp_path / "m.plt").write_text("20 30 1\n5 5 2\n")
    env = dict(kxtest.base_env(), KX_SAVE_AS=str(tmp_path / "saved.jpg"))
    out = tmp_path / "view.out"
    with kxgui.Xvfb(1024, 768) as x:
        env["DISPLAY"] = x.display
        process = subprocess.Popen([str(VIEW), "s", "300", "200", "m.plt", "1"], cwd=tmp_path, env=env,
                                   stdout=open(out, "w"), stderr=subprocess.STDOUT)
        try:
            win = x.wait_window(name="^kx display$", pid=process.pid)
            x.wait_drawn(win)

            def state():
                before = sum(l.startswith("view ") for l in out.read_text().splitlines())
                x.key(win, "p")
                kxgui.poll(lambda: sum(l.startswith("view ") for l in out.read_text().splitlines()) > before,
                           20, "the display's state")
                line = [l for l in out.read_text().splitlines() if l.startswith("view ")][-1].split()
                loads = int(line[6].split("=")[1])
                return [int(v) for v in line[1:5]], [int(v) for v in line[-4:]], loads

            kxgui.poll(lambda: state()[2] > 0, 20, "the first load")
            x.wait_drawn(win)
            (vx, vy, vw, vh), (dx, dy, dw, dh), _ = state()
            assert (vw, vh) == (60, 40)
            want = grey_oracle(data[0:1])

            def picture():
                got = np.asarray(x.screenshot(win))[vy:vy + vh, vx:vx + vw]
                return got, (got[..., 0] > 200) & (got[..., 1] < 60) & (got[..., 2] < 60)

            # The marker's square (20 x 20 around row 20, column 30) is red; elsewhere grey levels.
            kxgui.poll(lambda: picture()[1][10, 20:40].all(), 20, "the marker drawn")
            got, red = picture()
            assert red[10, 20:40].all() and red[10:30, 20].all() and red[29, 20:40].all()
            grey = ~red
            assert (got[..., 0][grey] == got[..., 1][grey]).all()
            np.testing.assert_array_equal(got[..., 0][grey], want[grey])
            assert "ALERT" not in out.read_text()

            x.key(win, "s")
            kxgui.poll(lambda: "saved" in out.read_text(), 20, "the save")
            assert "chooser: KORVEX File Chooser | _display.jpg" in out.read_text()
            saved = np.asarray(Image.open(tmp_path / "saved.jpg").convert("RGB")).astype(int)
            assert saved.shape[:2] == (dh - 30, dw)
            region = np.asarray(x.screenshot(win)).astype(int)[dy:dy + dh - 30, dx:dx + dw]
            assert np.abs(saved - region).mean() < 2
        finally:
            process.kill()
            process.wait()
