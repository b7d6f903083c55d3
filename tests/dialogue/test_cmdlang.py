"""The command language on small procedures, the command line reader, the command menu and help
over small dictionaries, and the batch-queue and LAM lines of parallel job scripts."""
import os
import re
import shutil

import pytest

import kxtest

DRV = kxtest.driver("kx_langdrv")
CMDDRV = kxtest.driver("kx_cmddrv")
TAG = "langpy"


def make_root(tmp_path, settings=None, own=()):
    """A temporary installation root: the installed root's files linked in, except korvex.dim
    (rewritten with `settings`, a dict of key -> value) and the names in `own`."""
    root = tmp_path / "root"
    root.mkdir()
    for entry in kxtest.ROOT.iterdir():
        if entry.name in own or entry.name == "korvex.dim":
            continue
        (root / entry.name).symlink_to(entry)
    dim = (kxtest.ROOT / "korvex.dim").read_text()
    for key, value in (settings or {}).items():
        dim, n = re.subn(r"(?m)^%s\s.*$" % re.escape(key), "%s = %s" % (key, value), dim)
        if n == 0:
            dim += "%s = %s\n" % (key, value)
    (root / "korvex.dim").write_text(dim)
    return root


def workdir(tmp_path):
    work = tmp_path / "work"
    work.mkdir()
    return work


def run(work, args, answers=None, root=None, batch=False, env=None):
    e = {"KORVEX_PID": TAG}
    if root is not None:
        e["KORVEX_ROOT"] = str(root)
    if batch:
        e["KORVEX_BATCH"] = "1"
    e.update(env or {})
    return kxtest.run([DRV, *args], work, answers=answers, env=e, unset=() if batch else ("KORVEX_BATCH",))


def prompt(text):
    return text.ljust(50) + " : "


# ---- procedures: parameters, variables, loops, assignments ------------------------------------------

PROCEDURE = """\
copy 1$ to 12$ now
DO I$=1,3
(X$=I$/2)
DO J$=I$,2
pair I$ J$ X$
ENDDO
ENDDO
(K$=2.5)
(L$=-2.5)
(M$=K$*L$)
(U$=1.5E-6)
(V$=-3)
(W$=2-3)
result K$ L$ M$ U$ V$ W$ 2$x
DO N$=M$,K$,4)
n N$
ENDDO
"""


def test_procedure_uses_parameters_loops_and_variables(tmp_path):
    work = workdir(tmp_path)
    (work / "proc.kpr").write_text(PROCEDURE)
    params = ["in.hed", ""] + ["p%d" % k for k in range(3, 12)] + ["out.hed"]
    r = run(work, ["run", "proc.kpr", *params])
    assert r.status == 0, r.stdout
    assert r.stdout.splitlines() == [
        "LINE: copy in.hed to out.hed now",
        "LINE: pair 1 1 0.5",
        "LINE: pair 1 2 0.5",
        "LINE: pair 2 2 1.0",
        "LINE: result 3 -3 -9 0.0 -3.0 -1.0 x",
        "LINE: n -9",
        "LINE: n -5",
        "LINE: n -1",
        "LINE: n 3",
        "DONE",
    ]


def test_refused_lines_are_reported_and_left_as_they_were(tmp_path):
    work = workdir(tmp_path)
    (work / "proc.kpr").write_text("a 0$ b\n1$2$3$4$5$\nDO I$=1;3\nnever\nENDDO\nend I$\n")
    r = run(work, ["run", "proc.kpr", "a", "b", "c", "d", "e"])
    assert r.status == 0, r.stdout
    assert r.stdout == (" **ERROR: \"0$\" found in command\n **ERROR in SUBSTIT\n"
                        "LINE: a 0$ b\n"
                        " **ERROR: Too many dollars in one line\n\n **ERROR in SUBSTIT\n"
                        "LINE: 1$2$3$4$5$\n"
                        "\n Syntax ERROR in DO-LOOP Line:\n DO I$=1;3\n"
                        "LINE: end 0\nDONE\n")


DIVISION = ("\n **ERROR: Division by zero in expression:\n (X$=4/Y$)\n"
            "\n **ERROR: An error occurred in program/subroutine KORVEX/INTPRT\n")


def test_division_by_zero_ends_the_run(tmp_path):
    work = workdir(tmp_path)
    (work / "proc.kpr").write_text("(X$=4/Y$)\nafter X$\n")
    r = run(work, ["run", "proc.kpr"])
    assert r.status == 1
    assert r.stdout == DIVISION


