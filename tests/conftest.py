"""Where pytest finds the tests' shared modules: tests/pylib (kxtest, kxgui, korvex_pair, ...) and
tests/standins (standin_run), for every test file below tests/, the stand-ins' own folders
tests/standins/<program>/ included."""
import sys
from pathlib import Path

_TESTS = Path(__file__).resolve().parent
for _folder in ("standins", "pylib"):
    _path = str(_TESTS / _folder)
    if _path not in sys.path:
        sys.path.insert(0, _path)
