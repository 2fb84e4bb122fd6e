#!/usr/bin/env python3
"""A caller with a ZMODEM receiver, written apart from the board: it types
what a script says when the screen shows what the script waits for, and
when a ZMODEM sender starts (ZRQINIT) it runs lrzsz's rz and carries the
bytes between rz and the line until rz ends, as a terminal program with
ZMODEM does.

  zmodem_caller.py [options] telnet PORT STEPS
      Connects to 127.0.0.1:PORT and speaks telnet (RFC 854, 856): IAC
      doubled both ways, CR NUL for a lone CR outside binary mode, and
      every negotiation answered: ECHO and SGA are taken, BINARY is taken
      either way (with --refuse-binary refused), the rest refused.
  zmodem_caller.py [options] pty STEPS COMMAND...
      Runs COMMAND (an ssh client) on a pseudo-terminal of its own and is
      the terminal: bytes pass as they are.

STEPS is a JSON list of steps, done in order: {"wait": TEXT} waits until
the screen shows TEXT after what the previous wait found (30 s at most);
{"type": TEXT} types it (telnet-escaped); {"raw": TEXT} sends it as it is
(telnet commands). TEXT is taken as Latin-1, one byte per character. After
the last step the caller reads until the line closes (60 s at most).

Options: --recv DIR, where rz stores what it receives (default .);
--screen FILE, where everything shown on the screen is written at the end;
--slow-exit SECONDS, a receiver slow to exit (run_rz).
Prints one line per event: "board WILL BINARY" (each negotiation the board
sent), "rz started", "rz ended CODE", "line closed"; exit code 1 when a
wait times out.
"""
import json
import os
import pty
import select
import socket
import subprocess
import sys
import time

IAC, SB, SE, WILL, WONT, DO, DONT = 255, 250, 240, 251, 252, 253, 254
BINARY, ECHO, SGA = 0, 1, 3
VERBS = {WILL: 'WILL', WONT: 'WONT', DO: 'DO', DONT: 'DONT'}
NAMES = {BINARY: 'BINARY', ECHO: 'ECHO', SGA: 'SGA'}
ZRQINIT = b'**\x18B00'


sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from telnet_caller import Terminal  # noqa: E402


def event(text):
    print(text, flush=True)


class Telnet:
    """The client's side of a telnet connection."""

    def __init__(self, sock, take_binary):
        self.sock = sock
        self.local = {BINARY: take_binary, SGA: True}  # options we will do
        self.remote = {BINARY: take_binary, ECHO: True, SGA: True}
        self.local_on, self.remote_on = set(), set()
        self.state, self.verb, self.after_cr = 'data', 0, False

    def fileno(self):
        return self.sock.fileno()

    def send_raw(self, data):
        self.sock.sendall(data)

    def send(self, data):
        out = bytearray()
        for i, b in enumerate(data):
            out.append(b)
            if b == IAC:
                out.append(IAC)
            elif (b == 13 and BINARY not in self.local_on and
                  (i + 1 == len(data) or data[i + 1] != 10)):
                out.append(0)
        self.sock.sendall(bytes(out))

    def negotiate(self, verb, option):
        event('board %s %s' % (VERBS[verb], NAMES.get(option, str(option))))
        if verb in (WILL, WONT):
            on, wanted, supported = self.remote_on, verb == WILL, self.remote
            yes, no = DO, DONT
        else:
            on, wanted, supported = self.local_on, verb == DO, self.local
            yes, no = WILL, WONT
        if wanted and not supported.get(option, False):
            self.sock.sendall(bytes([IAC, no, option]))
        elif wanted and option not in on:
            on.add(option)
            self.sock.sendall(bytes([IAC, yes, option]))
        elif not wanted and option in on:
            on.discard(option)
            self.sock.sendall(bytes([IAC, no, option]))

    def recv(self):
        """The data bytes of what the line has now; None once it closed."""
        try:
            got = self.sock.recv(65536)
        except ConnectionResetError:
            return None
        if not got:
            return None
        data = bytearray()
        for b in got:
            if self.state == 'data':
                if b == IAC:
                    self.state = 'iac'
                elif self.after_cr and b == 0 and BINARY not in self.remote_on:
                    self.after_cr = False
                else:
                    self.after_cr = b == 13
                    data.append(b)
            elif self.state == 'iac':
                if b == IAC:
                    self.after_cr = False
                    data.append(b)
                    self.state = 'data'
                elif b in VERBS:
                    self.verb, self.state = b, 'verb'
                elif b == SB:
                    self.state = 'sub'
                else:
                    self.state = 'data'
            elif self.state == 'verb':
                self.negotiate(self.verb, b)
                self.state = 'data'
            elif self.state == 'sub':
                if b == IAC:
                    self.state = 'subiac'
            elif self.state == 'subiac':
                self.state = 'data' if b == SE else 'sub'
        return bytes(data)


class Pty:
    """The terminal of a program run on a pseudo-terminal."""

    def __init__(self, command):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                os.execvp(command[0], command)
            finally:
                os._exit(127)

    def fileno(self):
        return self.fd

    def send(self, data):
        while data:
            data = data[os.write(self.fd, data):]

    send_raw = send

    def recv(self):
        try:
            got = os.read(self.fd, 65536)
        except OSError:
            return None
        return got or None


