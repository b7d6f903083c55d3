"""What the walks through korvex_gui share: the front end started as a user starts it (the
installed root, no FLTK_HOME, a fresh home whose settings name the working directory, no test
hook), the bars' buttons at their places, page switches seen in the page title, runs waited for
until they have ended, alerts answered, the project file's keys, image pairs checked with the
independent reader, and the screenshots with their index in the build's test-artefacts/walk/<mode>/.

    with kxgui.Xvfb(1920, 1200) as x:
        w = walk.Walk(x, tmp_path, "guided")
        w.new_project("ribo", "r1")                  # page 0
        w.next("page 1")
        w.click(IMPORT_RUN); w.wait_run("0010_...")   # a run has ended: no child, key, still screen
        w.shot("import", "results")
        w.exit()

Nothing here sleeps for a fixed time: every wait polls a condition with a deadline.
"""
import os
import re
import shutil
import time
from pathlib import Path

import numpy as np

import korvex_pair as kp
import kxgui

# The main window as first built (1540 x 900; a screen of 1920 x 1200 keeps that size).
MENU = (75, 872)
BACK = (1150, 872)
LOAD = (1260, 872)
NEXT = (1370, 872)
EXIT = (1480, 872)
TITLE_BOX = (15, 30, 315, 55)
BELOW_TOP_BAR = (0, 30, 1540, 900)
# The start page's fields and its "Save as new project" button.
CWD_FIELD = (200, 132)
NAME_FIELD = (200, 247)
PREFIX_FIELD = (200, 302)
SAVE_AS_NEW = (322, 367)

# The X class of the main window in each mode.
CLASS = {"guided": "^TAKU$", "movie": "^TAKU$", "camera": "^cameraCorrection$",
         "command": "^guiKORVEX$", "emx": "^guiFX2FX$", "fsc": "^tamsel$"}
OPTION = {"guided": [], "movie": ["-movie"], "camera": ["-camera"], "command": ["-command"],
          "emx": ["-emx"], "fsc": ["-fsc"]}
# The pages each mode builds, in the page menu's order.
MASK = {"guided": [p for p in range(26) if p != 23], "movie": [0, 1, 2, 3, 4, 25],
        "camera": [0, 1, 3, 25], "command": [0], "emx": [0], "fsc": [0, 23]}

ARTEFACTS = Path(os.environ.get("KX_ARTEFACTS", kxgui.ROOT.parent / "test-artefacts"))
WALK_TIMEOUT = float(os.environ.get("KX_WALK_TIMEOUT", "120"))


children = kxgui.children


def descendants(pid):
    out, todo = [], [pid]
    while todo:
        for c in children(todo.pop()):
            out.append(c)
            todo.append(c)
    return out


def read_keys(path):
    """The project file's keys and values (the last line of a key wins), as a dict."""
    keys = {}
    for line in Path(path).read_text(encoding="latin-1").splitlines():
        key, colon, value = line.partition(":")
        if colon:
            keys[key.strip()] = value.strip()
    return keys


def check_pair(base, count=None, size=None):
    """Reads the pair with the independent reader and checks it is sound: count images or volumes,
    each of size (columns, rows[, sections]) where given, finite data with a spread (sigma above
    0: not every value the same). Returns the pair. Each location is looked at on its own (its
    least and largest value: a NaN or an infinity shows in them), so that a stack of gigabytes
    costs no copy of itself."""
    pair = kp.read_pair(str(base))
    if count is not None:
        assert len(pair.headers) == count, "%s: %d locations, not %d" % (base, len(pair.headers), count)
    if size is not None:
        h = pair.headers[0]
        got = (h["IYLP"], h["IXLP"]) if len(size) == 2 else (h["IYLP"], h["IXLP"], h["IZLP"])
        assert tuple(got) == tuple(size), "%s: size %s, not %s" % (base, got, size)
    low, high = np.inf, -np.inf
    for n, loc in enumerate(pair.locations, 1):
        a, b = float(loc.data.min()), float(loc.data.max())
        assert np.isfinite(a) and np.isfinite(b), "%s: location %d not finite" % (base, n)
        low, high = min(low, a), max(high, b)
    assert high > low, "%s: sigma 0 (every value %g)" % (base, low)
    return pair


