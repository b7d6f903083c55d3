"""The guided work flow walked as a user walks it, from imported movies to a resolution and the
End page, in one korvex_gui on the stand-ins (fx2fx the only real program): each segment of the
route (route_*.py) walks its pages, checks the keys each run leaves and the pairs they name, and
shows the next segment's first page; after the project page has stored the microscope values no
page asks for them again. Then korvex_gui is started again and Load on pages 1, 7, 14,
17 and 22 shows the results the page showed when it was left, without starting any program and
leaving every file of the working directory byte for byte as it was; then every page with a Load
loads its results in one main window built in process, one row a page. At the end no program run of
the walk failed but the one the walk made fail, no core file was left, and Exit ends korvex_gui
with status 0."""
import hashlib
import os
import subprocess
import time
from pathlib import Path

import pytest

import kxgui
import walk

pytestmark = pytest.mark.skipif(bool(kxgui.missing_tools()), reason="X tools missing: %s" % kxgui.missing_tools())

LOAD_PAGES = (1, 7, 14, 17, 22)
# the pages' Right panes, where their results are shown
RESULT_PANE = (700, 60, 1520, 800)


def route():
    import route_a
    import route_b
    import route_c
    import route_d
    import route_e
    return [route_a, route_e, route_b, route_c, route_d]


def stored_files(work):
    """The bytes of every file of the working directory and its folders, by path: the project
    file, the picks and marker files and every pair the keys name among them."""
    found = {}
    for p in sorted(Path(work).rglob("*")):
        if p.is_file() and not p.is_symlink():
            found[str(p.relative_to(work))] = hashlib.sha256(p.read_bytes()).hexdigest()
    return found


def files_changed(before, work):
    """The files of `before` that are gone or no longer hold the same bytes (new files may come:
    a viewer's temporary curve file)."""
    now = stored_files(work)
    return sorted(name for name, digest in before.items() if now.get(name) != digest)


def load_after_restart(w, pages):
    """korvex_gui started again; on each page Load shows the results and starts nothing."""
    keys = w.keys()
    runs = walk.program_runs(w.work)
    files = stored_files(w.work)
    starts = len(w.fx2fx_starts())
    size = w.screenshot().size
    left = {page: walk.last_shot_of(w.shots, page, size) for page in pages}
    w.restart()
    w.next("the import page", page=1)
    for page in pages:
        if w.page != page:
            w.to_page(page)
        before = w.screenshot()
        w.click(walk.LOAD)
        w.wait_idle()
        w.no_dialog()
        after = w.screenshot()
        w.shots.add(after, page, "Load", "page %d loaded after a restart" % page)
        assert walk.differs(before, after), "Load on page %d showed nothing" % page
        assert left[page] is not None and walk.alike(left[page], after, RESULT_PANE), \
            "Load on page %d does not show the results the page showed when it was left" % page
        assert walk.program_runs(w.work) == runs, "Load on page %d started a program" % page
        assert len(w.fx2fx_starts()) == starts, "Load on page %d started fx2fx" % page
        now = w.keys()
        changed = {k: (keys.get(k), now.get(k)) for k in set(keys) | set(now) if now.get(k) != keys.get(k)}
        assert not changed, "Load on page %d changed keys: %s" % (page, changed)
        changed = files_changed(files, w.work)
        assert not changed, "Load on page %d changed files: %s" % (page, changed)


# The pages with a Load; the MRA page's Load meets its loop one last time and asks how to continue.
TABLE_PAGES = (1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22)
TABLE_CHOOSERS = {19: 1}
# The alerts and pop-ups a row's Load may raise after a clean walk: none. A Load of the page's own
# run that puts a value into its field's range, or tells of anything else, is a fault of that page.
TABLE_ALERTS = {}


