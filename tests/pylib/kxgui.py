"""Test frame for the front end at program level: a virtual X server, a home directory with the
settings file, a test installation root, and korvex_gui (or any X program) started in a working
directory, driven with xdotool and read back with xprop, xwininfo and screenshots.

    with kxgui.Xvfb(1280, 1024) as x:                  # one server per test module (a fixture)
        home = kxgui.Home(tmp_path / "home", {"FONTSIZE": "14"})
        root = kxgui.TestRoot(tmp_path / "root")        # the build root, linked entry by entry
        root.add_standin("zuno/halvorn.e")              # the kit's stand-in in place of a program
        starts = root.wrap("fx2fx/fx2fx.e")            # the real fx2fx behind a recording wrapper
        gui = kxgui.Gui(x, home, root, cwd=tmp_path / "work", args=["-c"])
        win = gui.wait_window(cls="guiKORVEX")
        gui.key(win, "Escape")
        gui.answer_dialog(key="Return")               # or button="Yes": found by its label
        assert gui.wait_exit() == 0 and len(starts()) == 0

transcript(cwd, name) reads what a stand-in of the kit recorded of its runs in cwd (arguments,
environment, run mode, each answer, outputs, the end), e.g. after korvex_gui ran zuno/halvorn.e.

Nothing here sleeps for a fixed time: every wait polls a condition with a deadline and fails
with a message naming what it waited for.
"""
import os
import re
import shlex
import shutil
import signal
import subprocess
import time
from dataclasses import dataclass, field
from io import BytesIO
from pathlib import Path

ROOT = Path(os.environ.get("KX_TEST_ROOT", "build/root")).resolve()
DRIVERS = Path(os.environ.get("KX_DRIVERS", "build/tests/drivers")).resolve()
SOURCE = Path(os.environ.get("KX_SOURCE_DIR", ".")).resolve()

TOOLS = ("Xvfb", "xdotool", "xprop", "xwininfo", "xwd", "xwdtopnm")


class GuiError(AssertionError):
    """A window, dialog or end that did not come within its deadline, or a tool that failed."""


def children(pid):
    """The process ids of pid's children (every thread's)."""
    found = []
    try:
        for task in os.listdir("/proc/%d/task" % pid):
            try:
                with open("/proc/%d/task/%s/children" % (pid, task)) as f:
                    found += [int(c) for c in f.read().split()]
            except OSError:
                pass
    except OSError:
        pass
    return found


def at_rest(gui, win, box, gap=0.5):
    """Whether two grabs of the window's box `gap` s apart are equal (nothing is being drawn)."""
    before = gui.screenshot(win).crop(box).tobytes()
    time.sleep(gap)
    return gui.screenshot(win).crop(box).tobytes() == before


def missing_tools(names=TOOLS):
    return [n for n in names if shutil.which(n) is None]


