#!/bin/sh
# A whole logon of a registered caller (`nuvarion run --logon`, line mode,
# her password typed) on a board whose welcome area is empty, beside the
# same board with a million welcomes to other callers, hers the newest and
# hers the oldest: the welcome is found through the index, so the logons
# cost about the same.
#
#   sh bench/logon_welcome_compare.sh [BUILD]
#
# The million-message bases are logon_welcome_bench's (built on its first
# run, kept in ${TMPDIR:-/tmp}).
set -eu
BUILD=$(cd "${1:-build}" && pwd)
N=$BUILD/nuvarion
SIDE=$(cd "$(dirname "$0")" && pwd)/side_by_side.py
TMP=${TMPDIR:-/tmp}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$BUILD/logon_welcome_bench" --messages 1000000 \
  --benchmark_filter=NONE >/dev/null 2>&1
"$N" init "$WORK/empty" >/dev/null
printf 'Ann Caller\nsecret12\nsecret12\n\nAnn Caller\nMain Street 1\n12345 Springfield\nOregon\nusa\n+1 555 0100\n1990\nA friend\nRetro computing\nn\n\n\n' |
  "$N" run --board "$WORK/empty" --logon --raw --fast >/dev/null
printf 'Ann Caller\nsecret12\n' >"$WORK/logon.txt"
for kind in none newest oldest; do
  cp -r "$WORK/empty" "$WORK/$kind"
  cp "$TMP/nuvarion-logon-welcome-1000000-$kind"/welcome.* "$WORK/$kind/msgbase/"
done
cp "$TMP/nuvarion-logon-welcome-empty"/welcome.* "$WORK/empty/msgbase/"
cd "$WORK"
python3 "$SIDE" --reps 15 --warmup 2 \
  "empty=$N run --board empty --logon --raw --fast < logon.txt" \
  "1M-none-hers=$N run --board none --logon --raw --fast < logon.txt" \
  "1M-hers-newest=$N run --board newest --logon --raw --fast < logon.txt" \
  "1M-hers-oldest=$N run --board oldest --logon --raw --fast < logon.txt"
