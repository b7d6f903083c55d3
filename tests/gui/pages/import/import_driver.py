"""The import page's run through the real runner without a display (the driver kx_importdrv),
and the checks every import shares: the pair, the file of input names and the project file."""
import os
import struct
import subprocess
from pathlib import Path

import kxgui

PROJECT = ".korvex_project_abcdefghij"
PREFIX = "p"
OUTPUT = PREFIX + "_mic"
LIST = PREFIX + "_mic_files.txt"
DRIVER = kxgui.DRIVERS / "kx_importdrv"


class Outcome:
    def __init__(self, r):
        self.status = r.returncode
        self.stdout = r.stdout
        self.stderr = r.stderr
        self.lines = r.stdout.splitlines()
        self.alerts = [l[len("ALERT: "):].replace("\\n", "\n") for l in self.lines if l.startswith("ALERT: ")]
        self.popups = [l[len("POPUP: "):].replace("\\n", "\n") for l in self.lines if l.startswith("POPUP: ")]
        self.answers = [l[len("ANSWER: "):].replace("\\n", "\n") for l in self.lines if l.startswith("ANSWER: ")]
        self.ok = "RESULT=1" in self.lines
        label = [l for l in self.lines if l.startswith("LABEL=")]
        self.label = label[-1][len("LABEL="):] if label else None

    def __repr__(self):
        return "status %s\n%s\n%s" % (self.status, self.stdout[-4000:], self.stderr[-2000:])


def new_project(work):
    work = Path(work)
    work.mkdir(parents=True, exist_ok=True)
    (work / PROJECT).write_text("0000_SINGLE_PARTICLES_ANALYIS:\n")
    return work


def run(work, op="run", root=kxgui.ROOT, input_text=None, timeout=120, prefix=PREFIX, **values):
    """One press (op "run") or Load (op "load") of the page in `work`; `input_text` is the text of
    the input editor (a text, or bytes), given byte for byte."""
    args = [str(DRIVER), op, PROJECT, prefix]
    if input_text is not None:
        text = input_text if isinstance(input_text, bytes) else input_text.encode()
        (Path(work) / ".editor_text").write_bytes(text)
        args.append("input-file=.editor_text")
    for k, v in values.items():
        args.append("%s=%s" % (k.replace("_", "-"), v))
    env = dict(os.environ, KORVEX_ROOT=str(root))
    r = subprocess.run(args, cwd=work, env=env, capture_output=True, text=True, errors="surrogateescape",
                       timeout=timeout)
    assert r.returncode == 0, r.stderr
    return Outcome(r)


def project_lines(work):
    return (Path(work) / PROJECT).read_text().splitlines()


def project_value(work, key):
    for line in project_lines(work):
        k, _, v = line.partition(":")
        if k == key:
            return v.split("!")[0].strip()
    return None


def header_words(base):
    """IFOL, IXLP, IYLP and NUMFRAME of record 1 of the pair's header."""
    raw = Path(str(base) + ".hed").read_bytes()[:1024]
    return {"IFOL": struct.unpack_from("<i", raw, 4)[0], "IXLP": struct.unpack_from("<i", raw, 48)[0],
            "IYLP": struct.unpack_from("<i", raw, 52)[0], "NUMFRAME": struct.unpack_from("<i", raw, 292)[0]}


def assert_imported(work, out, input_text):
    """A good import: no error, the keys of fx2fx and of the page, the list file as typed."""
    assert out.ok, out
    assert out.status == 0
    assert not out.alerts and not out.popups, out
    assert "**ERROR" not in out.stdout
    work = Path(work)
    assert (work / LIST).read_bytes() == input_text.encode()
    assert project_value(work, "0010_MICROGRAPH_FILE_OF_FILENAMES") == LIST
    assert project_value(work, "0020_MICROGRAPH_IMPORT") == OUTPUT
    lines = project_lines(work)
    page = [l for l in lines if l.startswith("PAGE_01_")]
    assert [l[:11] for l in page] == ["PAGE_01_%03d" % i for i in range(38)]
    first_page = lines.index(page[0])
    assert all(not l.startswith("PAGE_") for l in lines[:first_page])
    assert lines[first_page:] == sorted(lines[first_page:])
    assert page[0] == "PAGE_01_000_title: Import Micrographs"
    assert page[-1] == "PAGE_01_037_runButtonName: importMicrograph"
    assert out.answers[-3:] == [PROJECT, LIST, "*"]
