"""The output buffering a program takes from the settings file: unbuffered for 0, a blank
value or a missing key (with its error box), buffered otherwise."""
import pytest

import kxtest

DRIVER = kxtest.driver("kx_setdrv")

MISSING_BOX = (" \n"
               " **ERROR: Cannot find dimensions entry (GETDIM)\n"
               "          Entry = ALL::ALL:OUTPUT_BUFFERING\n")


def run_with(tmp_path, settings):
    root = tmp_path / "root"
    work = tmp_path / "work"
    root.mkdir()
    work.mkdir()
    (root / "lognames_unx.drv").write_text("kx:       $KORVEX_ROOT/\n")
    (root / "korvex.dim").write_text(settings)
    return kxtest.run([DRIVER], work, env={"KORVEX_ROOT": str(root), "KORVEX_PID": "setpy"})


@pytest.mark.parametrize("settings, shown", [
    ("ALL::ALL:OUTPUT_BUFFERING = 0\n", "probe"),
    ("# terminal\n  all::all:output_buffering=0   # unbuffered\n", "probe"),
    ("ALL::ALL:OUTPUT_BUFFERING =\n", "probe"),
    ("ALL::ALL:OUTPUT_BUFFERING = 1\n", ""),
    ("ALL::ALL:OUTPUT_BUFFERING = 1 # buffered\nALL::ALL:OUTPUT_BUFFERING = 0\n", ""),
    # Not a number: the buffering stays as it is.
    ("ALL::ALL:OUTPUT_BUFFERING = yes\n", ""),
    # A longer key is another key: this one is missing.
    ("ALL::ALL:OUTPUT_BUFFERING_X = 1\n", MISSING_BOX + "probe"),
    ("ALL::ALL:TEST = 0\n", MISSING_BOX + "probe"),
])
def test_buffering_follows_the_setting(tmp_path, settings, shown):
    r = run_with(tmp_path, settings)
    assert r.status == 0, r.stderr
    assert r.stdout == shown


def test_installed_root_starts_unbuffered_without_a_box(tmp_path):
    r = kxtest.run([DRIVER], tmp_path, env={"KORVEX_PID": "setpy"})
    assert r.status == 0, r.stderr
    assert r.stdout == "probe"
