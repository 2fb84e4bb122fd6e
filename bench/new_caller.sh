#!/bin/sh
# One whole run of a caller the board has never seen, for side_by_side.py,
# which repeats one command line: the name is numbered from a counter kept
# in the board directory (read with the shell's own `read`, so the run
# starts no process the board itself would not).
#
#   sh bench/new_caller.sh NUVARION BOARD ANSWERS [--logon]
#
# With --logon the name is typed at the logon prompt (the first line of
# standard input), then a password twice and Enter for the board's own
# language; otherwise the name is given with --user.
set -eu
n=1
[ -f "$2/bench-next" ] && read -r n <"$2/bench-next"
echo $((n + 1)) >"$2/bench-next"
name="New Caller $n"
if [ "${4:-}" = --logon ]; then
  { printf '%s\n' "$name" bench-password bench-password ''; cat "$3"; } | exec "$1" run --board "$2" --logon --raw --fast
else
  exec "$1" run --board "$2" --user "$name" --raw --fast <"$3"
fi
