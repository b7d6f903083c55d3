"""Formatted text images against gfortran: a small Fortran program writes and reads the same
values with the same format string, line for line as the conversion lays them out (repeat-count
values a line, the last line holding the rest; integer layouts take the nearest integer; free
form one value a line). Our text must be byte for byte gfortran's, and both must read the same
values from the same file."""
import os
import shutil
import subprocess

import numpy as np
import pytest

import kxtest

DRIVER = kxtest.driver("ownfmt_formatted")
GFORTRAN = shutil.which("gfortran")

ORACLE = r"""
program oracle
  implicit none
  character(len=16) :: mode, kind
  character(len=200) :: form, text, values
  integer :: n, irep, i, j, last, ios
  double precision, allocatable :: x(:)
  integer(8), allocatable :: k(:)
  read(*,*) mode, kind, irep, n
  read(*,'(A)') form
  read(*,'(A)') text
  read(*,'(A)') values
  allocate(x(max(n,1)), k(max(n,1)))
  x = 0
  k = 0
  if (trim(mode) == 'write') then
    open(10, file=trim(values), access='stream', form='unformatted', status='old', action='read')
    read(10) x(1:n)
    close(10)
    open(11, file=trim(text), status='replace', action='write')
    if (trim(kind) == 'free') then
      do i = 1, n
        write(11,*) x(i)
      end do
    else
      do i = 1, n, irep
        last = min(i + irep - 1, n)
        if (trim(kind) == 'int') then
          write(11,'('//trim(form)//')') (nint(x(j), 8), j = i, last)
        else
          write(11,'('//trim(form)//')') (x(j), j = i, last)
        end if
      end do
    end if
    close(11)
  else
    open(11, file=trim(text), status='old', action='read')
    ios = 0
    if (trim(kind) == 'free') then
      do i = 1, n
        read(11,*,iostat=ios) x(i)
        if (ios /= 0) exit
      end do
    else
      do i = 1, n, irep
        if (trim(kind) == 'int') then
          read(11,'('//trim(form)//')',iostat=ios) (k(j), j = i, i + irep - 1)
          x(i:i+irep-1) = dble(k(i:i+irep-1))
        else
          read(11,'('//trim(form)//')',iostat=ios) (x(j), j = i, i + irep - 1)
        end if
        if (ios /= 0) exit
      end do
    end if
    close(11)
    open(10, file=trim(values), access='stream', form='unformatted', status='replace', action='write')
    write(10) x(1:n)
    close(10)
    print '(A,I0)', 'ios=', ios
  end if
end program
"""

# format string, kind, repeat count
LAYOUTS = [("30I4", "int", 30), ("10F8.4", "real", 10), ("E12.5", "real", 1), ("FREE", "free", 1),
           ("5ES13.4E3", "real", 5), ("6G14.6", "real", 6), ("2X,5F9.3", "real", 5), ("8I6", "int", 8)]


@pytest.fixture(scope="module")
def oracle(tmp_path_factory):
    if GFORTRAN is None:
        pytest.skip("gfortran not installed")
    d = tmp_path_factory.mktemp("oracle")
    (d / "oracle.f90").write_text(ORACLE)
    subprocess.run([GFORTRAN, "-O0", "-o", str(d / "oracle"), str(d / "oracle.f90")], check=True, cwd=d)
    return d / "oracle"


def run_oracle(oracle, mode, kind, repeat, n, form, text, values):
    stdin = f"{mode} {kind} {repeat} {n}\n{form}\n{text}\n{values}\n"
    p = subprocess.run([str(oracle)], input=stdin.encode(), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       cwd=os.path.dirname(text), timeout=60)
    assert p.returncode == 0, p.stderr.decode()
    return p.stdout.decode()


def ours(tmp_path, *args):
    r = kxtest.run([DRIVER] + [str(a) for a in args], tmp_path, timeout=60)
    assert r.status == 0, r.stdout + r.stderr
    status = [line for line in r.lines if line.startswith("ierr=")][-1]
    return r, int(status.split()[0][5:]), int(status.split()[1][5:])


