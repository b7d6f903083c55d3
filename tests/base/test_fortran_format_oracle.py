"""The formatter against gfortran: many generated values, every descriptor, line for line.

A small Fortran program and the test driver fmt_driver read the same input lines
("<kind> <format> <value>", see the driver) and must print the same text.
"""
import math
import os
import random
import shutil
import struct
import subprocess
from pathlib import Path

import pytest

DRIVERS = Path(os.environ.get("KX_DRIVERS", "build/tests/drivers"))
GFORTRAN = shutil.which("gfortran")

ORACLE_SOURCE = r"""
program oracle
  implicit none
  character(len=200) :: line, kind, fmt, val
  integer(8) :: bits8, k8
  integer(4) :: bits4, k4
  double precision :: x
  real :: r
  integer :: ios, p1, p2
  do
    read(*,'(A)',iostat=ios) line
    if (ios /= 0) exit
    line = adjustl(line)
    p1 = index(line, ' ')
    kind = line(1:p1-1)
    line = adjustl(line(p1+1:))
    p2 = index(line, ' ')
    fmt = line(1:p2-1)
    val = adjustl(line(p2+1:))
    select case (trim(kind))
    case ('d')
      read(val,'(Z16)') bits8
      x = transfer(bits8, x)
      if (trim(fmt) == '*') then
        write(*,*) x
      else
        write(*,'(A,'//trim(fmt)//',A)') '[', x, ']'
      end if
    case ('s')
      read(val,'(Z8)') bits4
      r = transfer(bits4, r)
      if (trim(fmt) == '*') then
        write(*,*) r
      else
        write(*,'(A,'//trim(fmt)//',A)') '[', r, ']'
      end if
    case ('i')
      read(val,*) k8
      if (trim(fmt) == '*') then
        if (k8 >= -2147483648_8 .and. k8 <= 2147483647_8) then
          k4 = int(k8, 4)
          write(*,*) k4
        else
          write(*,*) k8
        end if
      else
        write(*,'(A,'//trim(fmt)//',A)') '[', k8, ']'
      end if
    end select
  end do
end program
"""

REAL_FORMATS = [
    "*", "F10.3", "F8.0", "F5.1", "F4.2", "F3.1", "F2.0", "F1.0", "F0.3", "F0.0", "F30.12",
    "F12.6", "F40.20", "E12.4", "E9.3", "E10.4", "E15.7E3", "E12.4E1", "E25.16", "E8.1",
    "D14.5", "ES12.4", "ES10.4", "ES8.0", "ES14.5E3", "ES24.16", "G12.4", "G10.3", "G14.6E3",
    "G8.2", "G6.4", "G25.17", "G15.8E2", "G11.1", "G20.10", "G13.5", "G14.7", "G24.16",
]
INT_FORMATS = ["*", "I1", "I3", "I5", "I6.4", "I5.0", "I3.3", "I0", "I0.0", "I0.5", "I20", "I22.21"]


def dbits(x):
    return "%016X" % struct.unpack("<Q", struct.pack("<d", x))[0]


def sbits(x):
    return "%08X" % struct.unpack("<I", struct.pack("<f", x))[0]