class Shots:
    """Screenshots of one walk, numbered in order, with their index (page, title, step, file)."""

    def __init__(self, folder):
        self.folder = Path(folder)
        self.folder.mkdir(parents=True, exist_ok=True)
        for old in self.folder.glob("*.png"):
            old.unlink()
        self.index = self.folder / "index.tsv"
        self.index.write_text("page\ttitle\tstep\tfile\n")
        self.count = 0

    def add(self, image, page, title, step):
        self.count += 1
        name = "%03d_p%02d_%s.png" % (self.count, page, re.sub(r"[^A-Za-z0-9]+", "_", step).strip("_"))
        image.save(self.folder / name)
        with open(self.index, "a") as f:
            f.write("%d\t%s\t%s\t%s\n" % (page, title, step, name))
        return self.folder / name


class Walk:
    """korvex_gui in one mode, as a user starts it, in tmp_path/work with a fresh home."""

    def __init__(self, x, tmp_path, mode, settings=None, work=None, start=True, shots=None):
        self.x, self.mode = x, mode
        self.tmp = Path(tmp_path)
        self.work = Path(work) if work else self.tmp / "work"
        self.work.mkdir(parents=True, exist_ok=True)
        values = {"CWD": str(self.work) + "/"}
        values.update(settings or {})
        self.home = kxgui.Home(self.tmp / "home", values)
        self.root = kxgui.TestRoot(self.tmp / "root")
        self.fx2fx_starts = self.root.wrap("fx2fx/fx2fx.e")
        self.shots = Shots(ARTEFACTS / "walk" / (shots or mode))
        self.page = 0
        self.gui = None
        self.win = None
        self.watch = None
        # (page, what, seconds, programs' seconds): each run from the input that started it to its
        # end less the time the front end waited for the walk (a question answered, a window
        # filled in), with the time a program ran meanwhile when watched; each page switch from
        # its click to the new title
        self.timings = []
        self.inputs = []            # when the walk clicked, typed or answered
        self.user_spans = []        # (from, to): a question or window of the front end open until the walk acted
        self.dialog_seen = None
        self.fixture_seconds = 0.0      # of the walk's time, spent making its input files
        self.last_action = self.previous_end = time.monotonic()
        if start:
            self.start()

    # ---- the program ----

    def start(self):
        if self.watch:
            self.watch.stop()
        self.gui = kxgui.Gui(self.x, self.home, self.root, self.work, args=OPTION[self.mode],
                             unset=("FLTK_HOME",))
        self.win = self.gui.wait_window(cls=CLASS[self.mode], timeout=30)
        self.x.wait_drawn(self.win, timeout=30)
        self.page = 0
        self.watch = ChildWatch(self.gui.pid) if os.environ.get("KX_WALK_BENCH") else None
        return self

    def stop(self):
        if self.watch:
            self.watch.stop()
            self.watch = None
        if self.gui:
            self.gui.stop()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    def exit(self):
        """"&Exit" with no program running: korvex_gui ends with status 0."""
        self.click(EXIT)
        status = self.gui.wait_exit(timeout=30)
        assert status == 0, "korvex_gui ended with %d\n%s" % (status, self.gui.stderr()[-2000:])
        return status

    def restart(self):
        """Exit, then korvex_gui started again on the same home and working directory."""
        self.exit()
        return self.start()

    # ---- the screen ----

    def screenshot(self):
        return self.gui.screenshot(self.win)

    def title(self):
        return self.screenshot().crop(TITLE_BOX).tobytes()

    def shot(self, title, step):
        """A screenshot of the main window into the walk's artefacts."""
        return self.shots.add(self.screenshot(), self.page, title, step)

    def still(self, box=BELOW_TOP_BAR, gap=0.5):
        """Two grabs gap s apart are equal (of the window below the top bar, whose clock ticks, or
        of a box of it)."""
        return kxgui.at_rest(self.gui, self.win, box, gap)

    def wait_changed(self, action, what, box=TITLE_BOX, timeout=20):
        before = self.screenshot().crop(box).tobytes()
        action()
        changed = kxgui.poll(lambda: self.screenshot().crop(box).tobytes() != before, timeout, what, every=0.05)
        self.timings.append((self.page, what, time.monotonic() - self.last_action, None))
        return changed

    # ---- input ----

    def click(self, at, win=None, button=1):
        self.gui.click(win or self.win, at[0], at[1], button)
        self._acted()

    def _acted(self):
        self.last_action = time.monotonic()
        self.inputs.append(self.last_action)
        if self.dialog_seen is not None:
            self.user_spans.append((self.dialog_seen, self.last_action))
            self.dialog_seen = None

    def press(self, label, win=None, timeout=20):
        """Clicks the button of that label (in the main window, or in `win`)."""
        self.gui.click_button(win or self.win, label, timeout=timeout)
        self._acted()

    def key(self, *keys, win=None):
        self.gui.key(win or self.win, *keys)
        self._acted()

    def pick(self, at, *keys):
        """Opens the menu at `at` with a click and picks with the keys once the menu is drawn over
        the window (keys sent before it is up go to the main window, and nothing is picked);
        returns when the menu is gone. A menu's window has no class to search for: its picture
        around and below the button tells."""
        box = (at[0] - 60, at[1] - 10, at[0] + 60, at[1] + 60)
        closed = self.screenshot().crop(box).tobytes()
        self.click(at)
        opened = kxgui.poll(lambda: (lambda p: p if p != closed else None)(self.screenshot().crop(box).tobytes()),
                            20, "the menu open", every=0.05)
        self.key(*keys)
        kxgui.poll(lambda: self.screenshot().crop(box).tobytes() != opened, 20, "the menu closed", every=0.05)

    def type_field(self, at, text, win=None):
        """Clicks into a field, empties it and types the text (no Tab, no Return)."""
        self.click(at, win)
        self.key("End", "shift+Home", "BackSpace", win=win)
        if text:
            self.gui.type(win or self.win, text)
            self._acted()

    # ---- dialogs ----

    def dialogs(self):
        """The windows of the front end's class other than the main window, newest last."""
        return [w for w in self.x.search(cls=CLASS[self.mode]) if w != self.win]

    def no_dialog(self):
        found = self.dialogs()
        assert not found, "an unexpected window: %s" % [self.x.title(w) for w in found]

    def dialog(self, timeout=20):
        """The next dialog of the front end (an alert, a question, a chooser of the page)."""
        def look():
            self.gui._alive_or_fail("a dialog")
            found = self.dialogs()
            return found[-1] if found else None
        d = kxgui.poll(look, timeout, "a dialog")
        self.dialog_seen = time.monotonic()
        self.x.wait_drawn(d)
        return d

    def shows_text(self, win, text, size=None):
        """Whether the window shows the text (found by the pixels the same server draws for it)."""
        return bool(self.x.find_label(win, text, size or self.gui.font_size()))

    def answer(self, button=None, key=None, text=None, timeout=20):
        """Waits for a dialog, checks it shows `text` where given, and answers it with the button
        labelled `button` or the key. Returns once it has gone."""
        d = self.dialog(timeout)
        if text is not None:
            kxgui.poll(lambda: self.shows_text(d, text), timeout, "the text %r in the dialog" % text)
        if button:
            self.gui.click_button(d, button, timeout=timeout)
        elif key:
            self.x.key(d, key)
        self._acted()
        kxgui.poll(lambda: d not in self.x.search(cls=CLASS[self.mode]), timeout, "the dialog to close")
        return d

    # ---- pages ----

    def next(self, what="the next page", page=None):
        """"&Next @->" switches to the next built page (seen in the title)."""
        self.wait_changed(lambda: self.click(NEXT), what)
        self.page = page if page is not None else self._following(self.page, +1)
        self.x.wait_drawn(self.win)

    def back(self, what="the page before", page=None):
        self.wait_changed(lambda: self.click(BACK), what)
        self.page = page if page is not None else self._following(self.page, -1)

    def _following(self, page, step):
        mask = MASK[self.mode]
        i = mask.index(page) + step if page in mask else 0
        return mask[max(0, min(i, len(mask) - 1))]

    def to_page(self, page):
        """The page menu to a built page."""
        self.click(MENU)
        menu = self.gui.wait_window(name="^KORVEX menu$")
        self.x.wait_drawn(menu)
        i = MASK[self.mode].index(page)
        if page != self.page:
            self.wait_changed(lambda: self.click((200, 40 + i * 30 + 12), win=menu), "page %d" % page)
        else:
            self.click((200, 40 + i * 30 + 12), win=menu)
        self.x.wait_no_window(name="^KORVEX menu$")
        self.page = page

    def new_project(self, name, prefix):
        """Page 0: a project name and prefix typed and "Save as new project"; the project file."""
        self.type_field(NAME_FIELD, name)
        self.type_field(PREFIX_FIELD, prefix)
        self.click(SAVE_AS_NEW)
        return kxgui.poll(self.project_file, 20, "the project file")

    # ---- the project file and the runs ----

    def project_file(self):
        found = sorted(self.work.glob(".korvex_project_*"))
        found = [p for p in found if not p.name.endswith((".tmp", ".lock"))]
        return found[0] if len(found) == 1 else None

    def keys(self):
        p = self.project_file()
        return read_keys(p) if p else {}

    def busy(self):
        return bool(children(self.gui.pid))

    def settled(self, ready, what, timeout=None, exclude_dialogs=True):
        """Waits until ready() holds and, from then on, the window below the top bar (whose clock
        ticks) has shown the same picture for 0.5 s, grabbed as fast as grabs come. Returns when the
        results stood: the time of the first grab of that picture. An alert that comes up meanwhile
        fails the wait (with its title)."""
        deadline = time.monotonic() + (timeout or WALK_TIMEOUT)
        picture = since = None
        while True:
            self.gui._alive_or_fail(what)
            if exclude_dialogs:
                self.no_dialog()
            now = time.monotonic()
            if now > deadline:
                raise kxgui.GuiError("timed out waiting for %s" % what)
            if not ready():
                picture = None          # no grabs while the programs run
                time.sleep(0.05)
                continue
            grab = self.screenshot().crop(BELOW_TOP_BAR).tobytes()
            if grab != picture:
                picture, since = grab, now
            elif now - since >= 0.5:
                return since
            time.sleep(0.05)

    def wait_run(self, key, timeout=None, exclude_dialogs=True):
        """A run has ended: korvex_gui has no child, `key` is in the project file and two grabs
        0.5 s apart are equal. An alert that comes up meanwhile fails the wait (with its title)."""
        seen = self.settled(lambda: not self.busy() and key in self.keys(),
                            "the run to end with %s in the project file" % key, timeout, exclude_dialogs)
        self.record_run(key, seen)
        return self.keys()[key]

    def record_run(self, what, seen):
        """A run's timing, up to `seen`, when its results stood: from the walk's last input that a
        program started after (the press that started the run, or the answer or values it went on
        with; the last input at all when no program ran), less the time the front end waited for
        the walk meanwhile (a question answered), which is the user's. The programs' own time is
        counted within the same span."""
        began, programs = self.last_action, None
        if self.watch:
            starts = [a for a, b in self.watch.seen.values() if self.previous_end <= a <= seen]
            followed = [t for t in self.inputs if self.previous_end <= t <= seen and any(a >= t for a in starts)]
            if followed:
                began = followed[-1]
            programs = self.watch.busy_between(began, seen)
        waited = sum(max(0.0, min(b, seen) - max(a, began)) for a, b in self.user_spans)
        self.timings.append((self.page, "run " + what, seen - began - waited, programs))
        self.previous_end = seen

    def wait_idle(self, timeout=None):
        """No child and a still screen (for runs that write no key)."""
        kxgui.poll(lambda: not self.busy() and self.still(), timeout or WALK_TIMEOUT, "the run to end", every=0.2)

    def transcript(self, name):
        return kxgui.transcript(self.work, name)

    # ---- states of the working directory ----

    def checkpoint(self, name):
        """With KX_WALK_STATES set, copies the working directory into the walk's artefacts
        (states/<name>), so that a later part of the route can be walked again from it
        (`seed_from`); otherwise nothing (a state takes as much room as the working directory)."""
        if not os.environ.get("KX_WALK_STATES"):
            return None
        target = self.shots.folder / "states" / name
        if target.exists():
            shutil.rmtree(target)
        shutil.copytree(self.work, target, symlinks=True)
        (target / ".walk_origin").write_text(str(self.work))
        return target