def values_for(kind, form, n, seed):
    rng = np.random.default_rng(seed)
    if kind == "int":
        v = rng.integers(-999, 9999, n).astype(np.float64) + rng.choice([0.0, 0.5, -0.5, 0.49], n)
        v[:4] = [2.5, -2.5, 0.0, -0.5]
        return v
    if form.startswith("10F8") or form.startswith("2X"):
        return np.round(rng.uniform(-99, 999, n), 6)
    return rng.standard_normal(n) * 10.0 ** rng.integers(-12, 12, n)


@pytest.mark.parametrize("form,kind,repeat", LAYOUTS, ids=[x[0] for x in LAYOUTS])
def test_export_text_is_gfortrans(tmp_path, oracle, form, kind, repeat):
    n = 2 * repeat + (3 if repeat > 3 else 1)          # a short last line
    values = values_for(kind, form, n, 11)
    src = tmp_path / "values.f64"
    values.astype("<f8").tofile(src)
    run_oracle(oracle, "write", kind, repeat, n, form, str(tmp_path / "gf.txt"), str(src))
    _, ierr, unit = ours(tmp_path, "write", tmp_path / "kx.txt", "FORMATTED", form, src)
    assert (ierr, unit != 0) == (0, True)
    assert (tmp_path / "kx.txt").read_text() == (tmp_path / "gf.txt").read_text()


@pytest.mark.parametrize("form,kind,repeat", LAYOUTS, ids=[x[0] for x in LAYOUTS])
def test_import_reads_what_gfortran_reads(tmp_path, oracle, form, kind, repeat):
    n = 3 * repeat
    values = values_for(kind, form, n, 5)
    src = tmp_path / "values.f64"
    values.astype("<f8").tofile(src)
    text = tmp_path / "data.txt"
    run_oracle(oracle, "write", kind, repeat, n, form, str(text), str(src))
    before = text.read_bytes()
    out = run_oracle(oracle, "read", kind, repeat, n, form, str(text), str(tmp_path / "gf.f64"))
    assert out.strip() == "ios=0"
    _, ierr, _ = ours(tmp_path, "read", text, form, n, tmp_path / "kx.f64")
    assert ierr == 0
    np.testing.assert_array_equal(np.fromfile(tmp_path / "kx.f64", "<f8"), np.fromfile(tmp_path / "gf.f64", "<f8"))
    assert text.read_bytes() == before


# Hand-made files: blanks in fields, short lines, commas ending fields, implied decimals,
# exponents without a letter, free-form lines with more than one number, blank lines.
HAND = [
    ("4F8.2", "real", 4, 8, "  123   1.5,2 1e2   -7\n 1.0-2\n"),
    ("3I4", "int", 3, 6, " 1 2  3   -4\n  12  -0   7 999\n"),
    ("2E12.5", "real", 2, 4, "   12345  1.0-2\n 1.5D+02    -.25E-1\n"),
    ("FREE", "free", 1, 3, "1.5 2.5\n\n   \n 3*4.5\n -2e3, 9\n"),
]


@pytest.mark.parametrize("form,kind,repeat,n,content", HAND, ids=[h[0] for h in HAND])
def test_hand_made_files_read_alike(tmp_path, oracle, form, kind, repeat, n, content):
    text = tmp_path / "hand.txt"
    text.write_text(content)
    assert run_oracle(oracle, "read", kind, repeat, n, form, str(text), str(tmp_path / "gf.f64")).strip() == "ios=0"
    _, ierr, _ = ours(tmp_path, "read", text, form, n, tmp_path / "kx.f64")
    assert ierr == 0
    np.testing.assert_array_equal(np.fromfile(tmp_path / "kx.f64", "<f8"), np.fromfile(tmp_path / "gf.f64", "<f8"))


def test_bad_files_fail_with_a_clear_message_and_nothing_is_created(tmp_path):
    text = tmp_path / "short.txt"
    text.write_text("   1   2   3\n")
    r, ierr, unit = ours(tmp_path, "read", text, "3I4", 6, tmp_path / "kx.f64")
    assert (ierr, unit) == (1, 0)
    assert "\n **ERROR: Format and number of values found do not fit (READ_FORMAT_DATA)\n" \
           "          Form              = 3I4\n          No more available = 7\n" in r.stdout
    r, ierr, unit = ours(tmp_path, "read", tmp_path / "none.txt", "3I4", 3, tmp_path / "kx.f64")
    assert (ierr, unit) == (1, 0)
    assert not (tmp_path / "none.txt").exists()
