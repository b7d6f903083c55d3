"""Small installation roots with a command dictionary of the test's own, for opsearch and opslist.

A command is (name, kind, program call), or (name,) for an index entry without a definition.
The dictionary is written record by record in the layout of "commands.dat" (72-byte records):
the header, the index in the order given, and for each defined command its ENTRY record and its
program line ("PROG " and the call from column 6).
"""
import shutil
from pathlib import Path

import kxtest
from korvex_commands import HEADER_TEXT, dictionary_bytes


def dictionary_records(commands):
    n = len(commands)
    index, definitions = [], []
    for c in commands:
        if len(c) == 1:
            index.append("&" + c[0])
            continue
        name, kind, call = c
        definitions.append(f"ENTRY {name} {kind} test.icm")
        index.append("&" + name + "%5d," % (n + 1 + len(definitions)))
        definitions.append("PROG " + call)
    return [HEADER_TEXT + "%5d," % n] + index + definitions


def make_root(base, commands=None, data=None):
    """An installation root under base: the logical names of the built root and "commands.dat"
    made from `commands`, or the raw bytes `data`, or none when both are None."""
    root = Path(base) / "root"
    root.mkdir()
    shutil.copy(kxtest.ROOT / "lognames_unx.drv", root / "lognames_unx.drv")
    if commands is not None:
        data = dictionary_bytes(dictionary_records(commands))
    if data is not None:
        (root / "commands.dat").write_bytes(data)
    return root


def run(program, root, cwd, args=()):
    """Runs opsearch or opslist of the built root against the dictionary of `root`, with the
    answer "*" on standard input as the front end gives it."""
    return kxtest.run([kxtest.program("misc", program), *args], cwd, answers=["*"],
                      env={"KORVEX_ROOT": str(root)})
