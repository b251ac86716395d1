#!/usr/bin/env python3
"""A reader taking a video at 2 KB/s: is it cut while it reads? Beside it, the peer: a reader that stops.

Starts the server on a folder with one 64 MiB video, then in the same run reads the video at the
given rate on one connection and not at all on another, and prints how long each connection lasted.
The slow reader should last the whole run; the stalled one should be cut after the server's limit.
"""

import argparse
import os
import select
import socket
import tempfile
import threading
import time

from local_server import start_server


def read_at(port, rate, seconds, result):
    """Reads at `rate` bytes per second (0: never) until the server cuts the connection or `seconds` pass."""
    taken = 0
    with socket.create_connection(("127.0.0.1", port)) as connection:
        connection.sendall(b"GET /api/media/initial/0 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
        # Once the answer flows, one more byte sits unread on the server's side, so that a cut
        # resets the connection at once instead of queueing its end behind the unsent answer.
        select.select([connection], [], [], 10)
        connection.sendall(b"x")
        started = time.monotonic()
        hang_up = select.poll()
        hang_up.register(connection, select.POLLRDHUP | select.POLLHUP | select.POLLERR)
        while time.monotonic() - started < seconds:
            if rate > 0 and taken < rate * (time.monotonic() - started):
                try:
                    chunk = connection.recv(512)
                except OSError:
                    break
                if not chunk:
                    break
                taken += len(chunk)
            elif hang_up.poll(20):
                break
    result["lasted"] = time.monotonic() - started
    result["bytes"] = taken


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", default=os.environ.get("GLIMMERDECK_BINARY", "build/glimmerdeck"))
    parser.add_argument("--rate", type=float, default=2048)
    parser.add_argument("--seconds", type=float, default=150)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "clip.mp4"), "wb") as video:
            video.truncate(64 * 1024 * 1024)
        process, port = start_server(args.binary, ["--dir", folder])
        try:
            slow, stalled = {}, {}
            threads = [threading.Thread(target=read_at, args=(port, args.rate, args.seconds, slow)),
                       threading.Thread(target=read_at, args=(port, 0, args.seconds, stalled))]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
        finally:
            process.kill()
            process.wait()
    cut = "cut" if slow["lasted"] < args.seconds - 1 else "not cut"
    print(f"reader at {args.rate / 1024:.0f} KB/s: {cut}, lasted {slow['lasted']:.0f} s of {args.seconds:.0f} s, "
          f"read {slow['bytes'] / 1024:.0f} KiB; peer, a reader that stops: cut after {stalled['lasted']:.0f} s")


if __name__ == "__main__":
    main()