def run_rz(line, first, recv_dir, slow_exit):
    """Receives with rz: `first` is what the line brought from ZRQINIT on.
    Once rz has answered the sender's ZFIN, the sender's "OO" (over and
    out) ends the transfer: rz gets nothing after it, and what follows is
    for the screen again. With `slow_exit` (seconds) the receiver is one
    that is slow to exit: as a hook-style terminal does, it goes on reading
    the line for that long after "OO" and throws away what came (rz flushes
    its terminal as it ends)."""
    rz = subprocess.Popen(['rz', '-q'], cwd=recv_dir, stdin=subprocess.PIPE,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    event('rz started')
    out = rz.stdout.fileno()
    pending = first  # from the line, for rz
    finished = False  # rz sent its ZFIN
    over = False  # the sender's "OO" went to rz
    after = b''  # from the line after "OO", for the screen
    rz_open = True
    rz_tail = b''  # the end of rz's output so far
    while True:
        if finished and b'OO' in pending:
            at = pending.index(b'OO') + 2
            pending, after = pending[:at], pending[at:]
            over = True
        if rz_open and pending:
            try:
                rz.stdin.write(pending)
                rz.stdin.flush()
            except BrokenPipeError:
                rz_open = False
            pending = b''
        if over or not rz_open:
            break
        ready, _, _ = select.select([line, out], [], [], 60)
        if not ready:
            break
        if out in ready:
            got = os.read(out, 65536)
            if not got:
                rz_open = False
                break
            # The header may come split over two reads of rz's output.
            seen = rz_tail + got
            if b'**\x18B08' in seen:
                finished = True
            rz_tail = seen[-6:]
            line.send(got)
        if line in ready:
            got = line.recv()
            if got is None:
                break
            pending += got
    if over and slow_exit:
        after = b''
        end = time.monotonic() + slow_exit
        while time.monotonic() < end:
            ready, _, _ = select.select([line], [], [],
                                        max(0, end - time.monotonic()))
            if ready and line.recv() is None:
                break
    try:
        rz.stdin.close()
    except BrokenPipeError:
        pass
    event('rz ended %d' % rz.wait(timeout=30))
    return after


def main():
    args = sys.argv[1:]
    recv_dir, screen_file, take_binary, slow_exit = '.', None, True, 0
    while args and args[0].startswith('--'):
        opt = args.pop(0)
        if opt == '--recv':
            recv_dir = args.pop(0)
        elif opt == '--screen':
            screen_file = args.pop(0)
        elif opt == '--refuse-binary':
            take_binary = False
        elif opt == '--slow-exit':
            slow_exit = float(args.pop(0))
    mode = args.pop(0)
    if mode == 'telnet':
        port = int(args.pop(0))
        steps = json.loads(args.pop(0))
        line = Telnet(socket.create_connection(('127.0.0.1', port)), take_binary)
    else:
        steps = json.loads(args.pop(0))
        line = Pty(args)

    # A UTF-8 terminal on the caller's side: it answers the board's cursor
    # position requests (the code page check at the start of a session).
    terminal = Terminal('utf8')
    screen = b''
    asked = False
    seen_to = 0  # the screen up to here was matched by earlier waits
    closed = False
    status = 0

    def read(timeout):
        nonlocal screen, closed
        ready, _, _ = select.select([line], [], [], timeout)
        if not ready:
            return
        got = line.recv()
        if got is None:
            closed = True
            return
        # The header may come split over two reads.
        tail = screen[-(len(ZRQINIT) - 1):]
        joined = tail + got
        at = joined.find(ZRQINIT)
        if at < 0:
            screen += got
            answer = terminal.feed(got)
            if answer:
                line.send(answer)
            # A machine too busy to answer the cursor requests in time gets
            # the question instead; a UTF-8 terminal's caller picks line 1.
            nonlocal asked
            if not asked and screen.find(b'Type 1 or 2: ') >= 0:
                asked = True
                line.send(b'1')
            return
        screen = screen[:len(screen) - len(tail)] + joined[:at]
        screen += run_rz(line, joined[at:], recv_dir, slow_exit)

    for step in steps:
        if 'wait' in step:
            want = step['wait'].encode('utf-8')
            end = time.monotonic() + 30
            while screen.find(want, seen_to) < 0:
                if closed or time.monotonic() > end:
                    sys.stderr.write('no "%s" on the screen:\n%s\n' % (
                        step['wait'], screen[-2000:].decode('utf-8', 'replace')))
                    status = 1
                    break
                read(0.1)
            if status:
                break
            seen_to = screen.find(want, seen_to) + len(want)
        elif 'type' in step:
            line.send(step['type'].encode('latin-1'))
        elif 'raw' in step:
            line.send_raw(step['raw'].encode('latin-1'))
    end = time.monotonic() + 60
    while not closed and not status and time.monotonic() < end:
        read(0.5)
    if closed:
        event('line closed')
    if screen_file:
        with open(screen_file, 'wb') as f:
            f.write(screen)
    return status


if __name__ == '__main__':
    sys.exit(main())
