"""The project file's writers at work at the same time: the front end (its library, through a
driver), a program's dialogue layer (kx_projdrv) and a job script's status update (the function the
front end writes into every job script's head). None may lose a line.
Also the front end's restart, which must find itself again after the directory changed.
"""
import os
import re
import shutil
import subprocess

import kxtest

PROJECT = ".korvex_project_XXXXwriter"
N = 200

# The status updates of a job script, 200 times, through the function that the front end writes
# into every job script's head (taken from a generated head, not copied here).
JOB_LOOP = r'''
i=0
while [ "$i" -lt "$N" ]; do
  k=$(printf 'PAGE_07_%03d_job' "$i")
  kx_job_status "$k" "job $i" || exit 1
  i=$((i + 1))
done
'''


def job_status_function(directory):
    """The kx_job_status function of a job script head made by the front end's library."""
    head = subprocess.run([str(kxtest.driver("kx_guiprojdrv")), "jobhead", str(directory) + "/", PROJECT,
                           str(directory / "acc_100001.out"), "7"], env=kxtest.base_env(), capture_output=True,
                          text=True, timeout=60)
    assert head.returncode == 0, head.stderr
    found = re.search(r"^kx_job_status\(\)\n\{\n.*?^\}\n", head.stdout, re.S | re.M)
    assert found, head.stdout
    return found.group(0)


PROG_LOOP = r'''
i=0
while [ "$i" -lt "$N" ]; do
  k=$(printf '1%03d_PROGRAM' "$i")
  "$PROJDRV" write "$PF" "$k" "program $i" > /dev/null || exit 1
  i=$((i + 1))
done
'''


def test_three_writers_at_once_lose_no_line(tmp_path):
    if shutil.which("flock") is None:
        raise AssertionError("flock(1) is missing (util-linux)")
    pf = tmp_path / PROJECT
    pf.write_text("0000_SINGLE_PARTICLES_ANALYIS:\nPAGE_00_001_projectName: race\n")
    env = kxtest.base_env({"N": str(N), "PF": PROJECT, "PROJDRV": str(kxtest.driver("kx_projdrv"))})
    procs = [
        subprocess.Popen([str(kxtest.driver("kx_guiprojdrv")), "write", PROJECT, "PAGE_03_gui", str(N)],
                         cwd=tmp_path, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT),
        subprocess.Popen(["sh", "-c", PROG_LOOP], cwd=tmp_path, env=env, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT),
        subprocess.Popen(["sh", "-c", job_status_function(tmp_path) + JOB_LOOP], cwd=tmp_path, env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT),
    ]
    for p in procs:
        out, _ = p.communicate(timeout=300)
        assert p.returncode == 0, out.decode(errors="replace")

    lines = pf.read_text().split("\n")
    assert lines[-1] == ""
    lines = lines[:-1]
    expected = {"0000_SINGLE_PARTICLES_ANALYIS:", "PAGE_00_001_projectName: race"}
    expected |= {"PAGE_03_gui_%03d: front end %d" % (i, i) for i in range(N)}
    expected |= {"1%03d_PROGRAM: program %d" % (i, i) for i in range(N)}
    expected |= {"PAGE_07_%03d_job: job %d" % (i, i) for i in range(N)}
    assert len(lines) == len(set(lines)), "a line was doubled"
    assert set(lines) == expected, (sorted(expected - set(lines))[:5], sorted(set(lines) - expected)[:5])
    assert sorted(os.listdir(tmp_path)) == [PROJECT], "a temporary file was left behind"


def test_restart_finds_itself_after_the_directory_changed(tmp_path):
    drivers = kxtest.driver("kx_guiprojdrv").parent
    work = tmp_path / "elsewhere"
    work.mkdir()
    # Started by a relative path and by a name found through PATH; both no longer resolve from
    # the new working directory.
    for argv0, extra in (("./kx_guiprojdrv", {}), ("kx_guiprojdrv", {"PATH": str(drivers) + ":/usr/bin:/bin"})):
        r = subprocess.run([argv0, "restart", str(work)], executable=str(drivers / "kx_guiprojdrv"),
                           cwd=drivers, env=kxtest.base_env(extra), capture_output=True, text=True, timeout=60)
        assert r.returncode == 0, r.stdout + r.stderr
        # Restarted with its own name as argv[0] and without options.
        assert r.stdout == "RESTARTED argv0=%s cwd=%s\n" % (argv0, work), r.stdout


HAND_EDITED = [
    "0000_SINGLE_PARTICLES_ANALYIS:",
    "! edited by hand",
    "0010_A: plain",
    "0011_B:   padded   ",
    "0012_C: value ! with a comment",
    "!0013_D: behind a bang: x!y",
    "0014_E: dos line\r",
    "0015_F:",
    "0016_G: a:b",
    "0017_H\t: tab in the key",
    "0018_LONG: " + "q" * 600,
    "PAGE_02_001_x: 1",
    "0010_A: a second line of the key",
]


def both_read(tmp_path, key):
    fe = subprocess.run([str(kxtest.driver("kx_guiprojdrv")), "read", PROJECT, key], cwd=tmp_path,
                        env=kxtest.base_env(), capture_output=True, text=True, timeout=60)
    prog = kxtest.run([kxtest.driver("kx_projdrv"), "read", PROJECT, key, "1000"], cwd=tmp_path)
    fe_value = re.search(r"^VALUE=\[(.*)\]$", fe.stdout, re.M).group(1)
    prog_value = re.search(r"^VALUE=\[(.*)\]$", prog.stdout, re.M).group(1).lstrip()
    return fe_value, prog_value


def test_front_end_and_programs_read_and_keep_hand_edits_alike(tmp_path):
    pf = tmp_path / PROJECT
    pf.write_bytes("".join(line + "\n" for line in HAND_EDITED).encode())
    for key in ["0010_A", "0011_B", "0012_C", "!0013_D", "0014_E", "0015_F", "0016_G", "0018_LONG",
                "PAGE_02_001_x", "0017_H", "0013_D"]:
        fe_value, prog_value = both_read(tmp_path, key)
        assert fe_value == prog_value, key
    assert both_read(tmp_path, "0010_A")[0] == "plain"
    assert both_read(tmp_path, "0018_LONG")[0] == "q" * 600

    # The front end's write keeps every other line byte for byte and the programs read it back;
    # the program's write keeps the front end's lines.
    r = subprocess.run([str(kxtest.driver("kx_guiprojdrv")), "set", PROJECT, "PAGE_02_002_y", "2"], cwd=tmp_path,
                       env=kxtest.base_env(), timeout=60)
    assert r.returncode == 0
    after = pf.read_bytes().decode().split("\n")[:-1]
    assert after == HAND_EDITED[:-2] + ["0010_A: a second line of the key", "PAGE_02_001_x: 1", "PAGE_02_002_y: 2"]
    assert both_read(tmp_path, "PAGE_02_002_y") == ("2", "2")
    assert kxtest.run([kxtest.driver("kx_projdrv"), "write", PROJECT, "0012_C", "new"], cwd=tmp_path).status == 0
    final = pf.read_bytes().decode().split("\n")[:-1]
    assert final == [("0012_C: new" if line.startswith("0012_C:") else line) for line in after]
