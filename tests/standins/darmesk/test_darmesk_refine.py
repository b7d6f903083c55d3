"""The darmesk stand-in as the anchor-set refinement page runs it: the answers of both refine
modes against its transcript, the iteration files of each pair of rounds with their deletion
requests, the result pairs and keys it leaves, and its refusals ("**ERROR", exit 1)."""
import os
import select
import signal
import socket
import subprocess
import threading
import time

import numpy as np
import pytest

import korvex_pair
import kxtest
import standin_run as sr
from kxtest import alive

DARMESK = kxtest.program("zuno", "darmesk")
HEAD = ["GUI_MODE", "run", "proj"]
N = 12


def run(cwd, answers):
    return sr.typed([DARMESK], cwd, HEAD + list(answers), sr.env())


@pytest.fixture
def work(tmp_path):
    """Twelve 16 x 16 class averages and three 16^3 volumes, point group 1, pixel size 2.5."""
    rng = np.random.default_rng(5)
    cls = rng.normal(size=(N, 16, 16)).astype(np.float32)
    korvex_pair.write_pair(tmp_path / "cls", cls, headers={60: 1, 123: 2.5})
    vols = rng.normal(size=(3 * 16, 16, 16)).astype(np.float32)
    korvex_pair.write_pair(tmp_path / "vols", vols, headers={60: 1, 61: 16, 62: 3, 123: 2.5})
    (tmp_path / "proj").write_text("")
    return tmp_path


def refine(multiple, restrict=False, lowpass=False, exclude=("NO", "NO"), within=None, mpi=None,
           volumes="vols", group="1", first="4", size="32"):
    """The page's answers after the work-flow head, as its logic types them."""
    a = ["REFINE_MULTIPLE_3D" if multiple else "REFINE_SINGLE_3D"]
    a += ["YES", "0,0", "90,0", "-999"] if restrict else ["NO"]
    a += [volumes, "cls", group, "RANDOM", "15", "3", "-99999", "NO", "5", "NO", "NO", "ANCHORSET_OUTPUT"]
    a += ["0.75"] if multiple else []
    a += ["YES", "0.8", "0.75", "0.8"] + (["YES", "0.8"] if lowpass else ["NO"])
    a += ["AUTO_MASKING", "0.05", "0.25", "0.05", "12", "NO"] + list(exclude)
    a += ["0.5"] if "YES" in exclude else []
    a += ["10", first]
    if multiple:
        a += ["YES", str(within)] if within else ["NO"]
    a += ["YES", "0.15", size] + (["YES", str(mpi)] if mpi else ["NO"]) + ["*"]
    return a


