"""The work-flow layer as a work-flow program uses it: kx_wfdrv writes an answer file and starts
the small dialogue program kx_wfchild on it ("ZUNO_INP" and the file, without a shell), serially
or through a fake MPI launcher under "mpi:", and reads ".auto" defaults files."""
import json
import os
import shutil
import stat

import pytest

import kxtest

DRV = kxtest.driver("kx_wfdrv")
CHILD = kxtest.driver("kx_wfchild")

# Records its argument vector (one JSON list a line), then ends with FAKE_STATUS or runs the
# program with its last two arguments, as a launcher with one process would.
FAKE_LAUNCHER = """#!/usr/bin/python3
import json, os, sys
here = os.path.dirname(os.path.abspath(sys.argv[0]))
with open(os.path.join(here, "calls"), "a") as f:
    f.write(json.dumps(sys.argv[1:]) + "\\n")
if os.environ.get("FAKE_STATUS"):
    sys.exit(int(os.environ["FAKE_STATUS"]))
os.execv(sys.argv[-3], sys.argv[-3:])
"""

ANSWERS = ["NIMAGES: 7", "PIXEL: 2.5", "TITLE:   two words", "USEMPI: YES", "INPUT: in put,2,5", "EXITCODE: 0"]
TRAILER = ["", "! written by the work-flow test", "NOT_AN_ANSWER: after the end"]
SINGLE = "            Am running in single processor mode"


def executable(path, text=None):
    if text is not None:
        path.write_text(text)
    path.chmod(path.stat().st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)


class Site:
    """A root with "kx:" and "zuno:", the child linked as "wfbin:kx_wfchild.e" (and ".e_mpi") in a
    directory with a blank in its name, and a fake launcher under "mpi:"."""

    def __init__(self, tmp_path):
        self.root = tmp_path / "root"
        (self.root / "zuno").mkdir(parents=True)
        (self.root / "lognames_unx.drv").write_text("kx:       $KORVEX_ROOT/\nzuno:     $KORVEX_ROOT/zuno/\n")
        shutil.copy(kxtest.SOURCE / "root" / "korvex.dim", self.root / "korvex.dim")
        self.bin = tmp_path / "bin dir"
        self.bin.mkdir()
        for ext in (".e", ".e_mpi"):
            (self.bin / ("kx_wfchild" + ext)).symlink_to(CHILD)
        self.mpi = tmp_path / "mpi bin"
        self.mpi.mkdir()
        executable(self.mpi / "mpirun", FAKE_LAUNCHER)
        self.work = tmp_path / "work"
        self.work.mkdir()
        (self.work / "lognames.drv").write_text("wfbin:    %s/\nmpi:      %s/\n" % (self.bin, self.mpi))
        self.log = tmp_path / "child.log"
        self.driver_file("OPENMPI")

    def driver_file(self, family, pbs="N"):
        (self.root / "korvex_unx.drv").write_text("MPI = %s\nPBS = %s\n" % (family, pbs))

    def run(self, *args, env=None):
        extra = {"KORVEX_ROOT": str(self.root), "KORVEX_PID": "wf", "KX_WFCHILD_LOG": str(self.log)}
        extra.update(env or {})
        unset = [k for k in ("KORVEX_BATCH", "PBS_NODEFILE") if k not in extra]
        return kxtest.run([DRV, *args], self.work, env=extra, unset=unset)

    def calls(self):
        f = self.mpi / "calls"
        return [json.loads(l) for l in f.read_text().splitlines()] if f.exists() else []

    def children(self):
        return self.log.read_text().splitlines() if self.log.exists() else []


@pytest.fixture
def site(tmp_path):
    return Site(tmp_path)


def marker(result):
    return [l for l in result.lines if l.startswith("WFCHILD:")]


# ---- serial runs ------------------------------------------------------------------------------------

def test_answer_file_written_and_program_started_without_shell(site):
    name = "my $(touch pwned) `touch pwned2` answers"
    r = site.run("run", "WFBIN:KX_WFCHILD", name)
    assert r.lines[-2] == "IERR=0", r.stdout
    program = str(site.bin / "kx_wfchild.e")
    # The capitals name the lower-case program; each part is one argument, blanks included.
    assert r.lines[:4] == ["ARGC=3", "ARG0=[%s]" % program, "ARG1=[ZUNO_INP]", "ARG2=[%s.zuno]" % name]
    assert marker(r) == ["WFCHILD: NIMAGES=7 PIXEL=2.5 USEMPI=[YES] TITLE=[two words]"]
    assert (site.work / (name + ".zuno")).read_text() == "\n".join(ANSWERS) + "\n"
    assert not (site.work / "pwned").exists() and not (site.work / "pwned2").exists()


