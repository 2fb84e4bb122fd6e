#!/usr/bin/env python3
"""A scripted caller's whole session, over telnet on TCP and over a pipe in
line mode, timed side by side.

  telnet_session.py NUVARION BOARD REPS

Each repetition runs the same session both ways, in turn, on BOARD (a board
laid out by `nuvarion init`): a new caller signs up (name, yes to signing
up under it, password twice, the language), answers the nine questions and the follow-up gate, declines
both downloads and sees the end. The caller waits for each prompt before it
answers, as a person or a script does, so every delay between an echo and the
next prompt counts.

telnet: a listening socket on 127.0.0.1 hands the accepted connection to
`nuvarion run --telnet --utf8 --logon --fast --node auto` as its standard
input and output (as inetd does); the client here, written apart from the
board, connects, takes telnet commands out of what it reads and answers none
of them. The client's socket keeps the kernel's default (Nagle on), as most
telnet clients do.

pipe: `nuvarion run --logon --fast --node auto` on two pipes (line I/O: no
screens to pass, yes/no answered by a line).

Prints the median milliseconds of each way and their ratio. Exit status 1
when a session did not reach its end.
"""
import os
import select
import socket
import statistics
import subprocess
import sys
import time

IAC, SB, SE, WILL, WONT, DO, DONT = 255, 250, 240, 251, 252, 253, 254

ANSWERS = ["Ann Caller", "Main Street 1", "12345 Springfield", "Oregon",
           "usa", "+1 555 0100", "1990", "A friend", "Retro computing"]
PROMPTS = ["Your real name : ", "Street and number : ",
           "Postal code and city : ", "State or province : ", "Country : ",
           "Voice telephone number : ", "Year of birth : ",
           "Where did you hear of this board? : ",
           "What do you like to talk about? : "]
SCREEN_END = "Press any key to continue..."


def steps(name, telnet):
    """(text to wait for, what to type) in order; None types nothing."""
    enter = "\r\n" if telnet else "\n"
    yes = "y" if telnet else "y\n"
    out = [("Your name: ", name + enter),
           ("Sign up as %s?" % name, yes),
           ("it is not shown): ", "secret-pass" + enter),
           ("Type the password again: ", "secret-pass" + enter),
           ("Your choice (1-2, Enter for 1): ", enter)]
    if telnet:
        out.append((SCREEN_END, enter))  # the welcome screen
    for prompt, answer in zip(PROMPTS, ANSWERS):
        out.append((prompt, answer + enter))
    key = "n" if telnet else "n\n"
    out += [("tell us about your business? : ", key),
            ("Download the rules of this board?", key),
            ("Download the board information?", key)]
    out.append(("Enjoy the board!", None))
    if telnet:
        out.append((SCREEN_END, enter))  # the closing screen
    return out


class Reader:
    """What the board sent, telnet commands taken out when asked."""

    def __init__(self, telnet):
        self.telnet = telnet
        self.text = bytearray()
        self.state = 0  # 0 data, 1 after IAC, 2 option byte, 3 in SB, 4 SB IAC

    def feed(self, data):
        if not self.telnet:
            self.text += data
            return
        for b in data:
            if self.state == 0:
                if b == IAC:
                    self.state = 1
                else:
                    self.text.append(b)
            elif self.state == 1:
                if b == IAC:
                    self.text.append(b)
                    self.state = 0
                elif b in (WILL, WONT, DO, DONT):
                    self.state = 2
                elif b == SB:
                    self.state = 3
                else:
                    self.state = 0
            elif self.state == 2:
                self.state = 0
            elif self.state == 3:
                if b == IAC:
                    self.state = 4
            else:
                self.state = 0 if b == SE else 3


def converse(read_fd, write, telnet, script):
    """Runs the script; True when every text was seen."""
    reader = Reader(telnet)
    seen = 0
    for expect, typed in script:
        want = expect.encode()
        while reader.text.find(want, seen) < 0:
            ready, _, _ = select.select([read_fd], [], [], 20)
            if not ready:
                sys.stderr.write("never saw %r\n" % expect)
                return False
            data = os.read(read_fd, 65536)
            if not data:
                sys.stderr.write("the line closed before %r\n" % expect)
                return False
            reader.feed(data)
        seen = reader.text.find(want, seen) + len(want)
        if typed is not None:
            write(typed.encode())
    # To the end of the line.
    while True:
        ready, _, _ = select.select([read_fd], [], [], 20)
        if not ready or not os.read(read_fd, 65536):
            return True


def telnet_session(nuv, board, name):
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    client = socket.create_connection(listener.getsockname())
    server, _ = listener.accept()
    listener.close()
    start = time.perf_counter()
    board_proc = subprocess.Popen(
        [nuv, "run", "--telnet", "--utf8", "--logon", "--fast", "--node",
         "auto", "--board", board],
        stdin=server, stdout=server, stderr=subprocess.DEVNULL)
    server.close()
    ok = converse(client.fileno(), client.sendall, True, steps(name, True))
    client.close()
    ok = board_proc.wait() == 0 and ok
    return time.perf_counter() - start, ok


def pipe_session(nuv, board, name):
    start = time.perf_counter()
    board_proc = subprocess.Popen(
        [nuv, "run", "--logon", "--fast", "--node", "auto", "--board", board],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
        stderr=subprocess.DEVNULL, bufsize=0)

    def write(data):
        board_proc.stdin.write(data)

    ok = converse(board_proc.stdout.fileno(), write, False, steps(name, False))
    board_proc.stdin.close()
    ok = board_proc.wait() == 0 and ok
    return time.perf_counter() - start, ok


def main(args):
    nuv, board, reps = args[0], args[1], int(args[2])
    times = {"telnet": [], "pipe": []}
    ways = [("telnet", telnet_session), ("pipe", pipe_session)]
    for r in range(reps + 1):  # the first round warms up
        for way, run in (ways if r % 2 == 0 else ways[::-1]):
            took, ok = run(nuv, board, "Bench %s %d %d" % (way, os.getpid(), r))
            if not ok:
                sys.stderr.write("the %s session %d did not end\n" % (way, r))
                return 1
            if r > 0:
                times[way].append(took)
    t = statistics.median(times["telnet"]) * 1e3
    p = statistics.median(times["pipe"]) * 1e3
    print("telnet %.2f ms  pipe %.2f ms  ratio %.2f" % (t, p, t / p))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
