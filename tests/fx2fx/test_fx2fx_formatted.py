"""FORMATTED text through fx2fx, against gfortran: a small Fortran program writes and reads the same
values with the same format string, so a file we write must be the file gfortran writes, byte for
byte (fixed layouts) or value for value (free form), and a file gfortran writes must be read to the
values gfortran reads from it."""
import shutil
import subprocess

import numpy as np
import pytest

import korvex_pair as kp
from fx2fx_run import converted, fx2fx_bounded as fx2fx, refused_leaving_nothing as refused

pytestmark = pytest.mark.skipif(shutil.which("gfortran") is None, reason="gfortran is not installed")

NX, NY = 12, 5  # 60 values: whole lines of 30 and of 10
VALUES = np.array([((k * 37) % 61 - 30) * 0.731 + (0.5 if k % 7 == 0 else 0.0) for k in range(NX * NY)])

FORTRAN = """program fmt
  implicit none
  integer, parameter :: n = {n}
  real(8) :: a(n), b(n)
  integer :: ia(n), i
  open(10, file='values.txt', status='old')
  read(10, *) a
  close(10)
  open(11, file='gf.txt', status='replace')
  {write}
  close(11)
  open(11, file='{readfile}', status='old')
  {read}
  close(11)
  open(12, file='back.txt', status='replace')
  write(12, '(ES26.17)') b
  close(12)
end program fmt
"""


def gfortran(tmp_path, fmt, readfile="gf.txt"):
    """Runs the Fortran side: gf.txt written from values.txt with the format string, then
    readfile read back with it into back.txt."""
    free = fmt.upper().startswith("FR")
    integer = "I" in fmt.upper()
    if free:
        write = "do i = 1, n\n    write(11, *) a(i)\n  end do"
        read = "do i = 1, n\n    read(11, *) b(i)\n  end do"
    elif integer:
        write = "write(11, '(%s)') (nint(a(i)), i = 1, n)" % fmt
        read = "read(11, '(%s)') ia\n  b = ia" % fmt
    else:
        write = "write(11, '(%s)') a" % fmt
        read = "read(11, '(%s)') b" % fmt
    (tmp_path / "fmt.f90").write_text(FORTRAN.format(n=NX * NY, write=write, read=read, readfile=readfile))
    subprocess.run(["gfortran", "-o", "fmt", "fmt.f90"], cwd=str(tmp_path), check=True, capture_output=True)
    subprocess.run(["./fmt"], cwd=str(tmp_path), check=True, capture_output=True)
    return np.loadtxt(tmp_path / "back.txt")


FORMATS = ["30I4", "10F8.4", "E12.5", "FREE"]
FORMATTED_IN = {"FORMAT_INP": "FORMATTED", "FORM2D_DIM": "%d,%d" % (NX, NY), "KEEP_TYPE": "CHANGE_DATA_FORMAT"}


@pytest.mark.parametrize("fmt", FORMATS)
def test_formatted_import_reads_what_gfortran_reads(tmp_path, fmt):
    (tmp_path / "values.txt").write_text("\n".join(repr(v) for v in VALUES) + "\n")
    want = gfortran(tmp_path, fmt)
    (tmp_path / "in.txt").write_bytes((tmp_path / "gf.txt").read_bytes())
    converted(fx2fx(tmp_path, "in.txt", FORM2D_REC_INP=fmt, **FORMATTED_IN))
    pair = kp.read_pair(tmp_path / "out")
    got = pair.stack().astype(np.float64)
    assert got.size == NX * NY and got.shape[1] * got.shape[2] == NX * NY
    np.testing.assert_allclose(got.ravel(), want.astype(np.float32), rtol=1e-6, atol=1e-6)


@pytest.mark.parametrize("fmt", FORMATS)
def test_formatted_export_writes_what_gfortran_writes(tmp_path, fmt):
    data = VALUES.astype(np.float32).reshape(NY, NX)
    kp.write_pair(tmp_path / "in", data, etype="REAL")
    # the Fortran side starts from the very values the pair holds
    (tmp_path / "values.txt").write_text("\n".join(repr(float(v)) for v in data.ravel()) + "\n")
    converted(fx2fx(tmp_path, None, FORMAT_INP="KORVEX", IMP2D_NO_EXTENSION="in", IMP2D_MULT_NO_EXTENSION="in",
                    FORMAT_OUT="FORMATTED", OUT2D_WITH_EXTENSION="out.txt", OUT2D_MULT_WITH_EXTENSION="out.txt",
                    FORMAT_STRING_OUT=fmt, KEEP_TYPE="CHANGE_DATA_FORMAT"))
    ours = (tmp_path / "out.txt").read_bytes()
    back = gfortran(tmp_path, fmt, readfile="out.txt")
    theirs = (tmp_path / "gf.txt").read_bytes()
    if fmt == "FREE":
        # one value per line, each read back by a list-directed read to the value written
        assert ours.count(b"\n") == NX * NY
        np.testing.assert_allclose(back, data.ravel().astype(np.float64), rtol=1e-6)
    else:
        assert ours == theirs
        np.testing.assert_allclose(back, np.loadtxt(tmp_path / "back.txt"))


def test_formatted_import_of_a_count_that_does_not_fill_the_lines_is_refused(tmp_path):
    (tmp_path / "in.txt").write_text("".join("%4d" % k for k in range(30)) + "\n")
    r = fx2fx(tmp_path, "in.txt", FORM2D_REC_INP="30I4", **{**FORMATTED_IN, "FORM2D_DIM": "7,3"})
    refused(r, tmp_path, "**ERROR: Format given and image dimensions do not fit (READ_FORMAT_DATA)")


def test_formatted_import_of_a_short_file_is_refused(tmp_path):
    (tmp_path / "in.txt").write_text("".join("%4d" % k for k in range(30)) + "\n")
    refused(fx2fx(tmp_path, "in.txt", FORM2D_REC_INP="30I4", **FORMATTED_IN), tmp_path, "**ERROR")