def load_table(x, work, tmp):
    """Every page with a Load, one row each, in one main window built in process on the walk's
    working directory (kx_load_campaign table): the page shown, Load clicked, a how-to-continue
    window answered with Continue, the success banner, every file byte for byte as it was, and no
    alert or pop-up but those the row expects."""
    home = Path(tmp) / "table home"
    env = dict(os.environ, DISPLAY=x.display, KORVEX_ROOT=str(kxgui.ROOT), FLTK_HOME=str(kxgui.ROOT / "gui"),
               KX_LOAD_HOME=str(home))
    run = subprocess.run([str(kxgui.DRIVERS / "kx_load_campaign"), str(work), str(work), "table",
                          ",".join(map(str, TABLE_PAGES))],
                         cwd=str(tmp), env=env, capture_output=True, text=True, errors="replace", timeout=300)
    assert run.returncode == 0, "the load table ended with %d\n%s\n%s" % (run.returncode, run.stdout, run.stderr[-3000:])
    rows, alerts = {}, {}
    for line in run.stdout.splitlines():
        if line.startswith("ROW "):
            fields = line.split(" ")
            rows[int(fields[1])] = dict(f.split("=", 1) for f in fields[2:])
        elif line.startswith("ALERT "):
            _, page, text = line.split(" ", 2)
            alerts.setdefault(int(page), []).append(text)
    assert sorted(rows) == list(TABLE_PAGES), run.stdout
    for page, row in rows.items():
        what = "page %d: %s" % (page, row)
        assert row["shown"] == "1" and row["loaded"] == "1" and row["failed"] == "0", what
        assert row["changed"] == "", what
        assert int(row["choosers"]) == TABLE_CHOOSERS.get(page, 0), what
        assert int(row["alerts"]) == len(alerts.get(page, [])), "page %d: %s, alert lines %s" % (page, row, alerts.get(page))
    unexpected = {page: [a for a in texts if a not in TABLE_ALERTS.get(page, ())] for page, texts in alerts.items()}
    unexpected = {page: texts for page, texts in unexpected.items() if texts}
    assert not unexpected, "alerts raised by the Load:\n" + "\n".join(
        "page %d: %s" % (page, text) for page, texts in sorted(unexpected.items()) for text in texts)


def write_measures(w, path, wall):
    """The walk's measures for tools/bench-walk: the whole time (less the time the walk took to
    make its input files, which it gives apart), each run and page switch, and
    korvex_gui's share of a core while it shows a page and is left alone."""
    idle = {}
    for page in (25, 17):
        if w.page != page:
            w.to_page(page)
        idle[page] = walk.idle_cpu(w)
    with open(path, "w") as f:
        f.write("kind\tpage\twhat\tseconds\tprograms\n")
        f.write("wall\t\troute\t%.3f\t\n" % (wall - w.fixture_seconds))
        f.write("fixture\t\tinput made\t%.3f\t\n" % w.fixture_seconds)
        for page, what, seconds, programs in w.timings:
            f.write("step\t%d\t%s\t%.3f\t%s\n" % (page, what, seconds, "" if programs is None else "%.3f" % programs))
        for page, share in idle.items():
            f.write("idle\t%d\tcpu share\t%.4f\t\n" % (page, share))


def test_the_guided_route_from_import_to_resolution(tmp_path):
    segments = route()
    bench = os.environ.get("KX_WALK_BENCH")
    with kxgui.Xvfb(1920, 1200) as x:
        with walk.Walk(x, tmp_path, "guided") as w:
            began = time.monotonic()
            try:
                for segment in segments:
                    assert w.page == segment.FIRST, "segment %s starts on page %d, not %d" % (
                        segment.__name__, w.page, segment.FIRST)
                    segment.walk(w)
            except BaseException:
                walk.shot_on_failure(w)
                raise
            assert w.page == 25
            route_seconds = time.monotonic() - began - w.fixture_seconds
            print("the guided route: %.1f s" % route_seconds)
            # the project page stored the microscope values and the point group, and every image
            # made from the micrographs carries them: no page after it asks for them again
            asked = getattr(w, "header_windows", [])
            assert not asked, "header values asked for after the project page stored them: %s" % asked
            if bench:
                write_measures(w, bench, time.monotonic() - began)
                return
            load_after_restart(w, LOAD_PAGES)
            w.exit()
            load_table(x, w.work, tmp_path)
        # every pair a result key names is sound
        for key, value in w.keys().items():
            name = value.split(",")[0].strip()
            if name and (w.work / (name + ".hed")).exists():
                walk.check_pair(w.work / name)
        # the result pane of every page's results is not blank
        blank = walk.blank_results(w.shots, RESULT_PANE)
        assert not blank, "result panes shown blank: %s" % blank
        failed = walk.failed_runs(w.work, expected={"ostenmar": 1})
        assert not failed, "program runs that failed: %s" % failed
        assert not walk.core_files(w.work, tmp_path), "core files left"
