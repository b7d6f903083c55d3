"""The names the DM, TIA, SPIDER and formatted-text program tests have always used for the shared
run helpers of fx2fx_run: fx2fx(tmp_path, import_file=None, **answers) is fx2fx_bounded, and
refused(r, tmp_path, message, outputs) is refused_leaving_nothing."""
import os  # noqa: F401
import resource  # noqa: F401
import subprocess  # noqa: F401
import sys  # noqa: F401

import kxtest  # noqa: F401
from fx2fx_run import (BASE, BIG, FX2FX, IMPORT_CODES, LITTLE, MEMORY_LIMIT, _limit, converted,  # noqa: F401
                       fx2fx_bounded as fx2fx, refused_leaving_nothing as refused)