def test_inside_the_command_shell_a_refused_assignment_is_not_made(tmp_path):
    # errline returns to a program named "korvex": the run goes on without the assignment.
    work = workdir(tmp_path)
    shell = work / "korvex"
    shutil.copy(DRV, shell)
    (work / "proc.kpr").write_text("(X$=2.5)\n(X$=4/Y$)\n(I$=(1)\nafter X$ I$\n")
    r = kxtest.run([shell, "run", "proc.kpr"], work, env={"KORVEX_PID": TAG}, unset=("KORVEX_BATCH",))
    assert r.status == 0, r.stdout
    assert r.stdout == (DIVISION + "\n **ERROR: Unmatched parenthesis in command:\n (I$=(1)\n"
                        "\n **ERROR: An error occurred in program/subroutine KORVEX/INTPRT\n"
                        "LINE: after 2.5 0\nDONE\n")


# ---- command line input ---------------------------------------------------------------------------

HELP = "C-CMDHELP\nC  Give a command of the dictionary.\nC-END\n"


def inch(work, prompt_text, answers, batch=False, pty=False):
    (work / "shell.hlp").write_text(HELP)
    args = [DRV, "inch", prompt_text, "shell.f", "CMDHELP"]
    env = {"KORVEX_PID": TAG}
    if batch:
        env["KORVEX_BATCH"] = "1"
    unset = () if batch else ("KORVEX_BATCH",)
    if pty:
        # The help text comes in pieces: wait for the prompt after it, also on a loaded machine.
        r = kxtest.run_pty(args, work, answers=answers, env=env, unset=unset, delay=0.5)
        r.stdout = r.stdout.replace("\r", "")
        return r
    return kxtest.run(args, work, answers=answers, env=env, unset=unset)


def got(r):
    return re.findall(r"INCH: \[(.*)\]", r.stdout)


def test_command_lines_defaults_and_help_requests(tmp_path):
    work = workdir(tmp_path)
    typed = ["", "H", "he", "HELP", "?", "HELPS", "$help", "  fx2fx a b"]
    r = inch(work, "Command [FX2FX]", typed)
    assert r.status == 0, r.stdout
    # the help requests are answered with the help text and not returned; end of input gives "*"
    assert got(r) == ["FX2FX", "HELPS", "$help", "  fx2fx a b", "*"]
    assert r.stdout.count("Give a command of the dictionary.") == 4
    assert r.stdout.startswith(prompt("Command [FX2FX]") + "INCH: [FX2FX]\n")

    # without a default an empty line is a blank answer
    r = inch(work, "Command", ["", "x"])
    assert got(r) == ["", "x", "*"]


def test_prompts_and_the_batch_echo(tmp_path):
    work = workdir(tmp_path)
    r = inch(work, "KORVEX-COMMAND", ["msa run"], batch=True)
    # the shell's own prompt at its length; a batch run echoes the line after one blank
    assert r.stdout == "KORVEX-COMMAND :  msa run\nINCH: [msa run]\nKORVEX-COMMAND : INCH: [*]\n"
    long = "L" * 20 + "-" + "R" * 50
    r = inch(work, long, ["y"])
    assert r.stdout.startswith("L" * 20 + "-\n" + "R" * 50 + " : INCH: [y]\n")


def test_command_line_on_a_terminal(tmp_path):
    work = workdir(tmp_path)
    r = inch(work, "Command [FX2FX]", ["", "volcmp x", "?", "\x04"], pty=True)
    assert r.status == 0, r.stdout
    assert got(r) == ["FX2FX", "volcmp x", "*"]
    assert "Give a command of the dictionary." in r.stdout


# ---- command menu and command help ----------------------------------------------------------------

SYSTEM_ICM = """\
&MSA
&MSA-RUN
&IMAGE-SEARCH
&EXTRA
C  test commands of the installation
ENTRY MSA INTERACTIVE
PROG kx:msa
ENTRY MSA-RUN INTERACTIVE
PROG kx:msarun
ENTRY IMAGE-SEARCH INTERACTIVE
PROG kx:search
C-MSA-RUN-HELP
C  Runs the multivariate statistical analysis.
C-END
C-MSA-HELP
C  Prepares the analysis.
C-END
"""
LOCAL_ICM = """\
&SEARCH-ALL
&LOCAL-TOOL
C  local commands
ENTRY SEARCH-ALL INTERACTIVE
PROG ./searchall
C-SEARCH-ALL-HELP
C  Searches every image.
C-END
"""
GEN_UTIL = "C-EXTRA-HELP\nC  A command without its own definition.\nC-END\n"