def poll(condition, timeout, what, every=0.02):
    """Calls condition() until it returns something true; returns that. Fails after timeout s."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise GuiError("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(every)


# ---------------------------------------------------------------------------------------------
# The X server


def _wide_ppm(data):
    """The pixels of a binary PPM of two bytes a sample (what xwdtopnm writes for some visuals) as
    an 8-bit RGB array, decoded at once (PIL decodes such files sample by sample, seconds for one
    window); None for any other file."""
    import numpy as np
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    if not m or int(m.group(3)) < 256:
        return None
    width, height, maxval = (int(g) for g in m.groups())
    samples = np.frombuffer(data, dtype=">u2", count=width * height * 3, offset=m.end())
    scaled = (samples.astype(np.uint32) * 255 + maxval // 2) // maxval
    return scaled.astype(np.uint8).reshape(height, width, 3)


class Xvfb:
    """A virtual X server on a free display number (-displayfd), with one screen of the size given."""

    def __init__(self, width=1280, height=1024, depth=24):
        self.width, self.height, self.depth = width, height, depth
        self.process = None
        self.display = None
        self._labels = {}

    def start(self, timeout=20):
        if shutil.which("Xvfb") is None:
            raise GuiError("Xvfb is not installed")
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset",
             "-screen", "0", "%dx%dx%d" % (self.width, self.height, self.depth)],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + timeout
        try:
            while not number.endswith(b"\n"):
                if time.monotonic() > deadline:
                    raise GuiError("Xvfb did not give its display number")
                chunk = os.read(read_end, 16)
                if not chunk:
                    raise GuiError("Xvfb ended before giving its display number")
                number += chunk
        except BaseException:
            self.stop()
            raise
        finally:
            os.close(read_end)
        self.display = ":" + number.decode().strip()
        return self

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    def env(self):
        return {"DISPLAY": self.display}

    def run(self, *args, timeout=20, check=True):
        """Runs an X tool on this server; its standard output as text."""
        env = dict(os.environ, DISPLAY=self.display)
        p = subprocess.run([str(a) for a in args], env=env, capture_output=True, timeout=timeout)
        if check and p.returncode != 0:
            raise GuiError("%s failed (%d): %s" % (" ".join(map(str, args)), p.returncode,
                                                   p.stderr.decode("latin-1").strip()))
        return p.stdout.decode("latin-1")

    # ---- windows ----

    def search(self, name=None, cls=None, pid=None, visible=True):
        """Window ids whose title (WM_NAME) matches the regular expression `name` and whose class
        or instance name (WM_CLASS) matches `cls`; optionally only those of process `pid`
        (_NET_WM_PID). Mapped windows only unless visible is false."""
        base = ["xdotool", "search"] + (["--onlyvisible"] if visible else [])
        if pid is not None:
            base += ["--pid", str(pid)]
        if cls is not None:
            ids = []
            for how in ("--class", "--classname"):
                for w in self.run(*(base + [how, cls]), check=False).split():
                    if int(w) not in ids:
                        ids.append(int(w))
            if name is not None:
                ids = [w for w in ids if re.search(name, self.title(w) or "")]
            return ids
        return [int(w) for w in self.run(*(base + ["--name", name or ""]), check=False).split()]

    def wait_window(self, name=None, cls=None, pid=None, timeout=20):
        """The first window of the search, waiting until one is mapped."""
        what = "a window" + (" named /%s/" % name if name else "") + (" of class /%s/" % cls if cls else "")
        return poll(lambda: (self.search(name, cls, pid) or [None])[0], timeout, what)

    def wait_no_window(self, name=None, cls=None, pid=None, timeout=20):
        poll(lambda: not self.search(name, cls, pid), timeout, "no window /%s/ /%s/" % (name, cls))

    def xprop(self, win, prop):
        """The value of one property as xprop prints it after "=" or ":" (None when it is not set)."""
        out = self.run("xprop", "-id", str(win), prop, check=False).strip()
        # "NAME(TYPE) = value", "NAME(TYPE): value"; a property not set: "NAME:  not found."
        m = re.match(r"[^(\s]+\([^)]*\)\s*[=:]\s?(.*)$", out, re.S)
        return m.group(1).strip() if m else None

    def wm_class(self, win):
        """(instance, class) of WM_CLASS."""
        value = self.xprop(win, "WM_CLASS")
        if value is None:
            return None
        return tuple(shlex.split(value.replace(",", " ")))

    def title(self, win):
        value = self.xprop(win, "WM_NAME")
        return shlex.split(value)[0] if value else None

    def geometry(self, win=None):
        """xwininfo's figures: x, y (absolute), width, height, border, depth, map_state."""
        out = self.run("xwininfo", "-root" if win is None else "-id", *([] if win is None else [str(win)]))
        info = {}
        keys = {"Absolute upper-left X": "x", "Absolute upper-left Y": "y", "Width": "width",
                "Height": "height", "Border width": "border", "Depth": "depth", "Map State": "map_state"}
        for line in out.splitlines():
            label, colon, value = line.strip().partition(":")
            if colon and label in keys:
                value = value.strip()
                info[keys[label]] = value if keys[label] == "map_state" else int(value)
        return info

    def screenshot(self, win=None):
        """A PIL image of the window (or the whole screen) as the server shows it."""
        from PIL import Image
        env = dict(os.environ, DISPLAY=self.display)
        for attempt in range(5):
            xwd = subprocess.run(["xwd", "-silent", "-nobdrs"] + (["-root"] if win is None else ["-id", str(win)]),
                                 env=env, capture_output=True, timeout=30)
            # A window the server is mapping or reconfiguring that moment refuses the grab
            # (BadMatch); it is asked again.
            if xwd.returncode == 0 or b"BadMatch" not in xwd.stderr:
                break
            time.sleep(0.05 * (attempt + 1))
        if xwd.returncode != 0:
            raise GuiError("xwd failed: " + xwd.stderr.decode("latin-1"))
        pnm = subprocess.run(["xwdtopnm"], input=xwd.stdout, capture_output=True, timeout=30)
        if pnm.returncode != 0:
            raise GuiError("xwdtopnm failed: " + pnm.stderr.decode("latin-1"))
        wide = _wide_ppm(pnm.stdout)
        if wide is not None:
            return Image.fromarray(wide, "RGB")
        image = Image.open(BytesIO(pnm.stdout))
        image.load()
        return image.convert("RGB")

    def wait_drawn(self, win, timeout=20):
        """Waits until the window shows more than one colour: the program has handled its first
        expose, so its event loop runs and takes input and messages."""
        def drawn():
            colours = self.screenshot(win).getcolors(2)   # None: more than two
            return colours is None or len(colours) > 1
        poll(drawn, timeout, "window %d to be drawn" % win, every=0.05)

    def label_pixels(self, label, size=14):
        """The pixels FLTK draws for a button label at the font size (an RGB array cut to the
        label's ink, with the button's face around it), as a probe program shows it on this
        server: the same server draws the same glyphs, so they can be found in a dialog."""
        import numpy as np
        key = (label, size)
        if key in self._labels:
            return self._labels[key]
        env = dict(os.environ, DISPLAY=self.display)
        probe = subprocess.Popen([str(DRIVERS / "kx_label_probe"), label, str(size)], env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            win = self.wait_window(name="^kx label probe$", pid=probe.pid)
            self.wait_drawn(win)
            a = np.asarray(self.screenshot(win))
        finally:
            probe.kill()
            probe.wait()
        inner = a[8:-8, 8:-8]          # inside the button's frame
        face = inner[0, 0]
        ys, xs = np.nonzero(np.any(inner != face, axis=2))
        if len(ys) == 0:
            raise GuiError("the label %r draws nothing" % label)
        cut = inner[ys.min():ys.max() + 1, xs.min():xs.max() + 1]
        self._labels[key] = cut
        return cut

    def find_label(self, win, label, size=14):
        """Where the label's pixels stand in the window: (x, y) of their centre, the lowest place
        first (a dialog's buttons stand below its message, which may hold the same words)."""
        import numpy as np
        t = self.label_pixels(label, size)
        a = np.asarray(self.screenshot(win))
        th, tw = t.shape[:2]
        # candidates from the template's darkest pixel, each then compared whole
        ty, tx = np.unravel_index(np.argmin(t.sum(axis=2)), t.shape[:2])
        ys, xs = np.nonzero(np.all(a == t[ty, tx], axis=2))
        found = []
        for y, x in zip(ys - ty, xs - tx):
            if 0 <= y <= a.shape[0] - th and 0 <= x <= a.shape[1] - tw and \
                    np.array_equal(a[y:y + th, x:x + tw], t):
                found.append((int(x + tw // 2), int(y + th // 2)))
        return sorted(set(found), key=lambda p: (-p[1], p[0]))

    # ---- input ----

    def focus(self, win):
        self.run("xdotool", "windowfocus", "--sync", str(win))

    def key(self, win, *keys):
        """Presses keys ("Escape", "Return", "ctrl+q", "alt+o") in the window, through XTEST."""
        self.focus(win)
        self.run("xdotool", "key", "--clearmodifiers", *keys)

    def type(self, win, text):
        self.focus(win)
        self.run("xdotool", "type", "--clearmodifiers", "--delay", "2", text)

    def click(self, win, x, y, button=1):
        """A click at (x, y) of the window. The pointer first steps aside by a pixel: a synchronous
        move to where the pointer already is would wait in vain for it to move."""
        self.run("xdotool", "mousemove_relative", "--", "1", "0",
                 "mousemove", "--sync", "--window", str(win), str(x), str(y), "click", str(button))

    def delete_window(self, win):
        """Asks the window to close as a window manager does (WM_DELETE_WINDOW)."""
        from Xlib import X, display as xdisplay, protocol
        # as a window manager, only once the window takes part in the protocol
        poll(lambda: "WM_DELETE_WINDOW" in (self.xprop(win, "WM_PROTOCOLS") or ""), 20,
             "window %d to take WM_DELETE_WINDOW" % win)
        d = xdisplay.Display(self.display)
        try:
            w = d.create_resource_object("window", win)
            protocols = d.intern_atom("WM_PROTOCOLS")
            delete = d.intern_atom("WM_DELETE_WINDOW")
            event = protocol.event.ClientMessage(window=w, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
            w.send_event(event, event_mask=X.NoEventMask)
            d.sync()
        finally:
            d.close()


# ---------------------------------------------------------------------------------------------
# Home directory and test root


class Home:
    """A home directory with the front end's settings file ".korvex_gui_settings" (a mapping of
    key to value, or the file's lines as they stand)."""

    def __init__(self, path, settings=None):
        self.path = Path(path)
        self.path.mkdir(parents=True, exist_ok=True)
        if settings is not None:
            self.write_settings(settings)

    @property
    def settings_path(self):
        return self.path / ".korvex_gui_settings"

    def write_settings(self, settings):
        if isinstance(settings, dict):
            lines = ["%s: %s" % (k, v) for k, v in settings.items()]
        else:
            lines = list(settings)
        self.settings_path.write_text("".join(l + "\n" for l in lines))

    def settings(self):
        """The settings file's lines (empty when it does not exist)."""
        if not self.settings_path.exists():
            return []
        return self.settings_path.read_text(encoding="latin-1").split("\n")[:-1]


def _shell_word(s):
    return shlex.quote(str(s))


class TestRoot:
    """An installation root for one test: every entry of the build root linked into it, so that
    files or programs can be added, replaced or left out without touching the build root.
    Top-level directories are real directories holding links to their entries; deeper directories
    become real when something inside them changes. The front end itself (gui/korvex_gui) is
    hard-linked or copied, so that it finds this root as its own."""

    def __init__(self, path, source=ROOT, leave_out=()):
        self.path = Path(path)
        self.source = Path(source)
        self.path.mkdir(parents=True, exist_ok=True)
        self.log_dir = self.path.parent / (self.path.name + ".logs")
        self.log_dir.mkdir(exist_ok=True)
        for entry in sorted(self.source.iterdir()):
            target = self.path / entry.name
            if entry.is_dir() and not entry.is_symlink():
                target.mkdir(exist_ok=True)
                for inner in sorted(entry.iterdir()):
                    (target / inner.name).symlink_to(inner)
            else:
                target.symlink_to(entry)
        gui = self.path / "gui" / "korvex_gui"
        if gui.is_symlink():
            self.copy_in("gui/korvex_gui")
        for rel in leave_out:
            self.remove(rel)

    def __truediv__(self, rel):
        return self.path / rel

    def _real_dir(self, rel_dir):
        """Makes every directory on the way to rel_dir a real one (links to what they held)."""
        here = self.path
        for part in Path(rel_dir).parts:
            here = here / part
            if here.is_symlink() and here.is_dir():
                target = here.resolve()
                here.unlink()
                here.mkdir()
                for inner in sorted(target.iterdir()):
                    (here / inner.name).symlink_to(inner)
            elif not here.exists():
                here.mkdir()
        return here

    def remove(self, rel):
        """Leaves an entry (file, link or directory) out of the root."""
        p = self.path / rel
        self._real_dir(Path(rel).parent)
        if p.is_symlink() or p.is_file():
            p.unlink()
        elif p.is_dir():
            shutil.rmtree(p)

    def add_file(self, rel, content, mode=None):
        """A file of our own (text or bytes) in place of whatever stood there."""
        self.remove(rel)
        p = self.path / rel
        if isinstance(content, bytes):
            p.write_bytes(content)
        else:
            p.write_text(content)
        if mode is not None:
            p.chmod(mode)
        return p

    def copy_in(self, rel):
        """Replaces the link rel by a hard link to (or a copy of) the file it names."""
        p = self.path / rel
        target = p.resolve()
        self.remove(rel)
        try:
            os.link(target, p)
        except OSError:
            shutil.copy2(target, p)
        return p

    def add_standin(self, rel, standin=None):
        """The kit's stand-in (or another program) as rel, e.g. "zuno/halvorn.e"; it runs under
        that name and writes .standin_<name>.log into its working directory."""
        program = Path(standin) if standin else DRIVERS / "kx_standin"
        if not program.is_file():
            raise GuiError("no stand-in program %s (not built?)" % program)
        self.remove(rel)
        p = self.path / rel
        p.symlink_to(program)
        return p

    def wrap(self, rel):
        """Puts a recording wrapper in front of the program rel: each start appends a line
        "START <pid> <working directory>" to a log outside the root, then the real program runs
        (exec, same arguments, same standard files). Returns a function giving the logged starts
        as a list of (pid, cwd)."""
        real = (self.path / rel).resolve()
        if not real.is_file():
            raise GuiError("no program %s to wrap" % rel)
        log = self.log_dir / (str(rel).replace("/", "_") + ".starts")
        log.touch()
        script = "#!/bin/sh\nprintf 'START %%s %%s\\n' \"$$\" \"$(pwd)\" >> %s\nexec %s \"$@\"\n" % (
            _shell_word(log), _shell_word(real))
        self.add_file(rel, script, mode=0o755)

        def starts():
            out = []
            for line in log.read_text().splitlines():
                word, pid, cwd = line.split(" ", 2)
                out.append((int(pid), cwd))
            return out
        return starts


# ---------------------------------------------------------------------------------------------
# The program under test


class Gui:
    """korvex_gui of the test root (or another X program) started with the options `args` in the
    working directory `cwd`, on the X server x, with HOME, KORVEX_ROOT, FLTK_HOME (the root's gui
    directory, where the front end's pictures are) and a PATH whose first directory holds a
    recording xdg-open; `env` adds or replaces entries, `unset` removes them. Its standard output
    and error go to files."""

    def __init__(self, x, home, root, cwd, args=(), program=None, env=None, unset=(), start=True):
        self.x, self.home, self.root = x, home, root
        self.cwd = Path(cwd)
        self.cwd.mkdir(parents=True, exist_ok=True)
        self.program = Path(program) if program else Path(root.path) / "gui" / "korvex_gui"
        self.args = [str(a) for a in args]
        self.run_dir = Path(home.path).parent / ("gui-run-%d" % id(self))
        self.run_dir.mkdir(parents=True, exist_ok=True)
        self.bin = self.run_dir / "bin"
        self.bin.mkdir(exist_ok=True)
        self.opened_log = self.run_dir / "xdg-open.log"
        self.opened_log.touch()
        opener = self.bin / "xdg-open"
        opener.write_text("#!/bin/sh\nfor a in \"$@\"; do printf '%%s\\n' \"$a\" >> %s; done\nexit 0\n"
                          % _shell_word(self.opened_log))
        opener.chmod(0o755)
        self.env = {
            "PATH": "%s:/usr/bin:/bin" % self.bin,
            "HOME": str(home.path),
            "FLTK_HOME": str(Path(root.path) / "gui"),
            "KORVEX_ROOT": str(root.path),
            "DISPLAY": x.display,
            "LANG": "C",
        }
        for k in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if k in os.environ:
                self.env[k] = os.environ[k]
        self.env.update(env or {})
        for k in unset:
            self.env.pop(k, None)
        self.stdout_path = self.run_dir / "stdout"
        self.stderr_path = self.run_dir / "stderr"
        self.process = None
        if start:
            self.start()

    def start(self):
        if not self.program.exists():
            raise GuiError("program %s does not exist" % self.program)
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen([str(self.program)] + self.args, cwd=str(self.cwd), env=self.env,
                                            stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                            start_new_session=True)
        return self

    @property
    def pid(self):
        return self.process.pid

    def stdout(self):
        return self.stdout_path.read_text(encoding="latin-1")

    def stderr(self):
        return self.stderr_path.read_text(encoding="latin-1")

    def opened(self):
        """What xdg-open was asked to open, in order."""
        return self.opened_log.read_text().splitlines()

    def _alive_or_fail(self, what):
        if self.process.poll() is not None:
            raise GuiError("%s ended (status %d) while waiting for %s\nstdout: %s\nstderr: %s" % (
                self.program.name, self.process.returncode, what, self.stdout()[-2000:], self.stderr()[-2000:]))

    def wait_window(self, name=None, cls=None, timeout=20):
        """A mapped window of this program (by title and/or class regular expression)."""
        what = "window /%s/ /%s/" % (name, cls)

        def look():
            self._alive_or_fail(what)
            found = self.x.search(name, cls)
            return found[0] if found else None
        return poll(look, timeout, what)

    def windows(self, name=None, cls=None):
        return self.x.search(name, cls)

    # the X tools, for convenience on this program's windows
    def key(self, win, *keys):
        self.x.key(win, *keys)

    def type(self, win, text):
        self.x.type(win, text)

    def click(self, win, x, y, button=1):
        self.x.click(win, x, y, button)

    def xprop(self, win, prop):
        return self.x.xprop(win, prop)

    def geometry(self, win):
        return self.x.geometry(win)

    def screenshot(self, win=None):
        return self.x.screenshot(win)

    def after_change(self, win, box, action, what, timeout=20):
        """Runs `action`, then waits until the part `box` (left, top, right, bottom) of the
        window's picture differs from what it showed before."""
        before = self.screenshot(win).crop(box).tobytes()
        action()
        poll(lambda: self.screenshot(win).crop(box).tobytes() != before, timeout, what)

    def answer_dialog(self, name=None, cls=None, key=None, click=None, button=None, timeout=20, exclude=()):
        """Waits for a dialog (a new window matching name/cls, not one of `exclude`), then
        presses `key` in it, clicks at `click` = (x, y) of it, or clicks the button labelled
        `button`. Returns the dialog's id."""
        def look():
            self._alive_or_fail("a dialog")
            found = [w for w in self.x.search(name, cls) if w not in exclude]
            return found[-1] if found else None
        win = poll(look, timeout, "dialog /%s/ /%s/" % (name, cls))
        if key:
            self.x.key(win, key)
        if click:
            self.x.click(win, *click)
        if button:
            self.click_button(win, button, timeout=timeout)
        return win

    def font_size(self):
        """The label size the front end draws with: FONTSIZE of the settings when it is one it
        takes (1 to 100), else FLTK's 14."""
        values = [line.split(":", 1)[1].strip() for line in self.home.settings() if line.startswith("FONTSIZE:")]
        value = values[0] if values else ""
        return int(value) if value.isdigit() and 1 <= int(value) <= 100 else 14

    def click_button(self, win, label, timeout=20):
        """Clicks the button of the window whose label is `label` (drawn at the front end's font
        size), waiting until it is drawn."""
        def look():
            self._alive_or_fail("button %r" % label)
            return self.x.find_label(win, label, self.font_size())
        x, y = poll(look, timeout, "a button %r in window %d" % (label, win), every=0.05)[0]
        self.x.click(win, x, y)

    def close(self, win, how="escape"):
        """Closes a window by Escape or as a window manager does ("delete")."""
        if how == "escape":
            self.x.key(win, "Escape")
        elif how == "delete":
            self.x.delete_window(win)
        else:
            raise ValueError(how)

    def wait_exit(self, timeout=20):
        """The exit status (negative: the signal that ended it)."""
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise GuiError("%s did not end within %.1f s" % (self.program.name, timeout)) from None

    def stop(self):
        """Ends the program and its process group if it still runs."""
        if self.process and self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


# ---------------------------------------------------------------------------------------------
# What the stand-ins leave: the transcript ".standin_<name>.log" of their runs


def standin_control(cwd, name, *lines):
    """Writes the control file .standin_<name>.ctl of a stand-in into the working directory cwd,
    one directive a line ("QUESTIONS: 3", "EXIT: 2", "KEY: 0100_DONE yes", ...)."""
    path = Path(cwd, ".standin_%s.ctl" % name)
    path.write_text("".join(l + "\n" for l in lines))
    return path


@dataclass
class Record:
    """One run of a transcript."""
    pid: int
    argv0: str = ""
    args: list = field(default_factory=list)
    env: dict = field(default_factory=dict)
    tty: bool = False
    mode: str = ""
    answers: list = field(default_factory=list)    # (code, answer), in order
    events: list = field(default_factory=list)     # (name, value) of the other "@" lines
    end: tuple = None                               # ("EXIT", n) or ("SIGNAL", n)

    def answer(self, code):
        found = [a for c, a in self.answers if c == code]
        return found[-1] if found else None

    def event_values(self, name):
        return [v for n, v in self.events if n == name]


def _unescape(s):
    out, i = [], 0
    while i < len(s):
        if s[i] == "\\" and i + 1 < len(s):
            out.append({"n": "\n", "r": "\r", "\\": "\\"}.get(s[i + 1], s[i + 1]))
            i += 2
        else:
            out.append(s[i])
            i += 1
    return "".join(out)


def transcript(cwd, name):
    """Every run recorded in cwd/.standin_<name>.log, oldest first."""
    runs = []
    path = Path(cwd, ".standin_%s.log" % name)
    if not path.exists():
        return runs
    for line in path.read_text(encoding="latin-1").splitlines():
        if line.startswith("@"):
            key, _, value = line[1:].partition(": ")
            if key == "RUN":
                runs.append(Record(int(value)))
                continue
            if not runs:
                continue
            r = runs[-1]
            if key == "ARGV0":
                r.argv0 = _unescape(value)
            elif key == "ARG":
                r.args.append(_unescape(value))
            elif key == "ENV":
                k, _, v = _unescape(value).partition("=")
                r.env[k] = v
            elif key == "TTY":
                r.tty = value == "yes"
            elif key == "MODE":
                r.mode = value
            elif key in ("EXIT", "SIGNAL"):
                if r.end is None or key == "SIGNAL":
                    r.end = (key, int(value))
            else:
                r.events.append((key, value))
        elif runs:
            code, _, answer = line.partition(": ")
            runs[-1].answers.append((code, answer))
    return runs
