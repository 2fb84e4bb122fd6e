#!/usr/bin/env python3
"""COUNT new callers' whole runs at once on one board, for bench/compare.sh.

  many_runs.py NUVARION BOARD COUNT [--node auto]

Starts every run before waiting for any (`nuvarion run --raw --fast`, caller
"Caller NNN" on node NNN, or each on the lowest free node with --node auto)
and times each from its start to its end. Prints one line:

  RUNS_PER_SECOND P50_MS P99_MS

and writes the callers whose run failed to failed.txt (empty when none).
"""
import os
import statistics
import subprocess
import sys
import time

ANSWERS = ("Main Street {n}\n12345 Springfield\nOregon\nusa\n+1 555 0100\n"
           "1990\nA friend\nRetro computing\nn\n\n\n")


def percentile(values, p):
    ordered = sorted(values)
    k = min(len(ordered) - 1, max(0, round(p / 100 * len(ordered) + 0.5) - 1))
    return ordered[k]


def main(args):
    nuv, board, count = args[0], args[1], int(args[2])
    auto = args[3:] == ["--node", "auto"]
    runs = []
    start = time.perf_counter()
    for n in range(1, count + 1):
        name = "Caller %03d" % n
        node = "auto" if auto else str(n)
        began = time.perf_counter()
        p = subprocess.Popen(
            [nuv, "run", "--board", board, "--user", name, "--node", node,
             "--raw", "--fast"],
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        # A pipe holds all the answers: the run reads them at its pace.
        p.stdin.write((name + "\n" + ANSWERS.format(n=n)).encode())
        p.stdin.close()
        runs.append((name, p, began))
    took, failed = [], []
    for name, p, began in runs:
        if p.wait() != 0:
            failed.append(name)
        took.append(time.perf_counter() - began)
    total = time.perf_counter() - start
    with open("failed.txt", "w") as f:
        f.writelines(name + "\n" for name in failed)
    print("%.1f %.1f %.1f" % (count / total,
                              statistics.median(took) * 1e3,
                              percentile(took, 99) * 1e3))


if __name__ == "__main__":
    main(sys.argv[1:])
