#!/usr/bin/env python3
"""Clients that ask for a 200,000-item start-up answer and never read it: the memory they pin.

Opens N connections (default 50) with small receive buffers, sends each the request and reads
nothing. Prints the server's RSS before, its peak while they hold, and after they close. With
GLIMMERDECK_BASELINE_BINARY set, runs that binary the same way first, so that both rows come from
the same run.
"""

import argparse
import os
import socket
import time

from local_server import rss_kib, scan_tree, start_server


def measure(binary, tree, clients, hold):
    process, port = start_server(binary, ["--dir", tree], timeout=300)
    try:
        time.sleep(1)
        before = rss_kib(process.pid)
        sockets = []
        request = f"GET /api/scan/initial HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n\r\n".encode()
        for _ in range(clients):
            connection = socket.socket()
            connection.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            connection.connect(("127.0.0.1", port))
            connection.sendall(request)
            sockets.append(connection)
        peak = before
        started = time.monotonic()
        while time.monotonic() - started < hold:
            peak = max(peak, rss_kib(process.pid))
            time.sleep(0.1)
        for connection in sockets:
            connection.close()
        time.sleep(2)
        after = rss_kib(process.pid)
        return before / 1024, peak / 1024, after / 1024
    finally:
        process.kill()
        process.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", default=os.environ.get("GLIMMERDECK_BINARY", "build/glimmerdeck"))
    parser.add_argument("--baseline", default=os.environ.get("GLIMMERDECK_BASELINE_BINARY"))
    parser.add_argument("--clients", type=int, default=50)
    parser.add_argument("--hold", type=float, default=10, help="seconds the clients hold their answers")
    parser.add_argument("--files", type=int, default=250_000, help="tree size; 80 %% of it are media items")
    args = parser.parse_args()
    tree = scan_tree(args.files)
    rows = [("baseline", args.baseline)] if args.baseline else []
    rows.append(("this build", args.binary))
    print(f"{args.clients} clients holding an unread {int(args.files * 0.8):,}-item start-up answer for {args.hold:.0f} s")
    for name, binary in rows:
        before, peak, after = measure(binary, tree, args.clients, args.hold)
        print(f"{name:>10}: RSS {before:.0f} MiB -> peak {peak:.0f} MiB (+{peak - before:.0f} MiB), "
              f"{after:.0f} MiB after they close (target: at most +100 MiB)")


if __name__ == "__main__":
    main()