def dictionaries(tmp_path):
    """A temporary root whose commands.dat regenerate built, and a local dictionary in the working
    directory."""
    root = make_root(tmp_path, own=("commands.dat", "driver_unx.drv", "util"))
    (root / "util").mkdir()
    (root / "util" / "gen_util.icm").write_text(GEN_UTIL)
    (root / "sys.icm").write_text(SYSTEM_ICM)
    (root / "driver_unx.drv").write_text("kx:sys.icm\n")
    r = kxtest.run([CMDDRV, "regenerate"], root, env={"KORVEX_ROOT": str(root)})
    assert r.status == 0, r.stdout
    work = workdir(tmp_path)
    (work / "loc.icm").write_text(LOCAL_ICM)
    (work / "driver.drv").write_text("loc.icm\n")
    r = kxtest.run([CMDDRV, "regenerate", "LOCAL"], work, env={"KORVEX_ROOT": str(root)})
    assert r.status == 0, r.stdout
    return root, work


def test_menu_lists_local_then_installed_commands(tmp_path):
    root, work = dictionaries(tmp_path)
    r = run(work, ["menu", "*", "commands.dat", "/my/dir"], root=root)
    assert r.status == 0, r.stdout
    assert r.stdout == ("\n Local Commands in Directory /my/dir :\n\n &LOCAL-TOOL\n &SEARCH-ALL\n"
                        "\n KORVEX system commands :\n\n &EXTRA\n &IMAGE-SEARCH\n &MSA\n &MSA-RUN\n"
                        "PATTERN: [*]\n")
    r = run(work, ["menu", "m-r", "commands.dat", "/my/dir"], root=root)
    assert r.stdout == ("\n Local Commands in Directory /my/dir :\n\n**Sorry: No matching command\n"
                        "\n KORVEX system commands :\n\n &MSA-RUN\nPATTERN: [M-R]\n")
    r = run(work, ["menu", "*SEARCH"], root=root)
    assert r.stdout == "\n &IMAGE-SEARCH\nPATTERN: [*SEARCH]\n"


def heading(name, source):
    return "\n\n     " + name.ljust(32) + "      ICM-file: " + source + "\n     " + "-" * len(name) + "\n"


def test_help_prints_the_help_block_of_each_matching_command(tmp_path):
    root, work = dictionaries(tmp_path)
    r = run(work, ["help", "MSA", "commands.dat", "/my/dir"], root=root)
    assert r.status == 0, r.stdout
    out = r.stdout
    assert out.startswith("\n Local Commands in Directory /my/dir :\nNO MATCHING COMMAND\n"
                          " KORVEX system commands :\n" + heading("MSA", "kx:sys.icm"))
    at_run = out.index(heading("MSA-RUN", "kx:sys.icm"))
    assert out.index("Prepares the analysis.") < at_run < out.index("Runs the multivariate")

    # a local command's block comes from the local command file; a command without definition
    # is described by the general command file
    r = run(work, ["help", "*", "commands.dat", "/my/dir"], root=root)
    assert heading("SEARCH-ALL", "loc.icm") + " \n   Searches every image." in r.stdout
    assert heading("LOCAL-TOOL", "util:gen_util.icm") in r.stdout
    assert heading("EXTRA", "util:gen_util.icm") + " \n   A command without its own definition." in r.stdout
    # a block that is missing is reported, and the help goes on
    assert heading("IMAGE-SEARCH", "kx:sys.icm") in r.stdout
    assert r.stdout.index("IMAGE-SEARCH-HELP") < r.stdout.index(heading("MSA", "kx:sys.icm"))


def raw_dictionary(path, names):
    records = ["NUMBER OF ENTRIES : %5d," % len(names)] + ["&" + n for n in names]
    path.write_bytes("".join(r.ljust(72) for r in records).encode())


PAUSE = "  To continue give RETURN, to stop give * : "


@pytest.mark.parametrize("answers, pages", [(["", ""], [500, 499, 201]), (["*"], [500, 0]),
                                            (["", " x"], [500, 499, 201]), ([], [500, 0])])
