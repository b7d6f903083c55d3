"""Logical names as a program sees them: the installed root's file, a local file, and the
fatal errors that end the run."""
import kxtest

DRIVER = kxtest.driver("kx_lognames")


def resolved(result):
    return [line[1:-1] for line in result.lines if line.startswith("[")]


def test_installed_root_file(tmp_path):
    r = kxtest.run([DRIVER, "kx:korvex.dim", "zuno:fx2fx.auto", "mpi:mpiexec", "plain.txt"], tmp_path)
    assert r.status == 0, r.stdout
    root = str(kxtest.ROOT)
    assert resolved(r) == [root + "/korvex.dim", root + "/zuno/fx2fx.auto", "/usr/bin/mpiexec", "plain.txt"]


def test_local_file_wins_and_falls_back(tmp_path):
    (tmp_path / "lognames.drv").write_text("! mine\nkx: /tmp/test/\n")
    r = kxtest.run([DRIVER, "kx:korvex.dim", "zuno:a.auto"], tmp_path)
    assert r.status == 0, r.stdout
    assert resolved(r) == ["/tmp/test/korvex.dim", str(kxtest.ROOT) + "/zuno/a.auto"]


def test_missing_root_is_fatal_even_without_prefix(tmp_path):
    for r in (kxtest.run([DRIVER, "plain.txt"], tmp_path, unset=("KORVEX_ROOT",)),
              kxtest.run([DRIVER, "plain.txt"], tmp_path, env={"KORVEX_ROOT": ""})):
        assert r.status == 1
        assert "\n **ERROR: Cannot get name of the KORVEX root directory\n" in r.stdout
        assert "GETROOTKX" in r.stdout
        assert resolved(r) == []


def test_blank_name_needs_no_root(tmp_path):
    r = kxtest.run([DRIVER, "   "], tmp_path, unset=("KORVEX_ROOT",))
    assert r.status == 0
    assert resolved(r) == [""]


def test_no_logical_name_file_at_all(tmp_path):
    empty_root = tmp_path / "root"
    empty_root.mkdir()
    work = tmp_path / "work"
    work.mkdir()
    r = kxtest.run([DRIVER, "kx:korvex.dim"], work, env={"KORVEX_ROOT": str(empty_root)})
    assert r.status == 1
    assert ("\n*ERROR: Neither a local nor an KORVEX lognames file\n       found (LOGNAMES)\n"
            "        KORVEX lognames file = " + str(empty_root) + "/lognames_unx.drv\n") in r.stdout
    assert "LOGNAMES" in r.stdout.split("found (LOGNAMES)")[1]


def test_output_too_small(tmp_path):
    # The input itself does not fit.
    r = kxtest.run([DRIVER, "-n", "5", "kx:korvex.dim"], tmp_path)
    assert r.status == 1
    assert ("\n**ERROR: Too small output array to hold input file name (LOGNAMES)\n"
            "         Input file  = kx:korvex.dim\n         Max. length = 5\n") in r.stdout
    # The input fits, the resolved name does not: refused rather than cut to another name.
    r = kxtest.run([DRIVER, "-n", "16", "kx:korvex.dim"], tmp_path)
    assert r.status == 1
    assert "\n**ERROR: Array to small to hold output file name (LOGNAMES)\n" in r.stdout
    assert resolved(r) == []