@pytest.mark.parametrize("program,started", [
    ("wfbin:kx_wfchild.x", "bin dir/kx_wfchild.e"),   # another extension is replaced by ".e"
    ("  wfbin:kx_wfchild", "bin dir/kx_wfchild.e"),   # leading blanks
    ("kx_wfchild", "./kx_wfchild.e"),                 # no directory: the working directory's file
])
def test_program_names(site, program, started):
    (site.work / "kx_wfchild.e").symlink_to(CHILD)
    r = site.run("run", program, "answers")
    assert r.lines[-2] == "IERR=0", r.stdout
    assert r.lines[1].endswith(started + "]"), r.stdout
    assert len(marker(r)) == 1


def test_missing_program_starts_nothing(site):
    r = site.run("run", "wfbin:nothing", "answers")
    assert r.lines[-2] == "IERR=1"
    assert r.lines[-6:-2] == ["", " **ERROR: Cannot find KORVEX executable (ZUNO_RUN_PROGRAM)",
                              "          Program = wfbin:nothing",
                              "          Command = %s/nothing.e" % site.bin]
    assert site.children() == []


@pytest.mark.parametrize("code,ierr", [("3", "3"), ("99", "-1")])   # 99: the child ends by SIGKILL
def test_status_of_the_program(site, code, ierr):
    r = site.run("run", "wfbin:kx_wfchild", "answers", env={"KX_WF_EXIT": code})
    assert r.status == 0
    assert r.lines[-2] == "IERR=" + ierr, r.stdout
    assert r.lines[-6:-2] == ["", " **ERROR: Program did not terminate successfully (ZUNO_RUN_PROGRAM)",
                              "          Program = wfbin:kx_wfchild",
                              "          Command = %s/kx_wfchild.e" % site.bin]


# ---- parallel runs ----------------------------------------------------------------------------------

@pytest.mark.parametrize("family,pbs,env,options,hosts", [
    ("OPENMPI", "N", {}, ["-np", "4", "-x", "KORVEX_BATCH"], "4"),
    ("OPENMPI", "N", {"KX_WF_OMIT": "1"}, ["-np", "4"], "4"),
    # A negative count set before keeps its request for the host file.
    ("OPENMPI", "N", {"KX_WF_HOSTS": "-1"}, ["-np", "4", "-machinefile", "hosts.mpi", "-x", "KORVEX_BATCH"], "-4"),
    ("MPICH", "N", {}, ["-np", "4"], "4"),
    # The batch queue's node file reaches the launcher expanded, as one argument.
    ("OPENMPI", "Y", {"KX_WF_ACCUMULATE": "1", "PBS_NODEFILE": "NODES"},
     ["-np", "4", "-machinefile", "NODES", "-x", "KORVEX_BATCH"], "4"),
])
def test_parallel_run_through_the_launcher(site, family, pbs, env, options, hosts):
    site.driver_file(family, pbs)
    nodes = site.work / "node list"
    nodes.write_text("n1\nn2\n")
    env = {k: (str(nodes) if v == "NODES" else v) for k, v in env.items()}
    options = [str(nodes) if o == "NODES" else o for o in options]
    r = site.run("mpi", "wfbin:kx_wfchild", "answers", "4", env=env)
    assert r.lines[-2] == "IERR=0", r.stdout
    assert r.lines[-3] == "NUM_HOSTS=" + hosts
    program = str(site.bin / "kx_wfchild.e_mpi")
    assert site.calls() == [options + [program, "ZUNO_INP", "answers.zuno"]]
    assert site.children() == ["run " + program]
    assert marker(r) == ["WFCHILD: NIMAGES=7 PIXEL=2.5 USEMPI=[YES] TITLE=[two words]"]
    assert "WARNING" not in r.stdout
    assert (site.work / "answers.zuno").read_text() == "\n".join(ANSWERS) + "\n"


def _no_mpi_program(site):
    (site.bin / "kx_wfchild.e_mpi").unlink()


def _no_launcher(site):
    (site.mpi / "mpirun").unlink()


@pytest.mark.parametrize("family,pbs,change,warning", [
    ("NONE", "N", None, [" **WARNING: Unknown MPI implementation (ZUNO_RUN_PROGRAM_MPI)",
                         "            MPI found = NONE"]),
    ("MPX", "N", None, [" **WARNING: Unknown MPI implementation (ZUNO_RUN_PROGRAM_MPI)",
                        "            MPI found = MPX"]),
    ("OPENMPI", "N", _no_mpi_program, [" **WARNING: Cannot find KORVEX MPI executable (ZUNO_RUN_PROGRAM_MPI)",
                                       "            Program = wfbin:kx_wfchild",
                                       "            Command = BIN/kx_wfchild.e_mpi"]),
    ("OPENMPI", "N", _no_launcher, [" **WARNING: No MPI launcher found for the MPI implementation (ZUNO_RUN_PROGRAM_MPI)",
                                    "            MPI found = OPENMPI"]),
    # The node file of the batch queue is named by a variable that is not set.
    ("OPENMPI", "Y", None, [" **WARNING: Environment variable of an MPI setting is not set (ZUNO_RUN_PROGRAM_MPI)",
                            "            Variable = PBS_NODEFILE"]),
])
def test_serial_fallback(site, family, pbs, change, warning):
    site.driver_file(family, pbs)
    if change:
        change(site)
    warning = [w.replace("BIN", str(site.bin)) for w in warning]
    r = site.run("mpi", "wfbin:kx_wfchild", "answers", "4", env={"KX_WF_TRAILER": "1", "KX_WF_ACCUMULATE": "1"})
    assert r.lines[-2] == "IERR=0", r.stdout
    at = r.lines.index(warning[0])
    assert r.lines[at - 1] == ""
    assert r.lines[at:at + len(warning) + 1] == warning + [SINGLE]
    # The serial program ran and read "NO" for its parallel-run answers; the codes that were
    # missing went in before the end of the answers, and the lines after it are kept.
    assert site.calls() == []
    assert site.children() == ["run " + str(site.bin / "kx_wfchild.e")]
    assert marker(r) == ["WFCHILD: NIMAGES=7 PIXEL=2.5 USEMPI=[NO] TITLE=[two words]"]
    expected = ANSWERS[:3] + ["USEMPI: NO"] + ANSWERS[4:] + ["USEMPI_YES: NO", "USEMPI_NO: NO", "AR_MPI: NO"] + TRAILER
    assert (site.work / "answers.zuno").read_text() == "\n".join(expected) + "\n"