def test_menu_pauses_after_every_500_lines(tmp_path, answers, pages):
    root = make_root(tmp_path, own=("commands.dat",))
    raw_dictionary(root / "commands.dat", ["S%04d" % k for k in range(1, 601)])
    work = workdir(tmp_path)
    raw_dictionary(work / "local.dat", ["L%04d" % k for k in range(1, 601)])
    r = run(work, ["menu", "*", "local.dat", "."], answers=answers, root=root)
    assert r.status == 0, r.stdout
    assert [p.count(" &") for p in r.stdout.split(PAUSE)] == pages


# ---- batch-queue lines ----------------------------------------------------------------------------

SCRIPT = ("#!/bin/sh\n"
          "echo \"! KORVEX program: msa\"\n"
          "/usr/bin/mpirun -np 32 -machinefile $PBS_NODEFILE /k/msa.e_mpi <<'EOF'\n"
          "10\n"
          "EOF\n")


def pbs(tmp_path, answers, script=SCRIPT, settings=None, batch=False, files=None, args=()):
    root = make_root(tmp_path, settings=settings)
    work = workdir(tmp_path)
    (work / "job.b").write_text(script)
    for name, text in (files or {}).items():
        (work / name).write_text(text)
    r = run(work, list(args) or ["pbs", "job.b"], answers=answers, root=root, batch=batch)
    assert r.status == 0, r.stdout
    m = re.search(r"PBS: found=(\S+) answer=\[(.*)\] status=(\S*)", r.stdout)
    assert m, r.stdout
    return r, (work / "job.b").read_text(), m.group(1), m.group(2)


def with_header(*lines):
    first, rest = SCRIPT.split("\n", 1)
    return first + "\n" + "".join(l + "\n" for l in lines) + rest


def test_header_lines_from_the_settings_and_empty_answers(tmp_path):
    r, text, found, answer = pbs(tmp_path, [""] * 6, settings={"ALL::PBS:NODES": "4", "ALL::PBS:PPN": "8"})
    assert text == with_header("#PBS -l nodes=4:ppn=8",
                               "#PBS -l walltime=1:0:0",
                               "#PBS -l cput=1:0:0",
                               "#PBS -j oe",
                               "cd \"$PBS_O_WORKDIR\"",
                               "echo \"Job started from node: `hostname`\"")
    assert (found, answer) == ("7", "default")
    for q in ("Number of nodes wanted [4]", "Number of processors per node wanted [8]",
              "Walltime (hours,minutes,seconds) [1,0,0]", "Max. CPU time (hours,minutes,seconds) [1,0,0]",
              "PBS logfile name [default]"):
        assert prompt(q) in r.stdout
    assert "\n" + prompt("Add PBS header lines to the batch script [YES]") in r.stdout


@pytest.mark.parametrize("settings, typed, lines", [
    # negative counts become their magnitude, 0 becomes 1; minutes and seconds stay within 0..59
    ({"ALL::PBS:NODES": "-3", "ALL::PBS:PPN": "0"}, ["yes", "", "", "2,75,-5", "0,60,59", "run.out"],
     ["#PBS -l nodes=3:ppn=1", "#PBS -l walltime=2:59:0", "#PBS -l cput=0:59:59", "#PBS -j oe",
      "#PBS -o run.log"]),
    ({}, ["", "-2", "0", "-4,0,0", "", "logs/job.1.txt"],
     ["#PBS -l nodes=2:ppn=1", "#PBS -l walltime=4:0:0", "#PBS -l cput=1:0:0", "#PBS -j oe",
      "#PBS -o logs/job.log"]),
    # a node setting that is no integer keeps the processor setting from being read
    ({"ALL::PBS:NODES": "many", "ALL::PBS:PPN": "8"}, ["", "", "", "", "", "default"],
     ["#PBS -l nodes=1:ppn=1", "#PBS -l walltime=1:0:0", "#PBS -l cput=1:0:0", "#PBS -j oe"]),
    # a typed name is one shell word of the line
    ({}, ["", "", "", "", "", "my run; rm x.out"],
     ["#PBS -l nodes=1:ppn=1", "#PBS -l walltime=1:0:0", "#PBS -l cput=1:0:0", "#PBS -j oe",
      "#PBS -o 'my run; rm x.log'"]),
    ({}, ["", "", "", "", "", "$HOME/`id`.out"],
     ["#PBS -l nodes=1:ppn=1", "#PBS -l walltime=1:0:0", "#PBS -l cput=1:0:0", "#PBS -j oe",
      "#PBS -o '$HOME/`id`.log'"]),
])
def test_header_lines_from_the_answers(tmp_path, settings, typed, lines):
    _, text, _, answer = pbs(tmp_path, typed, settings=settings)
    assert text == with_header(*lines, "cd \"$PBS_O_WORKDIR\"", "echo \"Job started from node: `hostname`\"")
    assert answer == typed[-1]


