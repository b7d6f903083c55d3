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


# The histograms written by a gfortran program that follows the layouts of the routines, with
# run-time formats of the same edit descriptors (Iw for counts and values, ES10.2 for bin values).
# Input: the routine, n, nbins (histo2gram), nmax or m, and the width; then the n values.
HISTOGRAMS = """
program histograms
  implicit none
  character(len=16) :: which
  integer(8) :: n, p, width, i, j, d, e, b, largest, run, lowc, highc, ks
  integer(8), allocatable :: iv(:), hst(:), cum(:), rem(:)
  real(8), allocatable :: rv(:), xbin(:)
  real(8) :: scale, avg, s, lo, hi, lo2, hi2, w, h, vmin, vmax
  logical :: below, above, clipped, cumulative
  character(len=200) :: fr, fl
  read(*, *) which, n, p, width
  d = digits(n)
  if (which == 'histo2gram') then
    allocate(rv(n), xbin(p), hst(p), cum(p), rem(p))
    read(*, *) rv
    avg = 0d0
    vmin = rv(1)
    vmax = rv(1)
    do i = 1, n
      avg = avg + rv(i)
      vmin = min(vmin, rv(i))
      vmax = max(vmax, rv(i))
    end do
    avg = avg / real(n, 8)
    s = 0d0
    do i = 1, n
      s = s + (rv(i) - avg) * (rv(i) - avg)
    end do
    s = sqrt(s / real(n, 8))
    lo = avg - 4d0 * s
    hi = avg + 4d0 * s
    clipped = lo > vmin .or. hi < vmax
    if (clipped) then
      lo2 = max(lo, vmin)
      hi2 = min(hi, vmax)
      w = (hi2 - lo2) / real(p - 2, 8)
    else
      lo2 = vmin
      hi2 = vmax
      w = (hi2 - lo2) / real(p, 8)
    end if
    h = w / 2d0
    if (clipped) then
      do j = 2, p - 1
        xbin(j) = (lo2 + h) + real(j - 2, 8) * w
      end do
      xbin(1) = (lo2 - w) - h
      xbin(p) = (hi2 + w) + h
    else
      do j = 1, p
        xbin(j) = (lo2 + h) + real(j - 1, 8) * w
      end do
    end if
    hst = 0
    lowc = 0
    highc = 0
    do i = 1, n
      if (clipped .and. rv(i) < lo2 - h) then
        j = 1
        lowc = lowc + 1
      else if (clipped .and. rv(i) > hi2 + h) then
        j = p
        highc = highc + 1
      else
        j = merge(2_8, 1_8, clipped)
        do while (j < p)
          if (rv(i) <= xbin(j) + h) exit
          j = j + 1
        end do
      end if
      hst(j) = hst(j) + 1
    end do
    run = 0
    do j = 1, p
      run = run + hst(j)
      cum(j) = run
      rem(j) = n - run
    end do
    if (width < 1) width = 79
    if (width > 132) width = 132
    scale = real(width - 3 * d - 22, 8) / real(maxval(hst), 8)
    write(fr, '(3(A, I0), A)') '(1X, I', d, ', 1X, I', d, ', 1X, I', d, ', 1X, ES10.2, " |", A)'
    call title_block()
    do j = 1, p
      write(*, fr) rem(j), cum(j), hst(j), xbin(j), stars(hst(j), scale)
    end do
    if (clipped) then
      write(*, '(A)') ' '
      write(*, '(A, I0)') ' Low values binned at  lower edge : ', lowc
      write(*, '(A, I0)') ' High values binned at higher edge: ', highc
    end if
    write(*, '(A)') ''
    write(*, '(A)') ' Meaning of columns: # remaining, # accumulated, # in this bin, bin value'
  else if (which == 'histo4gram') then
    allocate(iv(n), hst(-p - 1:p + 1))
    read(*, *) iv
    hst = 0
    do i = 1, n
      j = max(-p - 1, min(p + 1, iv(i)))
      hst(j) = hst(j) + 1
    end do
    largest = maxval(hst(-p:p))
    if (width < 1) width = 80
    if (width > 132) width = 132
    e = digits(p)
    b = width - e - d - 6
    below = hst(-p - 1) > 0
    above = hst(p + 1) > 0
    if (below .or. above) then
      b = b - 1
      e = e + 1
    end if
    scale = 0d0
    if (largest > 0) scale = real(b, 8) / real(largest, 8)
    call title_block()
    ! the below row's value -m takes e columns: e - 1 would not hold its sign
    write(fl, '(2(A, I0), A)') '(1X, I', d, ', 1X, "<", I', e, ', 1X, "|")'
    if (below) write(*, fl) hst(-p - 1), -p
    write(fr, '(2(A, I0), A)') '(1X, I', d, ', 2X, I', e + 1, ', 1X, "|", A)'
    do j = -p, p
      write(*, fr) hst(j), j, stars(hst(j), scale)
    end do
    write(fl, '(2(A, I0), A)') '(1X, I', d, ', 2X, ">", I', e - 1, ', 1X, "|")'
    if (above) write(*, fl) hst(p + 1), p
    write(*, '(A)') ''
    write(*, '(A)') ' Meaning of columns: # in this bin, bin value'
  else
    cumulative = which == 'histo5gram'
    allocate(iv(n), hst(-1:p + 2), cum(-1:p + 2), rem(-1:p + 2))
    read(*, *) iv
    hst = 0
    do i = 1, n
      if (iv(i) < 0) then
        j = -1
      else if (iv(i) > p + 1) then
        j = p + 2
      else
        j = iv(i)
      end if
      hst(j) = hst(j) + 1
    end do
    run = 0
    do j = -1, p + 2
      run = run + hst(j)
      cum(j) = run
      rem(j) = n - run
    end do
    largest = maxval(hst)
    if (width < 1) width = 80
    if (width > 132) width = 132
    e = digits(p + 1)
    if (cumulative) then
      b = width - e - 3 * d - 9
    else
      b = width - e - d - 5
    end if
    below = hst(-1) > 0
    above = hst(p + 2) > 0
    if (below .or. above) then
      b = b - 1
      e = e + 1
    end if
    scale = real(b, 8) / real(largest, 8)
    call title_block()
    if (cumulative) then
      write(fl, '(4(A, I0), A)') '(1X, I', d, ', 2X, I', d, ', 2X, I', d, ', 2X, A1, I', e - 1, ', 1X, "|")'
      write(fr, '(4(A, I0), A)') '(1X, I', d, ', 2X, I', d, ', 2X, I', d, ', 2X, I', e, ', 1X, "|", A)'
      if (below) write(*, fl) rem(-1), cum(-1), hst(-1), '<', 0
      do j = 0, p + 1
        write(*, fr) rem(j), cum(j), hst(j), j, stars(hst(j), scale)
      end do
      if (above) write(*, fl) rem(p + 2), cum(p + 2), hst(p + 2), '>', p + 1
    else
      write(fl, '(2(A, I0), A)') '(1X, I', d, ', 2X, A1, I', e - 1, ', 1X, "|")'
      write(fr, '(2(A, I0), A)') '(1X, I', d, ', 2X, I', e, ', 1X, "|", A)'
      if (below) write(*, fl) hst(-1), '<', 0
      do j = 0, p + 1
        write(*, fr) hst(j), j, stars(hst(j), scale)
      end do
      if (above) write(*, fl) hst(p + 2), '>', p + 1
    end if
    write(*, '(A)') ''
    if (cumulative) then
      write(*, '(A)') ' Meaning of columns: # remaining, # accumulated, # in this bin, bin value'
    else
      write(*, '(A)') ' Meaning of columns: # in this bin, bin value'
    end if
  end if
  write(*, '(A, I0)') 'width=', width
contains
  integer(8) function digits(v)
    integer(8), intent(in) :: v
    character(len=24) :: t
    write(t, '(I0)') v
    digits = len_trim(t)
  end function digits
  function stars(count, scale) result(bar)
    integer(8), intent(in) :: count
    real(8), intent(in) :: scale
    character(len=:), allocatable :: bar
    ks = int(real(count, 8) * scale + 0.5d0, 8)
    bar = repeat('*', int(max(ks, 0_8)))
  end function stars
  subroutine title_block()
    write(*, '(A)') ''
    write(*, '(A)') ' Values'
    write(*, '(A)') ''
  end subroutine title_block
end program histograms
"""


