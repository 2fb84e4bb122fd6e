#!/bin/sh
# Runs every comparison of docs/performance.md side by side, in one run, and
# prints the ratios against their limits.
#
#   sh bench/compare.sh BUILD_DIR        (make bench does this with build/)
#
# REPS (default 11) repetitions per comparison, interleaved; medians are
# quoted. ONLY="6 7" runs just those sections (the summary then holds only
# their lines); REPORTS (default 1000000) sizes the message bases of
# sections 8 and 10. Scratch files go to TMPDIR (default /tmp), a second
# board to /dev/shm; both are removed at the end. Needs python3, cat,
# unix2dos (dos2unix), /usr/bin/time; valgrind and strace where present.
#
# Every board is the demo board as `nuvarion init` lays it out, its
# companion module DIALCHEK.PEX included: it runs at the end of every
# questionnaire, so a run pays for it as a caller's does. Each summary line
# says what limits its figure.
set -eu

BUILD=$(cd "${1:?usage: sh bench/compare.sh BUILD_DIR}" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
NUV=$BUILD/nuvarion
COMPOSE=$BUILD/welcome_bench
POSTBENCH=$BUILD/jam_post_bench
BASEBENCH=$BUILD/jam_base_bench
FTNBENCH=$BUILD/ftn_bench
REPS=${REPS:-11}
ONLY=${ONLY:-1 2 3 4 5 6 7 8 9 10 11 12}
REPORTS=${REPORTS:-1000000}
want() { case " $ONLY " in *" $1 "*) return 0 ;; esac; return 1; }
SBS="python3 $HERE/side_by_side.py --reps $REPS"
DATA="python3 $HERE/bench_data.py"

for f in "$NUV" "$COMPOSE" "$POSTBENCH" "$BASEBENCH" "$FTNBENCH"; do
  [ -x "$f" ] || { echo "missing $f (is Google Benchmark installed?)" >&2; exit 2; }