def test_a_blank_log_name_in_batch_mode_writes_no_log_line(tmp_path):
    _, text, _, answer = pbs(tmp_path, [""] * 6, batch=True)
    assert answer == ""
    assert "#PBS -o" not in text and "#PBS -j oe\ncd " in text


def test_header_answers_from_an_answer_file(tmp_path):
    given = "PBSY: YES\nNODES: 2\nPPN: 16\nPBSW: 12,30,0\nPBSC: 100,0,0\nPBSL: msa.out\n"
    _, text, _, answer = pbs(tmp_path, [], files={"answers.txt": given}, args=["ZUNO_INP", "answers.txt"])
    assert text == with_header("#PBS -l nodes=2:ppn=16", "#PBS -l walltime=12:30:0", "#PBS -l cput=100:0:0",
                               "#PBS -j oe", "#PBS -o msa.log", "cd \"$PBS_O_WORKDIR\"",
                               "echo \"Job started from node: `hostname`\"")
    assert answer == "msa.out"


@pytest.mark.parametrize("launch, hosts, expected", [
    ("mpirun -np 32 -machinefile $PBS_NODEFILE prog", True, "mpirun -np 32 -machinefile hosts.mpi prog"),
    ("mpirun -np 32 -machinefile $PBS_NODEFILE prog", False, "mpirun -np 32  prog"),
    ("mpdrun -np 2 -hf \"$PBS_NODEFILE\" prog", True, "mpdrun -np 2 -hf hosts.mpi prog"),
    ("mpdrun -np 2 -hf \"${PBS_NODEFILE}\" prog", False, "mpdrun -np 2  prog"),
    ("lamboot -v -s -b $PBS_NODEFILE", False, "lamboot -v -s "),
])
def test_declining_the_header_takes_the_node_file_out(tmp_path, launch, hosts, expected):
    script = "#!/bin/sh\n%s\nmpirun x\n" % launch
    files = {"hosts.mpi": "node1\n"} if hosts else {}
    _, text, found, _ = pbs(tmp_path, ["no"], script=script, files=files)
    assert text == "#!/bin/sh\n%s\nmpirun x\n" % expected.rstrip()
    assert found == "7"


def test_a_script_without_node_file_is_left_untouched(tmp_path):
    script = "#!/bin/sh\nmpirun -np 4 -machinefile hosts.mpi prog   \n"
    r, text, found, _ = pbs(tmp_path, ["no"], script=script)
    assert text == script and found == "0"
    assert "PBS header" not in r.stdout


# ---- LAM lines ------------------------------------------------------------------------------------

def lam(base, what, pbs_flag=False, hosts=False, programs=("lamboot", "lamhalt")):
    base.mkdir(parents=True, exist_ok=True)
    work = workdir(base)
    mpi = base / "mpi"
    mpi.mkdir()
    for p in programs:
        (mpi / p).write_text("")
    (work / "lognames.drv").write_text("mpi:      %s/\n" % mpi)
    if hosts:
        (work / "hosts.mpi").write_text("node1\n")
    (work / "job.b").write_text("#!/bin/sh\n")
    r = run(work, ["lam", what, "job.b"] + (["pbs"] if pbs_flag else []))
    assert r.status == 0, r.stdout
    return (work / "job.b").read_text()[len("#!/bin/sh\n"):], str(mpi)


@pytest.mark.parametrize("what, pbs_flag, hosts, tail", [
    ("boot", True, True, " -v -s -b \"$PBS_NODEFILE\""),
    ("boot", False, True, " -v -s -b hosts.mpi"),
    ("boot", False, False, " -v -s -b"),
    ("halt", True, True, " -v"),
])
def test_lam_lines(tmp_path, what, pbs_flag, hosts, tail):
    written, mpi = lam(tmp_path, what, pbs_flag, hosts)
    program = "lamboot" if what == "boot" else "lamhalt"
    assert written == "%s/%s%s\n" % (mpi, program, tail)


def test_lam_lines_only_for_existing_programs(tmp_path):
    assert lam(tmp_path / "a", "boot", programs=("lamhalt",))[0] == ""
    assert lam(tmp_path / "b", "stop")[0] == ""
