#!/usr/bin/env python3
"""A telnet caller of its own, written apart from the board: it speaks only
the little of RFC 854 it needs and answers no negotiation.

  telnet_caller.py [--cursor utf8|cp437|none] PORT MODE ...

--cursor says what kind of terminal the caller is: it answers a cursor
position request (ESC [6n) as a UTF-8 terminal would (the default: every
character one column), as a code page 437 terminal would (every byte one
column), or not at all (a client that knows no ANSI requests).

Modes:
  commands nop|mixed
      Sends a telnet command every 200 ms and nothing else, until the board
      closes the connection; prints the seconds that took.
  hangup TEXT FILE
      Types TEXT (each newline as Enter, CR LF), then hangs up (closes the
      connection) as soon as FILE exists; prints "hung up".
  flood TEXT SECONDS
      Waits until the board shows TEXT, then sends cursor position reports
      (ESC [1;1R) as fast as the line takes them, answering nothing else,
      until the board closes the connection or SECONDS pass; prints the
      seconds the flood lasted and "closed" or "open".
  talk STEP...
      Each STEP is "expect:BYTES" (waits, 20 s at most, until what the
      board sent since the last expect holds BYTES) or "type:BYTES" (sends
      them as they are). Then hangs up and writes everything the board sent,
      telnet commands taken out, to standard output. Exit status 3 when an
      expect was not met.

The board's output is read all the while, so it never waits on a full
connection.
"""
import os
import select
import socket
import sys
import time

IAC, NOP, AYT, SB, SE, WILL, WONT, DO, DONT = 255, 241, 246, 250, 240, 251, 252, 253, 254

# One command each time round: a lone NOP, or the kinds of IAC sequence a
# client's software sends on its own.
COMMANDS = {
    'nop': [bytes([IAC, NOP])],
    'mixed': [bytes([IAC, NOP]), bytes([IAC, AYT]), bytes([IAC, WILL, 31]),
              bytes([IAC, DO, 99]), bytes([IAC, SB, 24, 0, IAC, SE])],
}


class Terminal:
    """Just enough of a screen to know the cursor's column on one line."""

    def __init__(self, kind):
        self.kind = kind
        self.column = 0  # 0 is the first column
        self.seq = None  # bytes of an escape sequence being read

    def feed(self, data):
        """Takes what the board shows; returns what the terminal answers."""
        answer = b''
        for b in data:
            if self.seq is not None:
                self.seq.append(b)
                if len(self.seq) == 2 and b != ord('['):
                    self.seq = None
                elif len(self.seq) > 2 and 0x40 <= b <= 0x7E:
                    answer += self.sequence(bytes(self.seq))
                    self.seq = None
                continue
            if b == 0x1B:
                self.seq = bytearray([b])
            elif b == ord('\r'):
                self.column = 0
            elif b == 0x08:
                self.column = max(0, self.column - 1)
            elif b < 0x20 or b == 0x7F:
                pass
            elif self.kind == 'utf8' and 0x80 <= b < 0xC0:
                pass  # a continuation byte: the same character
            else:
                self.column += 1
        return answer

    def sequence(self, seq):
        params, final = seq[2:-1], seq[-1:]
        count = int(params) if params.isdigit() else 1
        if final == b'n' and params == b'6':
            if self.kind == 'none':
                return b''
            return b'\x1b[1;%dR' % (self.column + 1)
        if final == b'D':
            self.column = max(0, self.column - count)
        elif final == b'C':
            self.column += count
        elif final == b'H':
            self.column = 0
        return b''