def test_both_modes_ask_the_page_rows_and_leave_their_results(work):
    sr.MpiSite(work)
    answers = refine(True, restrict=True, lowpass=True, exclude=("YES", "NO"), within=5, mpi=3)
    r = run(work, answers)
    assert r.status == 0, r.out
    t = sr.transcript(work, "darmesk")[0]
    assert [a for _, a in t.answers] == HEAD + answers[:-1]
    # the print-out holds darmesk's own dialogue and rank 0's answer table, once: the other ranks
    # print nothing
    assert sr.ranks(work, "darmesk") == [0, 1, 2]
    assert r.out.count("welcomes you") == 2, r.out
    keys = sr.project_keys(work / "proj")
    vol = korvex_pair.read_pair(work / keys["0490_LAST_3D"])
    assert len(vol.locations) == 3 * 16 and vol.headers[0][61] == 16 and vol.headers[0][62] == 3
    # the refined volumes carry the point group and the class averages' pixel size, as the page's
    # header check wants them when it shows them again
    for key in ("0490_LAST_3D", "0491_LAST_3D_RAW", "0492_LAST_3D_FILTERED", "6000_LAST_3D"):
        heads = korvex_pair.read_pair(work / keys[key]).headers
        assert {(h[60], h[123]) for h in heads} == {(1, 2.5)}, key
    assert keys["0450_LAST_NUMBER_3D"] == "4"
    assert keys["0492_LAST_3D_FILTERED"].endswith("4")
    assert korvex_pair.read_pair(work / keys["0491_LAST_3D_RAW"]).headers[0][62] == 3
    repro = korvex_pair.read_pair(work / keys["0500_LAST_3D_REPRO"])
    assert sorted({h[51] for h in repro.headers}) == [1, 2, 3]
    assert len(korvex_pair.read_pair(work / keys["0510_LAST_3D_SURFACE"]).locations) == 3 * 10
    used = korvex_pair.read_pair(work / keys["0520_LAST_CLASSUMS_USED_IN_3D"])
    assert len(used.locations) == N // 2 and sorted({h[51] for h in used.headers}) == [1, 2, 3]
    assert keys["6000_LAST_3D"] and keys["6030_LAST_3D_REPRO"] and keys["6040_LAST_3D_SURFACE"]

    # Single 3D: one volume, no filtered pair, every class average used.
    (work / "proj").write_text("")
    single = refine(False)
    r = run(work, single)
    assert r.status == 0, r.out
    assert [a for _, a in sr.transcript(work, "darmesk")[-1].answers] == HEAD + single[:-1]
    keys = sr.project_keys(work / "proj")
    assert korvex_pair.read_pair(work / keys["0490_LAST_3D"]).headers[0][62] == 1
    assert "0492_LAST_3D_FILTERED" not in keys
    assert len(korvex_pair.read_pair(work / keys["0520_LAST_CLASSUMS_USED_IN_3D"]).locations) == N


def test_two_rounds_make_an_iteration_and_ask_to_delete_the_previous_one(work):
    (work / ".standin_darmesk.ctl").write_text("ROUNDS: 4\n")
    r = run(work, refine(True, first="7"))
    assert r.status == 0, r.out
    text = (work / "proj").read_text().splitlines()
    deletes = [l.split(": ", 1)[1] for l in text if l.startswith("9000_DELETE:")]
    assert deletes == ["run_refine_iter7_3d", "run_refine_iter7_repro", "run_refine_iter7_surf"]
    keys = sr.project_keys(work / "proj")
    assert keys["6000_LAST_3D"] == "run_refine_iter8_3d" and keys["0450_LAST_NUMBER_3D"] == "8"
    assert all((work / f"run_refine_iter{i}_surf.hed").exists() for i in (7, 8))
    assert not (work / "run_refine_iter9_3d.hed").exists()
    # every output named "<prefix>_…", as every other program of the work flow names them
    made = sorted(p.stem for p in work.glob("*.hed") if p.stem not in ("cls", "vols"))
    assert made and all(m.startswith("run_") for m in made), made
    assert keys["0490_LAST_3D"] == "run_refine_3d"


def write_volume_file(work, name, sections, per_volume, volumes, group=1, side=16):
    data = np.zeros((sections, side, side), dtype=np.float32)
    korvex_pair.write_pair(work / name, data, headers={60: group})
    korvex_pair.patch_slot(work / name, 1, 61, per_volume)
    korvex_pair.patch_slot(work / name, 1, 62, volumes)


@pytest.mark.parametrize("setup, answers, message", [
    (lambda w: write_volume_file(w, "flat", 5, 1, 1), refine(False, volumes="flat"), "no volume file"),
    (lambda w: write_volume_file(w, "short", 20, 16, 3), refine(True, volumes="short"), "no volume file"),
    (lambda w: write_volume_file(w, "sym", 16, 16, 1, group=2), refine(False, volumes="sym"), "point groups differ"),
    (lambda w: write_volume_file(w, "small", 8, 8, 1, side=8), refine(False, volumes="small"), "do not fit"),
    (lambda w: None, refine(True, group="2"), "point groups differ"),
    (lambda w: None, refine(True, size="1"), "sizes do not fit"),
    (lambda w: None, refine(True, volumes="missing"), ""),
])
def test_refusals_end_with_error_and_write_no_result(work, setup, answers, message):
    setup(work)
    before = (work / "vols.hed").read_bytes()
    r = run(work, answers)
    assert r.status == 1 and "**ERROR" in r.out and message in r.out, r.out
    assert "0490_LAST_3D" not in sr.project_keys(work / "proj")
    assert (work / "vols.hed").read_bytes() == before