def seed_from(state, work):
    """Fills the working directory with a state a walk left (see Walk.checkpoint): the files, and
    the project file with the working directory's own path where the state's path stood."""
    state, work = Path(state), Path(work)
    work.mkdir(parents=True, exist_ok=True)
    origin = (state / ".walk_origin").read_text() if (state / ".walk_origin").exists() else None
    for entry in state.iterdir():
        target = work / entry.name
        if entry.name == ".walk_origin":
            continue
        if entry.is_dir():
            shutil.copytree(entry, target, symlinks=True)
        else:
            shutil.copy2(entry, target)
            if origin and entry.name.startswith(".korvex_project_"):
                text = target.read_text(encoding="latin-1")
                target.write_text(text.replace(origin, str(work)), encoding="latin-1")
    return work


# ---- what the programs of a walk left ----

def program_runs(work):
    """The number of runs each stand-in recorded in the working directory, by name."""
    runs = {}
    for log in sorted(Path(work).glob(".standin_*.log")):
        name = log.name[len(".standin_"):-len(".log")]
        runs[name] = len(kxgui.transcript(work, name))
    return runs


def failed_runs(work, expected=None):
    """(name, pid, end) of every stand-in run that did not end with status 0, but for the number
    of failures `expected` allows a name (the runs a walk made fail on purpose)."""
    allowed = dict(expected or {})
    failed = []
    for name in program_runs(work):
        for r in kxgui.transcript(work, name):
            if r.end == ("EXIT", 0):
                continue
            if allowed.get(name, 0) > 0:
                allowed[name] -= 1
                continue
            failed.append((name, r.pid, r.end))
    return failed