class Line:
    """The connection, telnet commands taken out of what the board sends."""

    def __init__(self, port, terminal):
        self.sock = socket.create_connection(('127.0.0.1', port))
        self.terminal = terminal
        self.shown = bytearray()  # all the board sent, commands taken out
        self.state = 'data'

    def send(self, data):
        self.sock.sendall(data)

    def pump(self, seconds):
        """Reads for up to `seconds`; False once the board closed the line."""
        ready, _, _ = select.select([self.sock], [], [], seconds)
        if not ready:
            return True
        try:
            data = self.sock.recv(65536)
        except ConnectionResetError:
            return False
        if not data:
            return False
        text = bytearray()
        for b in data:
            if self.state == 'data':
                if b == IAC:
                    self.state = 'iac'
                else:
                    text.append(b)
            elif self.state == 'iac':
                if b == IAC:
                    text.append(b)
                    self.state = 'data'
                elif b in (WILL, WONT, DO, DONT):
                    self.state = 'option'
                elif b == SB:
                    self.state = 'sb'
                else:
                    self.state = 'data'
            elif self.state == 'option':
                self.state = 'data'
            elif self.state == 'sb':
                if b == IAC:
                    self.state = 'sb-iac'
            elif self.state == 'sb-iac':
                self.state = 'data' if b == SE else 'sb'
        self.shown += text
        answer = self.terminal.feed(bytes(text))
        if answer:
            try:
                self.send(answer)
            except (BrokenPipeError, ConnectionResetError):
                return False
        return True


def talk(line, steps):
    status = 0
    seen = 0
    for step in steps:
        kind, _, arg = step.partition(b':')
        if kind == b'type':
            line.send(arg)
            continue
        start = time.monotonic()
        while line.shown.find(arg, seen) < 0:
            if time.monotonic() - start > 20 or not line.pump(0.05):
                sys.stderr.write('never saw %r\n' % arg)
                status = 3
                break
        if status:
            break
        seen = line.shown.find(arg, seen) + len(arg)
    line.sock.close()
    sys.stdout.buffer.write(bytes(line.shown))
    return status


def flood(line, text, seconds):
    start = time.monotonic()
    while line.shown.find(text) < 0:
        if time.monotonic() - start > 20 or not line.pump(0.05):
            sys.stderr.write('never saw %r\n' % text)
            return 3
    block = b'\x1b[1;1R' * 10000
    line.sock.setblocking(False)
    start = time.monotonic()
    closed = False
    pending = b''
    while not closed and time.monotonic() - start < seconds:
        readable, writable, _ = select.select([line.sock], [line.sock], [],
                                              0.1)
        if readable:
            try:
                if not line.sock.recv(65536):
                    closed = True
            except BlockingIOError:
                pass
            except ConnectionResetError:
                closed = True
        if writable and not closed:
            if not pending:
                pending = block
            try:
                pending = pending[line.sock.send(pending):]
            except BlockingIOError:
                pass
            except (BrokenPipeError, ConnectionResetError):
                closed = True
    print('%.2f %s' % (time.monotonic() - start,
                       'closed' if closed else 'open'))
    return 0


def main():
    args = [os.fsencode(a) for a in sys.argv[1:]]
    cursor = 'utf8'
    if args[0] == b'--cursor':
        cursor = args[1].decode()
        args = args[2:]
    port, mode = int(args[0]), args[1].decode()
    line = Line(port, Terminal(cursor))
    start = time.monotonic()
    if mode == 'commands':
        cycle = COMMANDS[args[2].decode()]
        n = 0
        next_at = start
        while time.monotonic() - start < 60:
            now = time.monotonic()
            if now >= next_at:
                try:
                    line.send(cycle[n % len(cycle)])
                except (BrokenPipeError, ConnectionResetError):
                    break
                n += 1
                next_at += 0.2
            if not line.pump(max(0.0, next_at - time.monotonic())):
                break
        print('%.2f' % (time.monotonic() - start))
    elif mode == 'hangup':
        line.send(args[2].replace(b'\n', b'\r\n'))
        while not os.path.exists(args[3]):
            if time.monotonic() - start > 60 or not line.pump(0.05):
                print('board closed the line first')
                return 1
        line.sock.close()
        print('hung up')
    elif mode == 'flood':
        return flood(line, args[2], float(args[3]))
    elif mode == 'talk':
        return talk(line, args[2:])
    return 0


if __name__ == '__main__':
    sys.exit(main())
