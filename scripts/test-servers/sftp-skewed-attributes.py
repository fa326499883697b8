#!/usr/bin/python3
"""OpenSSH's sftp-server behind a proxy that reports the modification time of
a file one second later in the replies to stat, lstat and fstat than in the
folder listings (which pass unchanged), as some SFTP servers do. The test
server's sshd runs it in place of its SFTP subsystem on a port of its own.
Speaks SFTP on stdin and stdout, like the server it wraps."""
import os
import struct
import subprocess
import sys
import threading

SERVER = "/usr/lib/openssh/sftp-server"
FXP_ATTRS = 105
ATTR_SIZE, ATTR_UIDGID, ATTR_PERMISSIONS, ATTR_ACMODTIME = 0x1, 0x2, 0x4, 0x8


def read_exact(fd, n):
    buf = bytearray()
    while len(buf) < n:
        chunk = os.read(fd, n - len(buf))
        if not chunk:
            return None
        buf += chunk
    return buf


def write_all(fd, data):
    view = memoryview(data)
    while view:
        view = view[os.write(fd, view):]


def skew(packet):
    # type, request id, then the attributes: flags, size, uid and gid,
    # permissions, access time, modification time.
    offset = 1 + 4
    (flags,) = struct.unpack_from(">I", packet, offset)
    offset += 4
    if flags & ATTR_SIZE:
        offset += 8
    if flags & ATTR_UIDGID:
        offset += 8
    if flags & ATTR_PERMISSIONS:
        offset += 4
    if flags & ATTR_ACMODTIME:
        (mtime,) = struct.unpack_from(">I", packet, offset + 4)
        struct.pack_into(">I", packet, offset + 4, (mtime + 1) & 0xFFFFFFFF)


def main():
    server = subprocess.Popen([SERVER], stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
    to_server, from_server = server.stdin.fileno(), server.stdout.fileno()

    def requests():
        try:
            while True:
                data = os.read(0, 65536)
                if not data:
                    break
                write_all(to_server, data)
        except OSError:
            pass
        server.stdin.close()

    threading.Thread(target=requests, daemon=True).start()
    try:
        while True:
            header = read_exact(from_server, 4)
            if header is None:
                break
            (length,) = struct.unpack(">I", header)
            packet = read_exact(from_server, length)
            if packet is None:
                break
            if length >= 9 and packet[0] == FXP_ATTRS:
                skew(packet)
            write_all(1, header + packet)
    except OSError:
        pass
    server.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
