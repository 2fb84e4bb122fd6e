#!/usr/bin/env python3
"""Inputs for bench/compare.sh.

  bench_data.py template OUT SIZE EVERY CODES   DOS text of SIZE bytes in
      72-byte lines, a code (~ and the next of CODES in turn) every EVERY
      bytes (none when EVERY is 0)
  bench_data.py limits OUT RECORDS LEVEL [TIMES]  LIMITS.PRO of RECORDS
      records, only the last for LEVEL (60 minutes, 2000 KB); TIMES copies
      of it one after the other
  bench_data.py codes OUT COUNT                 COUNT ~T and ~K codes in turn
  bench_data.py board DIR                       turns a board made by
      `nuvarion init` into the one of a whole run: nine follow-up questions
      and a 4 KB welcome template holding every code
"""
import os
import struct
import sys


def template(out, size, every, codes):
    line = bytes(97 + i % 26 for i in range(70)) + b"\r\n"
    buf = bytearray((line * (size // len(line) + 1))[:size])
    if every:
        k = 0
        for pos in range(every - 2, size - 1, every):
            while buf[pos] in b"\r\n" or buf[pos + 1] in b"\r\n":
                pos -= 1
            buf[pos] = ord("~")
            buf[pos + 1] = ord(codes[k % len(codes)])
            k += 1
    with open(out, "wb") as f:
        f.write(buf)


def limits(out, records, level, times=1):
    other = b"".join(struct.pack("<HhH22x", 1000 + i % 30000, 1, 1)
                     for i in range(records - 1))
    data = other + struct.pack("<HhH22x", level, 60, 2000)
    with open(out, "wb") as f:
        for _ in range(times):
            f.write(data)


def codes(out, count):
    text = b""
    for i in range(count):
        text += b"~T" if i % 2 == 0 else b"~K"
        text += b"\r\n" if i % 10 == 9 else b" "
    with open(out, "wb") as f:
        f.write(text)


def board(path):
    with open(os.path.join(path, "NUVARION.INI"), "ab") as f:
        for i in range(5, 10):
            f.write(b"bquestion%d=Follow-up question number %d\r\n"
                    b"blength%d=25\r\nbinputmode%d=0\r\n" % (i, i, i, i))
    every = ["~N", "~S", "~L", "~X", "~E", "~T", "~K", "~~"]
    text, i = b"", 0
    while len(text) < 4096 - 80:
        words = " ".join(every[(i + j) % 8] for j in range(8))
        text += (f"Line {i:02d}: {words} and a few plain words.").encode() + b"\r\n"
        i += 1
    text += b"." * (4096 - len(text) - 2) + b"\r\n"
    with open(os.path.join(path, "text", "WELCOME.TXT"), "wb") as f:
        f.write(text)


def main(argv):
    what = argv[1] if len(argv) > 1 else ""
    if what == "template" and len(argv) == 6:
        template(argv[2], int(argv[3]), int(argv[4]), argv[5])
    elif what == "limits" and len(argv) in (5, 6):
        limits(argv[2], int(argv[3]), int(argv[4]),
               int(argv[5]) if len(argv) == 6 else 1)
    elif what == "codes" and len(argv) == 4:
        codes(argv[2], int(argv[3]))
    elif what == "board" and len(argv) == 3:
        board(argv[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