done
for t in python3 cat unix2dos /usr/bin/time; do
  command -v "$t" >/dev/null || { echo "missing $t" >&2; exit 2; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/nuvarion-compare.XXXXXX")
SHM=""
if [ -d /dev/shm ] && [ -w /dev/shm ]; then SHM=$(mktemp -d /dev/shm/nuvarion-compare.XXXXXX); fi
# A run that stops early still shows the lines it measured.
trap 'status=$?; if [ $status -ne 0 ] && [ -s "$WORK/summary.txt" ]; then echo "== Summary so far"; cat "$WORK/summary.txt"; fi; rm -rf "$WORK" ${SHM:+"$SHM"}' EXIT INT TERM
RESULTS=$WORK/results.json
cd "$WORK"

# median wall time of a recorded command, in ms
ms() { python3 -c 'import json,sys; r=[json.loads(l) for l in open(sys.argv[1])]; print("%.3f" % [x for x in r if x["name"]==sys.argv[2]][-1]["wall_ms"])' "$RESULTS" "$1"; }
# A / B with two decimals
div() { python3 -c 'import sys; print("%.2f" % (float(sys.argv[1]) / float(sys.argv[2])))' "$1" "$2"; }
SUMMARY=$WORK/summary.txt
verdict() {  # goal text, measured ratio, limit[, what limits it]: measured <= limit
  ok=$(python3 -c 'import sys; print("met" if float(sys.argv[1]) <= float(sys.argv[2]) else "MISSED")' "$2" "$3")
  printf '%-62s %8s  (limit %s)  %s\n' "$1" "$2" "$3" "$ok" >>"$SUMMARY"
  [ -z "${4:-}" ] || printf '      limited by: %s\n' "$4" >>"$SUMMARY"
}
# A board as `nuvarion init` lays it out, for many new callers from one
# address (the telnet section's 127.0.0.1): no cap on new callers an hour.
demo_board() {  # dir
  rm -rf "$1" && "$NUV" init "$1" >/dev/null
  sed -i 's/^\[Board\]/[Board]\nNewCallersPerHour = 0/' "$1/board.ini"
}

if want 1; then
echo "== 1. Welcome composer on 100 MB templates, beside cat and unix2dos"
$DATA template plain.txt 100000000 0 -
# Every code except the two limits codes, whose file scan is priced in 4.
$DATA template codes.txt 100000000 100 NSLXE~
$DATA template limits_codes.txt 100000000 100 NSLXETK~
$DATA template small.txt 1000 100 NSLXETK~
$DATA limits LIMITS.PRO 16 20
$SBS --record "$RESULTS" \
  "cat=cat plain.txt > copy.txt" \
  "compose_plain=$COMPOSE --compose plain.txt ./ 20" \
  "compose_codes=$COMPOSE --compose codes.txt ./ 20" \
  "unix2dos=unix2dos -q -n plain.txt u2d.txt"
cat_ms=$(ms cat); u2d_ms=$(ms unix2dos)
verdict "1 composer, no codes / cat" "$(div "$(ms compose_plain)" "$cat_ms")" 1.5 \
  "the copy through the page cache; on disk cat waits for writeback too"
verdict "1 composer, a code every 100 bytes / cat" "$(div "$(ms compose_codes)" "$cat_ms")" 3 \
  "a million code expansions between the copies"

verdict "1 composer, no codes / unix2dos" "$(div "$(ms compose_plain)" "$u2d_ms")" 0.99
verdict "1 composer, a code every 100 bytes / unix2dos" "$(div "$(ms compose_codes)" "$u2d_ms")" 0.99
echo "  with ~T and ~K among the codes (250,000 reads of LIMITS.PRO, nothing cached):"
$SBS --reps 3 --record "$RESULTS" \
  "cat=cat plain.txt > copy.txt" \
  "compose_limits_codes=$COMPOSE --compose limits_codes.txt ./ 20"
printf '%-62s %8s  (no limit: 3 system calls a lookup)\n' \
  "1 composer, all eight codes, 250,000 of them ~T/~K / cat" \
  "$(div "$(ms compose_limits_codes)" "$(ms cat)")" >>"$SUMMARY"
peak() {  # largest peak RSS in KiB of three compositions of $1
  for _ in 1 2 3; do /usr/bin/time -f %M "$COMPOSE" --compose "$1" ./ 20 2>&1 >/dev/null | tail -1; done | sort -n | tail -1
}
small_kib=$(peak small.txt); large_kib=$(peak codes.txt)
echo "  peak RSS: 1 KB template $small_kib KiB, 100 MB template $large_kib KiB"
diff_kib=$((large_kib - small_kib)); [ $diff_kib -lt 0 ] && diff_kib=$((-diff_kib))
verdict "1 peak RSS, 100 MB against 1 KB template (KiB apart)" "$diff_kib" 1024
if [ -n "$SHM" ]; then
  # A new caller's whole run whose welcome template is the 100 MB one with
  # codes: read, composed into MSGTMP, posted to the .jdt.
  demo_board "$SHM/bigwelcome"
  cp codes.txt "$SHM/bigwelcome/text/WELCOME.TXT"
  cp codes.txt "$SHM/codes.txt"
  printf '%s\n' "Ann Caller" "Main Street 1" "12345 Springfield" Oregon usa \
    "+1 555 0100" 1990 "A friend" "Retro computing" n "" "" >"$SHM/answers.txt"
  $SBS --reps 5 --record "$RESULTS" \
    "cat_shm=sh -c 'cat $SHM/codes.txt > $SHM/copy.txt'" \
    "run_bigwelcome=sh $HERE/new_caller.sh $NUV $SHM/bigwelcome $SHM/answers.txt"
  verdict "1 whole run, 100 MB welcome with codes, /dev/shm / cat of it" \
    "$(div "$(ms run_bigwelcome)" "$(ms cat_shm)")" 3 \
    "the module's own copies: template to MSGTMP (codes expanded), MSGTMP to the .jdt"
  rm -rf "$SHM/bigwelcome" "$SHM/codes.txt" "$SHM/copy.txt" "$SHM/answers.txt"
fi
rm -f plain.txt codes.txt limits_codes.txt copy.txt u2d.txt MSGTMP

fi

if want 2; then
echo "== 2. A new caller's whole nuvarion run --raw --fast beside nuvarion --version"
demo_board "$WORK/board"
$DATA board "$WORK/board"
# DIALCHEK.PEX stays: the demo board runs it at the end of every
# questionnaire, a shell script with its own start-up (sh).
printf '%s\n' "Ann Caller" "Main Street 1" "12345 Springfield" Oregon usa \
  "+1 555 0100" 1990 "A friend" "Retro computing" y Acme "555 0101" \
  "555 0102" nothing five six seven eight nine "" "" >answers.txt
cp -a "$WORK/board" "$WORK/board_cg"  # a first call, for the instruction count
boards="disk=$WORK/board"
if [ -n "$SHM" ]; then cp -a "$WORK/board" "$SHM/board"; boards="$boards shm=$SHM/board"; fi
set --
for b in $boards; do
  # A caller the board has never seen, every time (new_caller.sh numbers
  # the names): a known caller is timed in section 6.
  set -- "$@" "run_${b%%=*}=sh $HERE/new_caller.sh $NUV ${b#*=} $WORK/answers.txt"
done
# --version through a shell as well: the runs start through new_caller.sh.
$SBS --record "$RESULTS" "version=sh -c '$NUV --version'" "$@"
ver_ms=$(ms version)
disk_ratio=$(div "$(ms run_disk)" "$ver_ms")
if [ -n "$SHM" ]; then
  verdict "2 whole run in /dev/shm / --version" "$(div "$(ms run_shm)" "$ver_ms")" 3 \
    "process starts (nuvarion, sh, DIALCHEK's sh), SQLite's open and checkpoint"

  # On disk the run waits for its flushes (user record, log, both posts):
  # the figure is shown, the limit is held against the /dev/shm one.
  printf '%-62s %8s  (fsync-bound: %s ms more than in /dev/shm)\n' \
    "2 whole run on disk / --version" "$disk_ratio" \
    "$(python3 -c 'import sys; print("%.1f" % (float(sys.argv[1]) - float(sys.argv[2])))' "$(ms run_disk)" "$(ms run_shm)")" >>"$SUMMARY"
else
  verdict "2 whole run on disk / --version" "$disk_ratio" 3
fi
if command -v strace >/dev/null; then
  strace -f -w -c -e trace=fsync,fdatasync -o fsync.txt \
    sh "$HERE/new_caller.sh" "$NUV" "$WORK/board" answers.txt >/dev/null
  echo "  one run on disk waits $(awk '$NF=="total"{print $2 * 1000}' fsync.txt) ms in fsync/fdatasync (under strace)"
fi
if command -v valgrind >/dev/null; then
  count() { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null </dev/null | awk '/refs:/{gsub(",","",$NF); print $NF}'; }
  run_ir=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$NUV" run --board "$WORK/board_cg" \
    --user "Ann Caller" --raw --fast <answers.txt 2>&1 >/dev/null | awk '/refs:/{gsub(",","",$NF); print $NF}')
  ver_ir=$(count "$NUV" --version)
  echo "  instructions (callgrind): whole run $run_ir, --version $ver_ir, the run's own $((run_ir - ver_ir))"
  printf '%-62s %8s  instructions\n' "2 whole run, first call (callgrind)" "$run_ir" >>"$SUMMARY"
fi

fi

if want 3; then
echo "== 3. A post into a base of 100,000 messages beside one into a base that starts empty"
"$POSTBENCH" --benchmark_repetitions="$REPS" --benchmark_enable_random_interleaving=true \
  --benchmark_format=json --benchmark_out=post.json --benchmark_out_format=json >/dev/null 2>post.err || {
  cat post.err >&2; exit 1; }
python3 - post.json "$SUMMARY" <<'EOF'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
med = {r["run_name"]: r["real_time"] for r in runs if r.get("aggregate_name") == "median"}
with open(sys.argv[2], "a") as out:
    for name, empty, large in (("whole post", "BM_PostMessage/2", "BM_PostMessage/1"),
                               ("append unflushed", "BM_AppendUnflushed/4", "BM_AppendUnflushed/3")):
        ratio = med[large] / med[empty]
        print(f"  {name:<24} 'empty' (a few thousand) {med[empty]:8.1f} us   100,000 messages {med[large]:8.1f} us")
        # The "empty" base is not cut back between iterations: it holds the
        # few thousand messages the run adds while it is timed.
        out.write("%-62s %8.2f  (limit 1.5)  %s\n" % (f"3 {name}, 100,000 / a few thousand",
                  ratio, "met" if ratio <= 1.5 else "MISSED"))
    out.write("      limited by: the flushes of the post (fdatasync of .jdt, .jhr, .jdx); the append itself does not grow with the base\n")
EOF

fi

if want 4; then
echo "== 4. 1,000 ~T and ~K codes, LIMITS.PRO of 10,000 records, beside cat of the same bytes"
mkdir -p limits && cd limits
$DATA limits LIMITS.PRO 10000 20
$DATA limits LIMITS.1000 10000 20 1000
$DATA codes TK.TXT 1000
$SBS --record "$RESULTS" "cat_limits=cat LIMITS.1000" "lookups=$COMPOSE --compose TK.TXT ./ 20"
verdict "4 1,000 lookups / cat of LIMITS.PRO 1,000 times" "$(div "$(ms lookups)" "$(ms cat_limits)")" 2 \
  "reading LIMITS.PRO for every code, as the module asks (3 system calls a lookup)"
cd .. && rm -rf limits

fi

# Many runs at once, for sections 5 and 7.
many() {  # board dir [count, 64 unless given] [--node auto]; prints "runs/s p50_ms p99_ms"
  dir=$1; count=${2:-64}; shift; [ $# -gt 0 ] && shift
  sed -i "s/^Nodes *=.*/Nodes = $count/" "$dir/board.ini"
  python3 "$HERE/many_runs.py" "$NUV" "$dir" "$count" "$@"
}
check_many() {  # board dir [count]: every report and welcome of the callers there, numbers unique
  dir=$1; count=${2:-64}
  for area in 1 2; do
    "$NUV" msg list --board "$dir" $area | awk 'NR > 2 { print $1 }' >numbers.$area
    [ "$(wc -l <numbers.$area)" -eq "$count" ] || { echo "area $area holds $(wc -l <numbers.$area) messages, not $count"; return 1; }
    [ "$(sort -u numbers.$area | wc -l)" -eq "$count" ] || { echo "area $area: message numbers repeat"; return 1; }
  done
  [ ! -s failed.txt ] || { echo "runs failed: $(cat failed.txt)"; return 1; }
  : >reports.txt
  for m in $(cat numbers.1); do "$NUV" msg read --board "$dir" 1 "$m" >>reports.txt; done
  "$NUV" msg list --board "$dir" 2 >welcomes.txt
  n=1
  while [ $n -le "$count" ]; do
    who=$(printf 'Caller %03d' $n)
    [ "$(grep -c "information about $who\$" reports.txt)" -eq 1 ] || { echo "not one report of $who"; return 1; }
    [ "$(grep -c "  $who  " welcomes.txt)" -eq 1 ] || { echo "not one welcome for $who"; return 1; }
    n=$((n + 1))
  done
}

if want 5; then
echo "== 5. 64 runs at once on one board: numbered nodes, and --node auto"
boards="disk=$WORK/board"
[ -n "$SHM" ] && boards="$boards shm=$SHM/board"
for b in $boards; do
  name=${b%%=*}; dir=${b#*=}
  for nodes in numbered auto; do
    demo_board "$dir"
    if [ $nodes = auto ]; then set -- --node auto; else set --; fi
    set -- $(many "$dir" 64 "$@")
    rate=$1; p50=$2; p99=$3
    if check_many "$dir"; then ok=met; else ok=MISSED; fi
    echo "  $name, $nodes nodes: $rate runs per second, a run p50 $p50 ms, p99 $p99 ms; every message there: $ok"
    printf '%-62s %8s  runs/s  p50 %s ms  p99 %s ms  %s\n' "5 64 runs at once ($name, $nodes nodes)" "$rate" "$p50" "$p99" "$ok" >>"$SUMMARY"
  done
done
printf '      limited by: %s\n' "on disk the flushes (fdatasync) of 64 runs queue at the disk; in /dev/shm the CPUs" >>"$SUMMARY"


fi

if want 6 || want 7; then
. "$HERE/user_base_compare.sh"
fi


if want 8; then
echo "== 8. msg list and answers over $REPORTS new-user reports, beside cat"
# The base is written by jam_base_bench through the board's own JAM codec in
# one process (seconds), then read from the page cache like cat reads it. It
# is a base other tools wrote to as well: 50,000 senders, 20,000 receivers,
# every tenth report without the NUVARION-ABOUT kludge.
"$NUV" init "$WORK/big" >/dev/null
"$BASEBENCH" reports "$WORK/big/msgbase/sysop" "$REPORTS" mixed
"$NUV" init "$WORK/small" >/dev/null
"$BASEBENCH" reports "$WORK/small/msgbase/sysop" 1000
B=$WORK/big/msgbase/sysop
OUT=${SHM:-$WORK}
"$NUV" answers --board "$WORK/big" >"$WORK/export.csv"
rows=$(($(wc -l <"$WORK/export.csv") - 1))
echo "  base: $(du -m "$B.jhr" | cut -f1) MB headers, $(du -m "$B.jdt" | cut -f1) MB texts; export: $rows rows, $(du -m "$WORK/export.csv" | cut -f1) MB"
$SBS --record "$RESULTS" \
  "cat_jhr=cat $B.jhr" \
  "list=$NUV msg list --board $WORK/big 1" \
  "cat_base=cat $B.jhr $B.jdt $B.jdx $B.jlr" \
  "copy_export=cat $WORK/export.csv > $OUT/copy.csv" \
  "answers=$NUV answers --board $WORK/big > $OUT/answers.csv" \
  "answers_since=$NUV answers --board $WORK/big --since 2026-12-01 > $OUT/since.csv"
verdict "8 msg list of $REPORTS messages / cat of the .jhr" "$(div "$(ms list)" "$(ms cat_jhr)")" 5 \
  "decoding every header and formatting every line; the 128-byte opening of a text (a read each) where the kludge is missing"
read_copy=$(python3 -c 'import sys; print(float(sys.argv[1]) + float(sys.argv[2]))' "$(ms cat_base)" "$(ms copy_export)")
verdict "8 answers, $rows rows / (cat of the base + copy of the export)" "$(div "$(ms answers)" "$read_copy")" 5 \
  "splitting and quoting every cell"
printf '%-62s %8s  (texts of December only are read)\n' \
  "8 answers --since 2026-12-01 / answers of the whole base" "$(div "$(ms answers_since)" "$(ms answers)")" >>"$SUMMARY"
rss() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
rss_apart() {  # what, then the command without its board and its area
  what=$1; shift
  a=$(rss "$NUV" "$@" "$WORK/small" ${AREA:-}); b=$(rss "$NUV" "$@" "$WORK/big" ${AREA:-})
  echo "  peak RSS of $what: 1,000 reports $a KiB, $REPORTS reports $b KiB"
  d=$((b - a)); [ $d -lt 0 ] && d=$((-d))
  verdict "8 peak RSS of $what, $REPORTS against 1,000 reports (KiB apart)" "$d" 1024
}
AREA=1 rss_apart "msg list" msg list --board
rss_apart answers answers --board
rm -rf "$WORK/big" "$WORK/small" "$WORK/export.csv" "$OUT/copy.csv" "$OUT/answers.csv" "$OUT/since.csv"
fi

if want 9; then
echo "== 9. A post of a 100 MB MSGTMP end to end, beside cat of it"
# In /dev/shm where there is one: what is left is the post's own work. Each
# repetition starts from an empty base (rm on both sides, so both pay it).
P=${SHM:-$WORK}/post
"$NUV" init "$P" >/dev/null
$DATA template "$P/node1/MSGTMP" 100000000 0 -
mkdir -p "$P/small" && head -c 1000 "$P/node1/MSGTMP" >"$P/small/MSGTMP"
$SBS --record "$RESULTS" \
  "cat_msgtmp=sh -c 'rm -f $P/copy; cat $P/node1/MSGTMP > $P/copy'" \
  "post=sh -c 'rm -f $P/msgbase/welcome.*; $BASEBENCH post $P 2 $P/node1/'"
verdict "9 post of 100 MB, MSGTMP to .jdt / cat of it" "$(div "$(ms post)" "$(ms cat_msgtmp)")" 3 \
  "the copy through the page cache (on disk add its fdatasync calls)"
peak_post() {  # largest peak RSS in KiB of three posts of $1/MSGTMP
  for _ in 1 2 3; do rm -f "$P"/msgbase/welcome.*; /usr/bin/time -f %M "$BASEBENCH" post "$P" 2 "$1/" 2>&1 | tail -1; done | sort -n | tail -1
}
small_kib=$(peak_post "$P/small"); large_kib=$(peak_post "$P/node1")
echo "  peak RSS: post of 1 KB $small_kib KiB, of 100 MB $large_kib KiB"
d=$((large_kib - small_kib)); [ $d -lt 0 ] && d=$((-d))
verdict "9 peak RSS, 100 MB against 1 KB post (KiB apart)" "$d" 1024
rm -rf "$P"
fi

if want 10; then
EXPORTS=${EXPORTS:-100000}
echo "== 10. Every export format over $EXPORTS reports, each beside cat of the base and a copy of its own output"
E=$WORK/exports
"$NUV" init "$E" >/dev/null
"$BASEBENCH" reports "$E/msgbase/sysop" "$EXPORTS" mixed
B=$E/msgbase/sysop
OUT=${SHM:-$WORK}
for f in answers:csv answers:json answers:jsonl applications:text applications:csv applications:json applications:jsonl; do
  cmd=${f%%:*}; format=${f#*:}
  "$NUV" "$cmd" --board "$E" --format "$format" >"$WORK/export.$format"
  $SBS --record "$RESULTS" \
    "floor_${cmd}_$format=sh -c 'cat $B.jhr $B.jdt $B.jdx > /dev/null; cat $WORK/export.$format > $OUT/copy.$format'" \
    "${cmd}_$format=$NUV $cmd --board $E --format $format > $OUT/out.$format"
  verdict "10 $cmd --format $format / its floor" "$(div "$(ms "${cmd}_$format")" "$(ms "floor_${cmd}_$format")")" 3 \
    "decoding headers and texts, splitting answers, escaping and quoting every cell"
  rm -f "$WORK/export.$format" "$OUT/copy.$format" "$OUT/out.$format"
done
rm -rf "$E"
fi

if want 11; then
echo "== 11. A scripted telnet session (sign-up, ten answers, the end) beside the same session on a pipe"
demo_board "$WORK/telnet"
line=$(python3 "$HERE/telnet_session.py" "$NUV" "$WORK/telnet" "$REPS")
echo "  $line (medians of $REPS, interleaved)"
verdict "11 telnet session on TCP / the same on a pipe in line mode" "$(echo "$line" | awk '{print $NF}')" 1.2 \
  "the telnet line's negotiation and ANSI screens; Nagle is off (TCP_NODELAY) and each echo leaves with its prompt"
rm -rf "$WORK/telnet"
echo "== 12. ftn toss of a packet of 100,000 echo messages, and ftn scan of as many, beside cat of the packet"
# In /dev/shm where there is one. Each toss starts from an empty area and
# each scan from its messages unsent (a copy of the .jhr put back), each cat
# from no copy: every side pays its own setup.
F=${SHM:-$WORK}/ftn
mkdir -p "$F"
fido_board() {  # DIR: a demo board whose echo area 4 is linked with 2:280/2
  "$NUV" init "$1" >/dev/null
  printf 'Tag = NUVARION.TEST\nLinks = 2:280/2\n[FidoNet]\n[Link 2:280/2]\nPacketPassword = s3cret\n' >>"$1/board.ini"
  mkdir -p "$1/inbound"
}
for n in 100000 1000; do
  fido_board "$F/toss$n"; fido_board "$F/scan$n"
  "$FTNBENCH" packet "$F/echo$n.pkt" $n
  "$FTNBENCH" local "$F/scan$n" $n
done
echo "  the packet: $(wc -c <"$F/echo100000.pkt") bytes"
$SBS --record "$RESULTS" \
  "cat_packet=sh -c 'rm -f $F/copy; cat $F/echo100000.pkt > $F/copy'" \
  "toss=$FTNBENCH toss $F/toss100000 $F/echo100000.pkt" \
  "scan=$FTNBENCH scan $F/scan100000"
verdict "12 ftn toss of 100,000 echo messages / cat of the packet" "$(div "$(ms toss)" "$(ms cat_packet)")" 5
verdict "12 ftn scan of 100,000 echo messages / cat of the packet" "$(div "$(ms scan)" "$(ms cat_packet)")" 5
peak_ftn() {  # largest peak RSS in KiB of three runs of ftn_bench "$@"
  for _ in 1 2 3; do /usr/bin/time -f %M "$FTNBENCH" "$@" 2>&1 | tail -1; done | sort -n | tail -1
}
for what in toss scan; do
  if [ $what = toss ]; then
    small_kib=$(peak_ftn toss "$F/toss1000" "$F/echo1000.pkt"); large_kib=$(peak_ftn toss "$F/toss100000" "$F/echo100000.pkt")
  else
    small_kib=$(peak_ftn scan "$F/scan1000"); large_kib=$(peak_ftn scan "$F/scan100000")
  fi
  echo "  peak RSS of ftn $what: 1,000 messages $small_kib KiB, 100,000 messages $large_kib KiB"
  d=$((large_kib - small_kib)); [ $d -lt 0 ] && d=$((-d))
  verdict "12 peak RSS of ftn $what, 100,000 against 1,000 messages (KiB apart)" "$d" 1024
done
rm -rf "$F"
fi

echo "== Summary (medians of $REPS interleaved repetitions)"
cat "$SUMMARY"
! grep -q MISSED "$SUMMARY"