def outputs(work):
    """The result keys and the densities and headers of every pair they name."""
    keys = sr.project_keys(work / "proj")
    pairs = {}
    for k, v in keys.items():
        if (work / (v + ".hed")).exists():
            p = korvex_pair.read_pair(work / v)
            pairs[k] = (np.stack([l.data for l in p.locations]), [[h[i] for i in (18, 19, 22, 23, 51, 60, 61, 62, 123)] for h in p.headers])
    return keys, pairs


def test_a_parallel_run_starts_every_rank_through_the_launcher_and_gives_the_serial_results(tmp_path):
    serial, parallel = tmp_path / "serial", tmp_path / "parallel"
    for d in (serial, parallel):
        d.mkdir()
        work.__wrapped__(d)
    site = sr.MpiSite(parallel)
    assert run(serial, refine(False)).status == 0
    r = run(parallel, refine(False, mpi=3))
    assert r.status == 0, r.out

    [call] = site.calls()
    assert call[:4] == ["-np", "3", "-x", "KORVEX_BATCH"], call
    answers = "rundarmesk_parallel.zuno"   # the prefix's folder: the working directory
    assert call[4:] == [str(kxtest.ROOT / "zuno" / "darmesk.e_mpi"), "ZUNO_INP", answers]
    assert not (parallel / "rundarmesk_parallel.zuno").exists()
    runs = sr.transcript(parallel, "darmesk")
    assert runs[0].event_values("PARALLEL") == ["3"] and len(runs) == 4
    assert sr.ranks(parallel, "darmesk") == [0, 1, 2]
    assert all(r.args == ["ZUNO_INP", answers] for r in runs[1:])

    want, got = outputs(serial), outputs(parallel)
    assert got[0] == want[0]
    assert got[1].keys() == want[1].keys() and got[1]
    for k, (data, headers) in want[1].items():
        assert np.array_equal(got[1][k][0], data), k
        assert got[1][k][1] == headers, k


def test_a_link_planted_under_the_parallel_answers_name_is_replaced_not_written_through(work, tmp_path):
    site = sr.MpiSite(work)
    (tmp_path / "own").mkdir()
    outside = tmp_path / "own" / "notes.txt"
    outside.write_text("keep\n")
    (work / "rundarmesk_parallel.zuno").symlink_to(outside)
    r = run(work, refine(False, mpi=3))
    assert r.status == 0, r.out
    assert len(site.calls()) == 1
    assert outside.read_text() == "keep\n"
    assert not (work / "rundarmesk_parallel.zuno").exists()


def test_a_node_count_below_one_and_a_host_file_are_refused(work):
    site = sr.MpiSite(work)
    for nodes in ("0", "-3", "2.5"):
        r = sr.typed([DARMESK], work, HEAD + [a if a != "NODES" else nodes for a in refine(False, mpi="NODES")], sr.env())
        assert r.status == 1 and "**ERROR: The number of nodes (F_NODES)" in r.out, r.out
    assert "0490_LAST_3D" not in sr.project_keys(work / "proj") and site.calls() == []
    # The launcher runs every rank here: a host file (remote hosts) is refused before anything starts.
    p = subprocess.run([str(site.dir / "mpirun"), "-np", "2", "-machinefile", "hosts", "true"],
                       capture_output=True, text=True)
    assert p.returncode == 2 and "host files are refused" in p.stderr and site.calls() == []


