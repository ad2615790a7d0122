#!/usr/bin/python3
"""Terminal-side figures of the editor, measured on a pseudo-terminal of 80x25:
bytes sent for one Down inside the window and for one PgDn, and resident memory
with 20 windows open on a large table. Run by `make bench`.

usage: terminal_figures.py BINARY [MEGABYTES]
"""
import fcntl
import os
import pty
import select
import struct
import sys
import tempfile
import termios
import time

F3 = b"\x1bOR"
DOWN = b"\x1b[B"
PGDN = b"\x1b[6~"
F10 = b"\x1b[21~"


def make_table(path, megabytes):
    """A table of 100-byte records: C(40), N(10,2), D(8), C(40), L(1)."""
    fields = [(b"NAME", b"C", 40, 0), (b"AMOUNT", b"N", 10, 2), (b"DAY", b"D", 8, 0),
              (b"NOTE", b"C", 40, 0), (b"FLAG", b"L", 1, 0)]
    record_length = 1 + sum(f[2] for f in fields)
    count = megabytes * 1024 * 1024 // record_length
    header_length = 32 * len(fields) + 33
    with open(path, "wb") as out:
        out.write(struct.pack("<BBBBIHH20x", 3, 126, 12, 12, count, header_length, record_length))
        for name, kind, length, decimals in fields:
            out.write(struct.pack("<11sc4xBB14x", name, kind, length, decimals))
        out.write(b"\r")
        block = bytearray()
        for i in range(1000):
            block += b" " + (b"Name %d" % i).ljust(40) + (b"%10.2f" % (i * 1.5)) + b"20261212"
            block += (b"note %d" % i).ljust(40) + b"T"
        full, rest = divmod(count, 1000)
        for _ in range(full):
            out.write(block)
        out.write(block[: rest * record_length])
        out.write(b"\x1a")
    return count


class Session:
    def __init__(self, binary, args, cwd, env):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(cwd)
            os.execve(binary, [binary] + args, env)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.kill(self.pid, 28)  # SIGWINCH

    def drain(self, quiet=0.4, limit=30.0):
        """Reads until the program has been quiet for `quiet` seconds; returns the bytes."""
        data = b""
        end = time.time() + limit
        while time.time() < end:
            ready, _, _ = select.select([self.fd], [], [], quiet)
            if not ready:
                break
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            data += chunk
        return data

    def send(self, keys, quiet=0.4):
        os.write(self.fd, keys)
        return self.drain(quiet)

    def rss_kib(self):
        with open("/proc/%d/status" % self.pid) as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return -1

    def finish(self):
        os.write(self.fd, F10)
        self.drain()
        _, status = os.waitpid(self.pid, 0)
        return os.waitstatus_to_exitcode(status)


def main():
    binary = os.path.abspath(sys.argv[1])
    megabytes = int(sys.argv[2]) if len(sys.argv) > 2 else 1024
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ, TERM="xterm-256color", XDG_CONFIG_HOME=folder, TABULON_PRINTER=os.devnull)
        small = os.path.join(folder, "SMALL.DBF")
        make_table(small, 1)
        session = Session(binary, ["SMALL.DBF"], folder, env)
        session.drain(1.0)
        down = [len(session.send(DOWN)) for _ in range(5)]
        pgdn = [len(session.send(PGDN)) for _ in range(5)]
        session.finish()
        print("bytes for one Down inside the window: %s (median %d)" % (down, sorted(down)[2]))
        print("bytes for one PgDn: %s (median %d)" % (pgdn, sorted(pgdn)[2]))

        big = os.path.join(folder, "BIG.DBF")
        count = make_table(big, megabytes)
        session = Session(binary, ["BIG.DBF"], folder, env)
        session.drain(1.0)
        for _ in range(19):
            session.send(F3, 0.3)
            session.send(b"BIG.DBF\r", 0.6)
        session.send(PGDN)
        print("resident memory, 20 windows on a %d MB table of %d records: %.1f MB"
              % (os.path.getsize(big) // (1024 * 1024), count, session.rss_kib() / 1024.0))
        print("exit status after F10: %d" % session.finish())


if __name__ == "__main__":
    main()
