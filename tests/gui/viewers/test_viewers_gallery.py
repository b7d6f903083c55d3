"""A gallery on screen, driven with xdotool and looked at with xwd: the tiles against numpy-scaled
images, a single click marking, a double click opening one zoom window and marking nothing, and
the Save button's JPEG decoded with PIL."""
import subprocess

import numpy as np
from PIL import Image

import korvex_pair as kp
import kxgui
import kxtest
from viewer_oracles import grey_oracle

VIEW = kxtest.driver("kx_galleryview")


def stack(count=12, shape=(30, 40)):
    y, x = np.mgrid[0:shape[0], 0:shape[1]]
    return np.stack([((x * 3 + y * (k + 1)) % 200 + k).astype(np.uint8) for k in range(count)])


class View:
    def __init__(self, x, cwd, env):
        self.x = x
        self.out = cwd / "view.out"
        self.process = subprocess.Popen([str(VIEW), "s", "400", "200", "mark"], cwd=cwd, env=env,
                                        stdout=open(self.out, "w"), stderr=subprocess.STDOUT)
        self.win = x.wait_window(name="^kx gallery$", pid=self.process.pid)
        x.wait_drawn(self.win)

    def lines(self):
        return self.out.read_text().splitlines()

    def state(self):
        """Asks for the state and returns it: (fields, {location: (x, y, w, h)})."""
        before = self.lines().count("end")
        self.x.key(self.win, "p")
        kxgui.poll(lambda: self.lines().count("end") > before, 20, "the gallery's state")
        lines = self.lines()
        last = max(i for i, l in enumerate(lines) if l.startswith("state "))
        fields = dict(w.split("=", 1) for w in lines[last].split()[1:])
        tiles = {}
        for l in lines[last + 1:]:
            if l == "end":
                break
            _, loc, *box = l.split()
            tiles[int(loc)] = tuple(map(int, box))
        return fields, tiles

    def centre(self, box):
        return box[0] + box[2] // 2, box[1] + box[3] // 3


def test_gallery_on_screen(tmp_path):
    if kxgui.missing_tools():
        raise AssertionError("missing X tools: %s" % kxgui.missing_tools())
    data = stack()
    kp.write_pair(tmp_path / "s", data)
    env = dict(kxtest.base_env(), KX_SAVE_AS=str(tmp_path / "saved.jpg"))
    with kxgui.Xvfb(1024, 768) as x:
        env["DISPLAY"] = x.display
        view = View(x, tmp_path, env)
        try:
            fields, tiles = view.state()
            assert (fields["first"], fields["last"], fields["marked"]) == ("1", "12", "")
            assert sorted(tiles) == list(range(1, 13))

            # Every tile shows its image unscaled (40 x 30 pictures); the location label sits in
            # the bottom rows.
            shot = np.asarray(x.screenshot(view.win))
            for loc, (tx, ty, tw, th) in tiles.items():
                assert (tw, th) == (40, 30)
                want = grey_oracle(data[loc - 1:loc])
                got = shot[ty:ty + th, tx:tx + tw]
                assert (got[..., 0] == got[..., 1]).all() and (got[..., 1] == got[..., 2]).all()
                np.testing.assert_array_equal(got[:th - 21, :, 0], want[:th - 21], err_msg="tile %d" % loc)

            # A single click marks after its resolution time.
            x.click(view.win, *view.centre(tiles[5]))
            kxgui.poll(lambda: view.state()[0]["marked"] == "5", 20, "location 5 marked")

            # A double click opens one zoom window and marks nothing.
            cx, cy = view.centre(tiles[3])
            x.run("xdotool", "mousemove", "--sync", "--window", str(view.win), str(cx), str(cy))
            x.run("xdotool", "click", "--repeat", "2", "--delay", "60", "1")
            zoom = x.wait_window(name="stack loc # 3")
            assert len(x.search(name="stack loc # 3")) == 1
            g = x.geometry(zoom)
            assert (g["width"], g["height"]) == (400, 400)
            x.click(zoom, 400 - 55 + 25, 400 - 30 + 12)   # Close
            x.wait_no_window(name="stack loc # 3")
            fields, _ = view.state()
            assert (fields["zooms"], fields["marked"]) == ("1", "5")

            # Save: the tiles as a JPEG file, as the screen shows them.
            x.key(view.win, "s")
            kxgui.poll(lambda: "saved" in view.lines(), 20, "the save")
            assert any(l.startswith("chooser: KORVEX File Chooser | _gallery.jpg") for l in view.lines())
            saved = np.asarray(Image.open(tmp_path / "saved.jpg").convert("RGB")).astype(int)
            shot = np.asarray(x.screenshot(view.win)).astype(int)
            h, w = saved.shape[:2]
            assert w >= 9 * 42 - 1 and h >= 2 * 32
            region = shot[13:13 + h, 13:13 + w]
            assert np.abs(saved - region).mean() < 1.5
            assert np.percentile(np.abs(saved - region), 99) <= 4
        finally:
            view.process.kill()
            view.process.wait()