def test_the_launcher_opens_no_x_display(work):
    """The tests' Xvfb come and go beside a parallel run: a launcher that opened their displays
    (Open MPI's graphics-card probe tries :0 to :9) ended with "X connection to :N broken" when one
    ended, and waited for ever on one that did not answer. Every free display of :0 to :9 listens
    here (closing each connection at once); the launcher must open none."""
    site = sr.MpiSite(work)
    listening = []
    # With other tests beside this one, all ten may be theirs for a while: their servers end with
    # their programs, so the check waits for a free one.
    deadline = time.monotonic() + 120
    while True:
        for n in range(10):
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                s.bind("\0/tmp/.X11-unix/X%d" % n)
            except OSError:   # a display of this machine: its own server answers
                s.close()
                continue
            s.listen(16)
            listening.append(s)
        if listening:
            break
        if time.monotonic() > deadline:
            pytest.skip("every display from :0 to :9 stayed in use for two minutes: nothing to listen on")
        time.sleep(0.1)
    opened, stop = [], threading.Event()

    def serve():
        while not stop.is_set():
            ready, _, _ = select.select(listening, [], [], 0.05)
            for s in ready:
                c, _ = s.accept()
                opened.append(s.getsockname())
                c.close()

    t = threading.Thread(target=serve)
    t.start()
    try:
        p = subprocess.run([str(site.dir / "mpirun"), "-np", "1", "true"], capture_output=True, text=True,
                           timeout=120)
    finally:
        stop.set()
        t.join()
        for s in listening:
            s.close()
    assert p.returncode == 0, p.stderr
    assert opened == []


def test_ending_the_run_as_the_front_end_does_leaves_no_rank(work):
    sr.MpiSite(work)
    (work / ".standin_darmesk.ctl").write_text("ROUNDS: 100\nPAUSE: 1\n")
    started, done = [], {}
    t = threading.Thread(target=lambda: done.update(r=sr.typed(
        [DARMESK], work, HEAD + refine(False, mpi=2), sr.env(), timeout=120, on_start=started.append)))
    t.start()
    deadline = time.monotonic() + 60
    while sr.ranks(work, "darmesk") != [0, 1] and time.monotonic() < deadline:
        time.sleep(0.05)
    assert sr.ranks(work, "darmesk") == [0, 1]
    os.killpg(os.getpgid(started[0]), signal.SIGTERM)
    t.join(60)
    assert done["r"].status != 0
    pids = [r.pid for r in sr.transcript(work, "darmesk")]
    deadline = time.monotonic() + 20
    while any(alive(p) for p in pids) and time.monotonic() < deadline:
        time.sleep(0.05)
    assert not any(alive(p) for p in pids)




def parent_of(pid):
    with open(f"/proc/{pid}/stat") as f:
        return int(f.read().rsplit(")", 1)[1].split()[1])


def test_the_launcher_and_its_ranks_end_with_the_program_that_started_them(work):
    """darmesk alone ended by a signal (the front end gone: its terminal hung up) takes the launcher
    and every rank with it."""
    sr.MpiSite(work)
    (work / ".standin_darmesk.ctl").write_text("ROUNDS: 100\nPAUSE: 1\n")
    started, done = [], {}
    t = threading.Thread(target=lambda: done.update(r=sr.typed(
        [DARMESK], work, HEAD + refine(False, mpi=3), sr.env(), timeout=120, on_start=started.append)))
    t.start()
    deadline = time.monotonic() + 60
    while sr.ranks(work, "darmesk") != [0, 1, 2] and time.monotonic() < deadline:
        time.sleep(0.05)
    assert sr.ranks(work, "darmesk") == [0, 1, 2]
    ranks = [r.pid for r in sr.transcript(work, "darmesk")[1:]]
    launcher = next(parent_of(p) for p in ranks if alive(p))
    os.kill(started[0], signal.SIGKILL)
    t.join(60)
    deadline = time.monotonic() + 5
    while any(alive(p) for p in ranks + [launcher]) and time.monotonic() < deadline:
        time.sleep(0.05)
    assert not any(alive(p) for p in ranks + [launcher])