@pytest.mark.parametrize("use_mpi,nproc", [("0", "4"), ("1", "1")])
def test_serial_run_when_no_parallel_run_is_asked_for(site, use_mpi, nproc):
    r = site.run("mpi", "wfbin:kx_wfchild", "answers", nproc, env={"KX_WF_USE_MPI": use_mpi})
    assert r.lines[-2] == "IERR=0", r.stdout
    assert "WARNING" not in r.stdout
    assert site.calls() == []
    assert site.children() == ["run " + str(site.bin / "kx_wfchild.e")]
    assert (site.work / "answers.zuno").read_text() == "\n".join(ANSWERS) + "\n"


def test_failed_parallel_run_is_not_repeated(site):
    r = site.run("mpi", "wfbin:kx_wfchild", "answers", "3", env={"FAKE_STATUS": "5"})
    assert r.lines[-2] == "IERR=5", r.stdout
    assert r.lines[-6:-3] == ["", " **ERROR: Program did not terminate successfully (ZUNO_RUN_PROGRAM_MPI)",
                              "          Program = wfbin:kx_wfchild"]
    assert len(site.calls()) == 1
    assert site.children() == []


# ---- ".auto" defaults: plain messages and message boxes ----------------------------------------------

AUTO = "NITER:5\nFLAG:yes   ! lower case is no logical value\nOUTPUT_SUFFIX:_cls\nBAD:five\n"


@pytest.mark.parametrize("gui", [False, True])
def test_auto_messages(site, gui):
    auto = site.root / "zuno" / "wfprog.auto"
    auto.write_text(AUTO)
    env = {}
    if gui:
        (site.work / "acc_wf.gui").write_text("")

    def lines(*box):
        """A message box whose first line is the empty line, in the form of the mode."""
        if not gui:
            return [""] + list(box)
        return [" ERROR:", " " + str(len(box) + 1).rjust(20), "  "] + [" " + l for l in box]

    r = site.run("auto", "zuno:wfprog", "FLAG", "logical", env=env)
    assert r.lines[-3:] == ["VALUE=F", "IERR=1", ""]
    assert r.lines[:-3] == lines("**ERROR: Value is not logical (ZUNO_GET_AUTO_VALUE)", "         Value = yes",
                                 "         File  = %s" % auto) + \
        lines('**ERROR: Cannot get the "automatic" LOGICAL value (ZUNO_GET_AUTO_LOGICAL)')

    r = site.run("auto", "zuno:wfprog", "BAD", "integer", env=env)
    assert r.lines[-3:] == ["VALUE=-999", "IERR=1", ""]
    assert r.lines[:-3] == lines('**ERROR: Cannot read AUTO file with "automatic" values', "         (ZUNO_GET_AUTO_VALUE)",
                                 "         File = %s" % auto, "         Code = BAD:") + \
        lines('**ERROR: Cannot get the "automatic" INTEGER value (ZUNO_GET_AUTO_INTEGER)')

    r = site.run("auto", "zuno:wfprog", "NITER", "integer", env=env)
    assert r.lines == ["VALUE=5", "IERR=0", ""]

    # The file-name part: plain messages from the look-up, then its own box.
    r = site.run("auto", "zuno:wfprog", "MISSING_SUFFIX", "suffix", env=env)
    assert r.lines[-3:] == ["VALUE=[%s]" % ("#" * 80), "IERR=1", ""]
    assert r.lines[:-3] == ["", ' **ERROR: No "automatic" values found (ZUNO_GET_AUTO_VALUE)',
                            "          Code = MISSING_SUFFIX:", "          File = %s" % auto] + \
        lines('**ERROR: Cannot get the "automatic" file name suffix (ZUNO_GET_AUTO_FILE_SUFFIX)',
              "         Code = MISSING_SUFFIX:")
    assert auto.read_text() == AUTO
