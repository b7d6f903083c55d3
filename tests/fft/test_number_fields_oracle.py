"""The number fields of the text print-outs (histograms, curves, value lists) against a small
gfortran program that writes the same values with the same edit descriptors."""
import re
import subprocess

import numpy as np
import pytest

from routine_driver import run_routine

FORTRAN = """
program fields
  implicit none
  real(8) :: v
  integer :: ios
  character(len=16) :: fmt
  call get_command_argument(1, fmt)
  do
    read(*, *, iostat=ios) v
    if (ios /= 0) exit
    write(*, '(' // trim(fmt) // ')') v
  end do
end program fields
"""

# Rounding ties of the last digit, values next to a power of ten, tiny and huge magnitudes, and
# exponents of three digits.
AWKWARD = [0.0, 1.0, -1.0, 0.0005, -0.0005, 0.0015, 0.12345, 9.9995, -9.99949, 99.995, 0.099995, 2.5e-4,
           1234.5678, -0.5, 1e-5, 6.02214076e23, -1.5e-20, 9.9995e3, 0.31415926535, 1.5e100, -2e-120]


@pytest.fixture(scope="module")
def fortran(tmp_path_factory):
    d = tmp_path_factory.mktemp("fortran")
    (d / "fields.f90").write_text(FORTRAN)
    subprocess.run(["gfortran", "-o", str(d / "fields"), str(d / "fields.f90")], check=True)

    def fields(descriptor, values):
        p = subprocess.run([str(d / "fields"), descriptor], input="\n".join(repr(float(v)) for v in values),
                           capture_output=True, text=True, check=True)
        return p.stdout.split("\n")[:len(values)]
    return fields


def printout(tmp_path, routine, values, *args):
    r = run_routine(tmp_path, routine, np.array([values], float), *args, expect_ok=False)
    assert r.status == 0, r.stdout
    return r.stdout


@pytest.mark.parametrize("values,descriptor", [
    ([0.0, 1.0, -1.0, 0.0005, -0.0005, 0.0015, 0.12345, 9.9995, 123.4565, -999.9994, 999.9995, 2.5e-4], "F12.3"),
    ([0.0, 1234.5678, -0.5, 1e-5, 9.9995e3, 0.31415926535, -1.5e-20, 6.02214076e23, 99.995], "ES12.3"),
])
def test_curve_values(tmp_path, fortran, values, descriptor):
    out = printout(tmp_path, "printfunc", values, 80, 0, 0, 0)
    got = re.findall(r"^ [ \d]{4}  (.{12}) \|", out, re.M)
    assert got == fortran(descriptor, values), out


@pytest.mark.parametrize("routine,descriptor,width,first,step", [
    ("printxfunc", "E11.4", 11, 7, None),   # " " + I4 + "  " + value + " : " + stars
    ("realprt", "E10.3", 10, 1, 11),        # seven a line: " " + value
    ("real2prt", "E9.2", 9, 1, 10),         # eight a line: " " + value, one blank between
])
def test_value_lists(tmp_path, fortran, routine, descriptor, width, first, step):
    out = printout(tmp_path, routine, AWKWARD, 1) if routine == "printxfunc" else printout(tmp_path, routine, AWKWARD)
    lines = out.split("\n")
    title = next(k for k, line in enumerate(lines) if line.strip() == "Values")
    body = lines[title + 1:]
    got = []
    for line in body:
        if line.startswith("status=") or not line.strip():
            continue
        if step is None:
            got.append(line[first:first + width])
        else:
            got += [line[k:k + width] for k in range(first, len(line), step)]
    assert got == fortran(descriptor, AWKWARD), out


def test_histogram_bin_values(tmp_path, fortran):
    values = np.linspace(-3.7, 1234.5, 40)
    nbins = 9
    out = printout(tmp_path, "histo2gram", list(values), nbins, 0)
    got = [row.split(" |")[0][-10:] for row in out.split("\n") if " |" in row]
    lo, w = values.min(), (values.max() - values.min()) / nbins
    centres = [lo + w / 2 + k * w for k in range(nbins)]
    assert got == fortran("ES10.2", centres), out