def to_single(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def next_single(x, toward):
    bits = struct.unpack("<I", struct.pack("<f", x))[0]
    bits += 1 if (toward > x) == (x >= 0) else -1
    return struct.unpack("<f", struct.pack("<I", bits))[0]


def g_bounds(rounded, digits):
    """Values at and next to the bounds where G editing changes its form: 10**p * (1 - 0.5/10**d)."""
    vals = []
    for d in range(1, digits + 1):
        for p in range(-1, d + 1):
            t = rounded(10.0 ** p * (1 - 0.5 / 10.0 ** d))
            if rounded is to_single:
                vals += [t, next_single(t, 0.0), next_single(t, math.inf)]
            else:
                vals += [t, math.nextafter(t, 0.0), math.nextafter(t, math.inf)]
    return vals


def double_values(rng):
    vals = [0.0, -0.0, math.inf, -math.inf, math.nan, 1.0, -1.0, 0.5, -0.5, 0.1, 0.05, 0.25,
            1.5, 2.5, 0.125, 0.375, 9.5, 99.5, 999.5, 0.95, 0.995, 9.995, 9.9995, 0.099996,
            0.09999, 9999.5, 9999.4, 1234.5, 1e16, 1e17, 1e100, 1e-100, 1e300, 1e-300,
            5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, 123456789.0, 0.001,
            0.0005, 0.0015, 0.0025, 2.0 / 3.0, 1.0 / 3.0, math.pi, -math.pi * 1e7]
    for e in range(-25, 26):
        p = 10.0 ** e
        vals += [p, math.nextafter(p, 0.0), math.nextafter(p, math.inf), -p]
        vals += [9.5 * p, 0.95 * p, 0.5 * p, 0.05 * p, 9.9999 * p]
    vals += g_bounds(lambda v: v, 17)
    for _ in range(300):
        vals.append(rng.uniform(-1, 1) * 10.0 ** rng.randint(-12, 22))
    for _ in range(100):
        bits = rng.getrandbits(64)
        x = struct.unpack("<d", struct.pack("<Q", bits))[0]
        vals.append(x)
    for _ in range(100):  # exact ties of the binary value at some decimal place
        vals.append(rng.randint(-4000, 4000) / 2 ** rng.randint(1, 6))
    return vals


def single_values(rng):
    vals = [0.0, -0.0, math.inf, -math.inf, math.nan, 1.0, 0.1, 0.5, 1e9, 1e-9, 1e38, 1e-38,
            3.4028234663852886e38, 1.401298464324817e-45, 1.1754943508222875e-38, 999999936.0,
            123456789.0, 0.01, 2.0 / 3.0]
    for e in range(-12, 13):
        p = struct.unpack("<f", struct.pack("<f", 10.0 ** e))[0]
        vals += [p, -p]
    vals += g_bounds(to_single, 9)
    for _ in range(200):
        bits = rng.getrandbits(32)
        vals.append(struct.unpack("<f", struct.pack("<I", bits))[0])
    return vals


def int_values(rng):
    vals = [0, 1, -1, 9, 10, -9, -10, 99, 999, 12345, -12345, 123456, 2147483647, -2147483648,
            2147483648, -2147483649, 9223372036854775807, -9223372036854775808]
    for _ in range(100):
        vals.append(rng.randint(-10 ** rng.randint(1, 18), 10 ** rng.randint(1, 18)))
    return vals


def input_lines():
    rng = random.Random(20240611)
    lines = []
    for x in double_values(rng):
        for f in REAL_FORMATS:
            lines.append("d %s %s" % (f, dbits(x)))
    for x in single_values(rng):
        for f in ("*", "F12.4", "E14.6", "ES12.5", "G10.1", "G11.2", "G12.3", "G13.4", "G14.5",
                  "G15.6", "G15.7", "G16.8", "G17.9"):
            lines.append("s %s %s" % (f, sbits(x)))
    for v in int_values(rng):
        for f in INT_FORMATS:
            lines.append("i %s %d" % (f, v))
    return lines


@pytest.mark.skipif(GFORTRAN is None, reason="gfortran is not installed")
def test_formatter_matches_gfortran(tmp_path):
    exe = tmp_path / "oracle"
    src = tmp_path / "oracle.f90"
    src.write_text(ORACLE_SOURCE)
    subprocess.run([GFORTRAN, "-O", "-o", str(exe), str(src)], check=True, cwd=tmp_path)

    lines = input_lines()
    text = "\n".join(lines) + "\n"
    expected = subprocess.run([str(exe)], input=text, capture_output=True, text=True,
                              check=True).stdout.split("\n")
    got = subprocess.run([str(DRIVERS / "fmt_driver")], input=text, capture_output=True,
                         text=True, check=True).stdout.split("\n")
    assert len(got) == len(expected) == len(lines) + 1

    bad = ["%s\n  gfortran: %r\n  korvex:   %r" % (line, e, g)
           for line, e, g in zip(lines, expected, got) if e != g]
    assert not bad, "%d of %d differ:\n%s" % (len(bad), len(lines), "\n".join(bad[:40]))