@pytest.fixture(scope="module")
def histogram_oracle(tmp_path_factory):
    d = tmp_path_factory.mktemp("histograms")
    (d / "histograms.f90").write_text(HISTOGRAMS)
    subprocess.run(["gfortran", "-O0", "-o", str(d / "histograms"), str(d / "histograms.f90")], check=True)

    def oracle(routine, values, parameter, width):
        text = f"{routine} {len(values)} {parameter} {width}\n" + "\n".join(repr(v) for v in values) + "\n"
        return subprocess.run([str(d / "histograms")], input=text, capture_output=True, text=True,
                              check=True).stdout
    return oracle


def histogram_block(out):
    """From the empty line before the title to the corrected width."""
    lines = out.split("\n")
    start = lines.index(" Values") - 1
    end = next(k for k, line in enumerate(lines) if line.startswith("width="))
    return lines[start:end + 1]


RNG = np.random.default_rng(31)


@pytest.mark.parametrize("routine,values,parameter,width", [
    # the edge case of the routine's description, limit rows on both sides
    ("histo3gram", [-1, 0, 4, 9], 3, 0),
    ("histo5gram", [-1, 0, 4, 9], 3, 0),
    ("histo4gram", [-3, 2, 5], 2, 0),
    # no limit rows; counts of four digits; widths below 1, inside and above the range
    ("histo3gram", list(RNG.integers(0, 12, 1234)), 10, 57),
    ("histo5gram", list(RNG.integers(0, 12, 1234)), 10, 500),
    ("histo4gram", list(RNG.integers(-6, 7, 1234)), 6, 132),
    # only a below row, only an above row; a range of one value; a two-digit range
    ("histo3gram", list(RNG.integers(-3, 8, 40)), 9, 80),
    ("histo5gram", list(RNG.integers(0, 16, 40)), 9, 70),
    ("histo3gram", [0, 0, 1, 0, 5], -1, 40),
    ("histo4gram", list(RNG.integers(-12, 11, 333)), 11, 0),
    ("histo4gram", [0, 0, 0, 4], 0, 60),
    # every value outside the range of histo4gram: no bars
    ("histo4gram", [-9, 9, 12], 2, 80),
    # histo2gram: unclipped, and clipped by an outlier (the first and last bins collect)
    ("histo2gram", list(RNG.uniform(-3.7, 1234.5, 200)), 9, 0),
    ("histo2gram", list(RNG.normal(5.0, 2.0, 1500)) + [400.0, -300.0], 12, 100),
    ("histo2gram", list(RNG.normal(-0.01, 0.003, 25)) + [1.0], 3, 200),
])
def test_histograms(tmp_path, histogram_oracle, routine, values, parameter, width):
    out = printout(tmp_path, routine, [float(v) for v in values], parameter, width)
    want = histogram_oracle(routine, [float(v) if routine == "histo2gram" else int(v) for v in values],
                            parameter, width)
    assert histogram_block(out) == want.rstrip("\n").split("\n"), out