def core_files(*folders):
    return [p for f in folders for p in Path(f).rglob("core*") if p.is_file() and re.fullmatch(r"core(\.\d+)?", p.name)]


def differs(a, b, box=BELOW_TOP_BAR):
    """Whether two screenshots differ below the top bar (or in a box)."""
    return a.crop(box).tobytes() != b.crop(box).tobytes()


# ---- measures of a walk (tools/bench-walk) ----

class ChildWatch:
    """Watches korvex_gui's children every 10 ms in a thread: the times each child was first
    and last seen, so that a run's time can be split into the programs' own and the front end's."""

    def __init__(self, pid, every=0.01):
        import threading
        self.pid, self.every = pid, every
        self.seen = {}          # child pid -> [first, last]
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._watch, daemon=True)
        self._thread.start()

    def _watch(self):
        while not self._stop.is_set():
            now = time.monotonic()
            for c in children(self.pid):
                self.seen.setdefault(c, [now, now])[1] = now
            self._stop.wait(self.every)

    def stop(self):
        self._stop.set()
        self._thread.join()

    def busy_between(self, start, end):
        """The seconds of [start, end] during which at least one child ran."""
        spans = sorted((max(a, start), min(b, end)) for a, b in self.seen.values() if b >= start and a <= end)
        total, until = 0.0, start
        for a, b in spans:
            a = max(a, until)
            if b > a:
                total += b - a
                until = b
        return total


