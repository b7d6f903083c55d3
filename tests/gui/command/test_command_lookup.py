"""The command page against the real opslist and opsearch of a test dictionary that names the real
fx2fx and volcmp: the list without "none", varsden and one-word entries, and A-B-C and A-B each
choosing and running their own command."""
import os

import pytest

import kxgui
import kxtest
from lookup_fixture import make_root


@pytest.fixture(scope="module")
def display():
    with kxgui.Xvfb() as x:
        yield x.env()


def link_programs(root):
    for sub, name in (("misc", "opslist"), ("misc", "opsearch"), ("fx2fx", "fx2fx"), ("threed", "volcmp")):
        (root / sub).mkdir(exist_ok=True)
        os.symlink(kxtest.program(sub, name), root / sub / (name + ".e"))
    for hlp in ("fx2fx/fx2fx.hlp", "fx2fx/em_uib_lib.hlp", "threed/volcmp.hlp"):
        if (kxtest.ROOT / hlp).exists():
            os.symlink(kxtest.ROOT / hlp, root / hlp)


def test_list_and_exact_names(tmp_path, display):
    root = make_root(tmp_path, [
        ("A-B", "INTERACTIVE", "fx2fx:fx2fx"),
        ("A-B-C", "INTERACTIVE", "threed:volcmp"),
        ("NODEF",),
        ("VARS", "INTERACTIVE", "misc:varsden"),
        ("EMPTY", "INTERACTIVE", ""),
    ])
    link_programs(root)
    work = tmp_path / "work"
    work.mkdir()
    r = kxtest.run([kxtest.driver("kx_cmdpage"), "A-B-C", "A-B"], work, env={"KORVEX_ROOT": str(root), **display}, timeout=120)
    assert r.status == 0, r.stderr
    lines = r.stdout.splitlines()
    assert [l for l in lines if l.startswith("ROW ")] == ["ROW A-B", "ROW A-B-C"]
    chosen = [l for l in lines if l.startswith("CHOSE ")]
    assert chosen == ["CHOSE A-B-C", "CHOSE A-B"]
    assert not [l for l in lines if l.startswith("ALERT")], r.stdout
    assert lines.count("RUN on") == 2, r.stdout
    # volcmp's prepared run begins with its mode of operation, fx2fx's with 2D or 3D.
    answers = [l[7:] for l in lines if l.startswith("ANSWER ")]
    assert answers[0] == "FSC/FOURIER-SHELL-CORRELATION" and "2D" in answers
    assert not [p for p in work.iterdir() if p.name.startswith(("acc_", ".myOutput", ".myCommand"))]


def test_missing_opslist_gives_an_empty_list(tmp_path, display):
    root = make_root(tmp_path, [("A-B", "INTERACTIVE", "fx2fx:fx2fx")])
    work = tmp_path / "work"
    work.mkdir()
    r = kxtest.run([kxtest.driver("kx_cmdpage"), "A-B"], work, env={"KORVEX_ROOT": str(root), **display})
    assert r.status == 0, r.stderr
    assert "ROW " not in r.stdout
    assert "CHOSE none" in r.stdout
    assert "does not exist" in r.stdout   # the runner's own alert
    assert list(work.iterdir()) == []
