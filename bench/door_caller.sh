#!/bin/sh
# One door call of a caller the board has never seen, for side_by_side.py:
# a DOOR.SYS (the GAP layout cut after line 21, as small host boards write
# it) on standard I/O, the keys of the whole questionnaire on a pipe. The
# name is numbered from a counter kept in the board directory.
#
#   sh bench/door_caller.sh NUVARION BOARD
set -eu
n=$(cat "$2/bench-door-next" 2>/dev/null || echo 1)
echo $((n + 1)) >"$2/bench-door-next"
printf 'COM0:\n0\n8\n2\n0\nY\nN\nY\nY\nDoor Caller %s\nBerlin\n\n\n\n5\n3\n05/01/26\n1200\n20\nNG\n24\n' "$n" >"$2/DOOR.SYS"
printf '\rAnn Caller\rMain Street 1\r12345 Springfield\rOregon\rusa\r+1 555 0100\r1990\rA friend\rRetro computing\rnnn\r\r' |
  exec "$1" door -b "$2" -d "$2/DOOR.SYS" --fast