def cpu_seconds(pid):
    """User and system time of the process so far, in seconds."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def idle_cpu(w, seconds=10.0):
    """The share of one core korvex_gui takes over `seconds` on the page shown, nothing touched."""
    kxgui.poll(w.still, 30, "a still page %d" % w.page, every=0.2)
    t0, c0 = time.monotonic(), cpu_seconds(w.gui.pid)
    time.sleep(seconds)       # the measure itself: the program is left alone for this time
    return (cpu_seconds(w.gui.pid) - c0) / (time.monotonic() - t0)


def movie_fixture():
    """(movies, frames, side) of the route's input: 3 movies of 4 frames of 256 x 256, or what
    KX_WALK_MOVIES gives as "movies,frames,side" (tools/bench-walk: 8,8,2048)."""
    value = os.environ.get("KX_WALK_MOVIES", "3,4,256")
    movies, frames, side = (int(v) for v in value.split(","))
    return movies, frames, side


def shot_on_failure(w):
    """The screen as it stood when a walk failed (the main window and every dialog over it), into
    the walk's artefacts; a failure of its own is left for the walk's."""
    try:
        w.shots.add(w.x.screenshot(), w.page, "failure", "the whole screen")
    except Exception:
        pass


def blobs(rng, count, side, spots=8, radius=8.0):
    """count micrographs of side x side for a seed: bright Gaussian blobs on noise (float32)."""
    yy, xx = np.mgrid[0:side, 0:side]
    out = np.empty((count, side, side), np.float32)
    for k in range(count):
        img = rng.normal(0.0, 0.3, (side, side))
        for cx, cy in rng.uniform(40, side - 40, (spots, 2)):
            img += np.exp(-((xx - cx) ** 2 + (yy - cy) ** 2) / (2 * radius ** 2))
        out[k] = img
    return out


def last_shot_of(shots, page, size):
    """The walk's last screenshot of the page at that size (the main window's, not a dialog's)
    after the page was first shown: the results it showed when left. None when there is none."""
    from PIL import Image
    last = None
    for line in shots.index.read_text().splitlines()[1:]:
        shot_page, title, step, name = line.split("\t")
        if int(shot_page) != page or step.startswith("shown"):
            continue
        with Image.open(shots.folder / name) as image:
            if image.size == size:
                last = image.copy()
    return last


def alike(a, b, box, least=0.9):
    """Whether two screenshots show the same in a box: their grey levels correlate above least."""
    x = np.asarray(a.convert("L").crop(box), np.float64).ravel()
    y = np.asarray(b.convert("L").crop(box), np.float64).ravel()
    if np.array_equal(x, y):
        return True
    return x.std() > 0 and y.std() > 0 and np.corrcoef(x, y)[0, 1] > least


def blank_results(shots, box, least_colours=16):
    """The screenshots of a walk's results (a step that names them) whose box shows fewer than
    least_colours colours: a result pane left blank."""
    from PIL import Image
    blank = []
    for line in shots.index.read_text().splitlines()[1:]:
        page, title, step, name = line.split("\t")
        if "result" not in step.lower():
            continue
        with Image.open(shots.folder / name) as image:
            colours = image.convert("RGB").crop(box).getcolors(least_colours)
        if colours is not None:          # None: more colours than that
            blank.append(name)
    return blank
