#!/usr/bin/env python3
"""Times commands side by side in one run, interleaved, and prints medians.

  side_by_side.py [--reps N] [--warmup N] [--base NAME] NAME=COMMAND ...

COMMAND is split like a shell line but never run by a shell; a trailing
"< FILE" and/or "> FILE" redirect its standard input and output (default
/dev/null for both). Every repetition runs each command once, in an order
that rotates from one repetition to the next, so that a burst of load on a
shared machine falls on all of them alike. Prints, per command, the median
wall time, the median CPU time (user + system) and the ratio of its median
wall time to that of --base (the first command by default). --record FILE
appends one JSON line per command to FILE.

Peak memory is not taken here: a child started from this process inherits
the interpreter's high-water mark; compare.sh uses /usr/bin/time for it.
"""
import json
import os
import shlex
import statistics
import sys
import time


def parse(entry):
    name, _, line = entry.partition("=")
    words = shlex.split(line)
    stdin = stdout = os.devnull
    while len(words) >= 2 and words[-2] in ("<", ">"):
        if words[-2] == "<":
            stdin = words[-1]
        else:
            stdout = words[-1]
        words = words[:-2]
    return {"name": name, "argv": words, "stdin": stdin, "stdout": stdout,
            "wall": [], "cpu": []}


def run_once(cmd):
    actions = [
        (os.POSIX_SPAWN_OPEN, 0, cmd["stdin"], os.O_RDONLY, 0),
        (os.POSIX_SPAWN_OPEN, 1, cmd["stdout"],
         os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644),
    ]
    start = time.perf_counter_ns()
    pid = os.posix_spawnp(cmd["argv"][0], cmd["argv"], os.environ,
                          file_actions=actions)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter_ns() - start
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit(f"{cmd['name']}: {' '.join(cmd['argv'])} ended with {code}")
    return wall / 1e9, usage.ru_utime + usage.ru_stime


def main(args):
    reps, warmup, base, record = 11, 1, None, None
    entries = []
    while args:
        a = args.pop(0)
        if a == "--reps":
            reps = int(args.pop(0))
        elif a == "--warmup":
            warmup = int(args.pop(0))
        elif a == "--base":
            base = args.pop(0)
        elif a == "--record":
            record = args.pop(0)
        else:
            entries.append(a)
    cmds = [parse(s) for s in entries]
    if not cmds:
        sys.exit(__doc__)
    for _ in range(warmup):
        for c in cmds:
            run_once(c)
    for r in range(reps):
        k = r % len(cmds)
        for c in cmds[k:] + cmds[:k]:
            wall, cpu = run_once(c)
            c["wall"].append(wall)
            c["cpu"].append(cpu)
    ref = next((c for c in cmds if c["name"] == base), cmds[0])
    ref_wall = statistics.median(ref["wall"])
    for c in cmds:
        wall = statistics.median(c["wall"])
        cpu = statistics.median(c["cpu"])
        c["ratio"] = wall / ref_wall
        print(f"  {c['name']:<24} {wall * 1e3:10.2f} ms wall {cpu * 1e3:10.2f} ms cpu"
              f"  {c['ratio']:6.2f} x {ref['name']}")
        if record:
            with open(record, "a") as f:
                f.write(json.dumps({"name": c["name"], "wall_ms": wall * 1e3,
                                    "cpu_ms": cpu * 1e3, "reps": reps}) + "\n")


if __name__ == "__main__":
    main(sys.argv[1:])
