#!/bin/sh
# A site's MPI launcher for the tests, named "mpirun" in the directory a test's lognames.drv gives
# as "mpi:". It records its arguments (one a line, each call ended by "--END--", in "calls" beside
# it), refuses host files (no remote hosts: every rank runs on this machine) and runs Debian's
# Open MPI launcher, which may start more ranks than there are cores and, as root, needs leave.
dir=$(dirname "$0")
for a in "$@"; do
  case "$a" in
    -machinefile | --machinefile | -hostfile | --hostfile)
      echo "mpi launcher: host files are refused (no remote hosts)" >&2
      exit 2
      ;;
  esac
done
{
  for a in "$@"; do printf '%s\n' "$a"; done
  printf '%s\n' "--END--"
} >>"$dir/calls"
# Open MPI's hardware probe (hwloc's "gl" component) opens every X display from :0 to :9 to look
# for graphics cards: the displays of other tests' Xvfb, which may end (Xlib then ends the launcher
# with "X connection to :N broken") or not answer (the launcher waits for ever). No rank of these
# runs needs a graphics card.
HWLOC_COMPONENTS=-gl
export HWLOC_COMPONENTS
if [ "$(id -u)" -eq 0 ]; then
  exec /usr/bin/mpirun --oversubscribe --allow-run-as-root "$@"
fi
exec /usr/bin/mpirun --oversubscribe "$@"
