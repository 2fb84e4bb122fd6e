#!/usr/bin/env python3
"""A telnet caller of its own, written apart from the board: it speaks only
the little of RFC 854 it needs and answers no negotiation.

  telnet_caller.py PORT commands nop|mixed
      Sends a telnet command every 200 ms and nothing else, until the board
      closes the connection; prints the seconds that took.
  telnet_caller.py PORT hangup TEXT FILE
      Types TEXT (each newline as Enter, CR LF), then hangs up (closes the
      connection) as soon as FILE exists; prints "hung up".

The board's output is read and thrown away all the while, so it never waits
on a full connection.
"""
import os
import select
import socket
import sys
import time

IAC, NOP, AYT, SB, SE, WILL, DO = 255, 241, 246, 250, 240, 251, 253

# One command each time round: a lone NOP, or the kinds of IAC sequence a
# client's software sends on its own.
COMMANDS = {
    'nop': [bytes([IAC, NOP])],
    'mixed': [bytes([IAC, NOP]), bytes([IAC, AYT]), bytes([IAC, WILL, 31]),
              bytes([IAC, DO, 99]), bytes([IAC, SB, 24, 0, IAC, SE])],
}


def drain(sock, seconds):
    """Reads for up to `seconds`; False once the board closed the line."""
    ready, _, _ = select.select([sock], [], [], seconds)
    if ready:
        try:
            return len(sock.recv(65536)) > 0
        except ConnectionResetError:
            return False
    return True


def main():
    port, mode = int(sys.argv[1]), sys.argv[2]
    sock = socket.create_connection(('127.0.0.1', port))
    start = time.monotonic()
    if mode == 'commands':
        cycle = COMMANDS[sys.argv[3]]
        n = 0
        next_at = start
        while time.monotonic() - start < 60:
            now = time.monotonic()
            if now >= next_at:
                try:
                    sock.sendall(cycle[n % len(cycle)])
                except (BrokenPipeError, ConnectionResetError):
                    break
                n += 1
                next_at += 0.2
            if not drain(sock, max(0.0, next_at - time.monotonic())):
                break
        print('%.2f' % (time.monotonic() - start))
    elif mode == 'hangup':
        sock.sendall(sys.argv[3].replace('\n', '\r\n').encode('utf-8'))
        while not os.path.exists(sys.argv[4]):
            if time.monotonic() - start > 60 or not drain(sock, 0.05):
                print('board closed the line first')
                return 1
        sock.close()
        print('hung up')
    return 0


if __name__ == '__main__':
    sys.exit(main())
