# The user base's comparisons, sourced by bench/compare.sh after its own
# sections (it uses NUV, BUILD, HERE, WORK, RESULTS, SUMMARY, SBS and the
# functions ms, div, verdict, many and check_many defined there).
#
# 6 (needs the answers file of section 2): a base of 10 callers beside one
#    of 1,000,000, both on disk, for every caller path: a new caller's whole
#    run (DIALCHEK, the companion module, at its end), a known caller's, a
#    --logon with a new name and with a returning caller's password, a door
#    call (DOOR.SYS on standard I/O) and `user show`; and the peak memory
#    of a run on each.
# 7: 64, 128 and 256 runs at once on an empty base and on one of 100,000
#    callers, with each run's time (p50, p99); 256 at once keep at least
#    80% of the throughput of 64.

USERGEN=$BUILD/user_base_bench
[ -x "$USERGEN" ] || { echo "missing $USERGEN (is Google Benchmark installed?)" >&2; exit 2; }

# The demo board, DIALCHEK.PEX and all, holding COUNT generated callers.
users_board() {  # dir count
  demo_board "$1"
  [ "$2" -eq 0 ] || "$USERGEN" --generate "$1" "$2"
}

if want 6; then
echo "== 6. The user base: 10 callers beside 1,000,000, on disk"
users_board "$WORK/users_10" 10
users_board "$WORK/users_1m" "${USERS:-1000000}"
NEW="sh $HERE/new_caller.sh $NUV"
DOOR="sh $HERE/door_caller.sh $NUV"
# A returning caller at --logon: a record with a password, made once.
for b in users_10 users_1m; do
  printf '%s\n' "Logon Returning" bench-password bench-password '' | cat - "$WORK/answers.txt" |
    "$NUV" run --board "$WORK/$b" --logon --raw --fast >/dev/null
done
printf '%s\n' "Logon Returning" bench-password | cat - "$WORK/answers.txt" >"$WORK/returning.txt"
$SBS --record "$RESULTS" \
  "new_10=$NEW $WORK/users_10 $WORK/answers.txt" \
  "new_1m=$NEW $WORK/users_1m $WORK/answers.txt" \
  "known_10=$NUV run --board $WORK/users_10 --user 'Caller 0000005' --raw --fast < $WORK/answers.txt" \
  "known_1m=$NUV run --board $WORK/users_1m --user 'Caller 0500000' --raw --fast < $WORK/answers.txt" \
  "logon_10=$NEW $WORK/users_10 $WORK/answers.txt --logon" \
  "logon_1m=$NEW $WORK/users_1m $WORK/answers.txt --logon" \
  "back_10=$NUV run --board $WORK/users_10 --logon --raw --fast < $WORK/returning.txt" \
  "back_1m=$NUV run --board $WORK/users_1m --logon --raw --fast < $WORK/returning.txt" \
  "door_10=$DOOR $WORK/users_10" \
  "door_1m=$DOOR $WORK/users_1m" \
  "show_10=$NUV user show --board $WORK/users_10 'Caller 0000005'" \
  "show_1m=$NUV user show --board $WORK/users_1m 'Caller 0500000'"
why="lookups by the name index, a B-tree three levels deeper; the rest is the same work"
verdict "6 new caller + companion module, 1,000,000 / 10 users" "$(div "$(ms new_1m)" "$(ms new_10)")" 1.2 "$why"
verdict "6 known caller's whole run, 1,000,000 / 10 users" "$(div "$(ms known_1m)" "$(ms known_10)")" 1.2 "$why"
verdict "6 --logon with a new name, 1,000,000 / 10 users" "$(div "$(ms logon_1m)" "$(ms logon_10)")" 1.2 "$why"
verdict "6 --logon, a returning caller, 1,000,000 / 10 users" "$(div "$(ms back_1m)" "$(ms back_10)")" 1.2 "$why"
verdict "6 door call (DOOR.SYS), 1,000,000 / 10 users" "$(div "$(ms door_1m)" "$(ms door_10)")" 1.2 "$why"
verdict "6 user show, 1,000,000 / 10 users" "$(div "$(ms show_1m)" "$(ms show_10)")" 1.2 "$why"
users_peak() {  # largest peak RSS in KiB of three new callers' runs on board $1
  for _ in 1 2 3; do
    /usr/bin/time -f %M sh "$HERE/new_caller.sh" "$NUV" "$1" "$WORK/answers.txt" 2>&1 >/dev/null | tail -1
  done | sort -n | tail -1
}
small_kib=$(users_peak "$WORK/users_10"); large_kib=$(users_peak "$WORK/users_1m")
echo "  peak RSS of a new caller's run: 10 users $small_kib KiB, 1,000,000 users $large_kib KiB"
verdict "6 peak RSS, new caller, 1,000,000 against 10 users (KiB more)" \
  "$((large_kib - small_kib))" 1024
if command -v strace >/dev/null; then
  for b in users_10 users_1m; do
    strace -f -w -c -e trace=fsync,fdatasync -o fsync.txt \
      sh "$HERE/new_caller.sh" "$NUV" "$WORK/$b" "$WORK/answers.txt" >/dev/null
    echo "  a new caller's run on $b: $(awk '$NF=="total"{print $4}' fsync.txt) fsync/fdatasync calls, $(awk '$NF=="total"{print $2 * 1000}' fsync.txt) ms in them (under strace)"
  done
fi
rm -rf "$WORK/users_1m"

fi

if want 7; then
echo "== 7. 64, 128 and 256 runs at once: an empty user base beside one of 100,000 callers"
users_board "$WORK/users_100k_made" 100000
med() { sort -n "$1" | sed -n 2p; }  # the middle of three
for count in 64 128 256; do
  for b in empty 100k; do : >rates.$b; : >p50.$b; : >p99.$b; done
  for round in 1 2 3; do
    for b in empty 100k; do
      if [ $b = empty ]; then users_board "$WORK/users_$b" 0
      else rm -rf "$WORK/users_$b" && cp -a "$WORK/users_100k_made" "$WORK/users_$b"; fi
      sync
      set -- $(many "$WORK/users_$b" $count)
      rate=$1
      check_many "$WORK/users_$b" $count || { echo "  $count runs, $b base, round $round: not every caller's messages"; rate=0.01; }
      echo "$rate" >>rates.$b; echo "$2" >>p50.$b; echo "$3" >>p99.$b
    done
  done
  echo "  $count at once: empty base $(med rates.empty) runs/s (p50 $(med p50.empty) ms, p99 $(med p99.empty) ms); 100,000 callers: $(med rates.100k) runs/s (p50 $(med p50.100k) ms, p99 $(med p99.100k) ms) (medians of 3 rounds, each checked)"
  verdict "7 $count runs at once, empty base / 100,000 callers (runs per second)" \
    "$(div "$(med rates.empty)" "$(med rates.100k)")" 1.5
  printf '%-62s %8s  runs/s  p50 %s ms  p99 %s ms\n' "7 $count runs at once, 100,000 callers" \
    "$(med rates.100k)" "$(med p50.100k)" "$(med p99.100k)" >>"$SUMMARY"
  [ $count -eq 64 ] && rate64=$(med rates.100k)
  [ $count -eq 256 ] && rate256=$(med rates.100k)
done
verdict "7 runs/s, 64 at once / 256 at once, 100,000 callers" "$(div "$rate64" "$rate256")" 1.25 \
  "the disk's flushes: two flushed user-base commits and the posts' per run; the record's saves queue on the write lock in the kernel"
rm -rf "$WORK/users_100k_made" "$WORK/users_empty" "$WORK/users_100k"
fi
