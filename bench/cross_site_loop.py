#!/usr/bin/env python3
"""A hostile page's fetch loop against a 200,000-item start-up scan: what it costs the server and the user.

Plays what a page on another origin does with `fetch(url, {mode: 'no-cors'})` in a loop through
eight `hN.localhost` host names (six connections each, as a browser opens): every request carries
the browser's `Sec-Fetch-*` headers of a cross-site fetch. Meanwhile the user's own page asks for
a picture five times a second. Prints the answers the server built in full, its CPU share, its
peak RSS and the user's median and 95th-percentile picture latency. With GLIMMERDECK_BASELINE_BINARY
set, runs that binary the same way first, so that both rows come from the same run.
"""

import argparse
import os
import socket
import statistics
import threading
import time

from local_server import cpu_seconds, rss_kib, scan_tree, start_server

HOSTS = [f"h{n}.localhost" for n in range(8)]
CONNECTIONS_PER_HOST = 6


def read_answer(connection, buffer):
    """Status and body size of one keep-alive answer; None once the server closed."""
    head = b""
    while b"\r\n\r\n" not in head:
        chunk = connection.recv(4096)
        if not chunk:
            return None
        head += chunk
    head, _, rest = head.partition(b"\r\n\r\n")
    lines = head.split(b"\r\n")
    status = int(lines[0].split()[1])
    length = 0
    for line in lines[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value)
    left = length - len(rest)
    view = memoryview(buffer)
    while left > 0:
        got = connection.recv_into(view[: min(left, len(buffer))])
        if not got:
            return None
        left -= got
    return status, length


def hostile_loop(port, host, stop, counts):
    request = (f"GET /api/scan/initial HTTP/1.1\r\nHost: {host}:{port}\r\nSec-Fetch-Site: cross-site\r\n"
               f"Sec-Fetch-Mode: no-cors\r\nSec-Fetch-Dest: empty\r\nReferer: http://elsewhere.example/\r\n\r\n").encode()
    buffer = bytearray(1 << 20)
    while not stop.is_set():
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=30) as connection:
                while not stop.is_set():
                    connection.sendall(request)
                    answer = read_answer(connection, buffer)
                    if answer is None:
                        break
                    status, length = answer
                    with counts["lock"]:
                        counts["built" if status == 200 else "refused"] += 1
                        counts["bytes"] += length
        except OSError:
            time.sleep(0.01)


def user_pictures(port, stop, latencies):
    request = (f"GET /api/media/initial/0 HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nSec-Fetch-Site: same-origin\r\n"
               f"Sec-Fetch-Mode: no-cors\r\nSec-Fetch-Dest: image\r\nConnection: close\r\n\r\n").encode()
    buffer = bytearray(1 << 16)
    while not stop.is_set():
        started = time.monotonic()
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=30) as connection:
                connection.sendall(request)
                if read_answer(connection, buffer):
                    latencies.append(time.monotonic() - started)
        except OSError:
            pass
        stop.wait(0.2)


def measure(binary, tree, seconds):
    process, port = start_server(binary, ["--dir", tree], timeout=300)
    try:
        rss_idle = rss_kib(process.pid)
        stop = threading.Event()
        counts = {"lock": threading.Lock(), "built": 0, "refused": 0, "bytes": 0}
        latencies = []
        threads = [threading.Thread(target=hostile_loop, args=(port, host, stop, counts))
                   for host in HOSTS for _ in range(CONNECTIONS_PER_HOST)]
        threads.append(threading.Thread(target=user_pictures, args=(port, stop, latencies)))
        cpu_start, started = cpu_seconds(process.pid), time.monotonic()
        for thread in threads:
            thread.start()
        rss_peak = rss_idle
        while time.monotonic() - started < seconds:
            rss_peak = max(rss_peak, rss_kib(process.pid))
            time.sleep(0.1)
        cpu = (cpu_seconds(process.pid) - cpu_start) / (time.monotonic() - started)
        stop.set()
        for thread in threads:
            thread.join()
        latencies.sort()
        return {
            "built": counts["built"], "refused": counts["refused"], "megabytes": counts["bytes"] / 1e6,
            "cpu": cpu, "rss_idle": rss_idle / 1024, "rss_peak": rss_peak / 1024,
            "median_ms": 1000 * statistics.median(latencies) if latencies else float("nan"),
            "p95_ms": 1000 * latencies[int(0.95 * (len(latencies) - 1))] if latencies else float("nan"),
            "pictures": len(latencies),
        }
    finally:
        process.kill()
        process.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", default=os.environ.get("GLIMMERDECK_BINARY", "build/glimmerdeck"))
    parser.add_argument("--baseline", default=os.environ.get("GLIMMERDECK_BASELINE_BINARY"))
    parser.add_argument("--seconds", type=float, default=25)
    parser.add_argument("--files", type=int, default=250_000, help="tree size; 80 %% of it are media items")
    args = parser.parse_args()
    tree = scan_tree(args.files)
    rows = [("baseline", args.baseline)] if args.baseline else []
    rows.append(("this build", args.binary))
    print(f"cross-site fetch loop, {len(HOSTS)} host names x {CONNECTIONS_PER_HOST} connections, {args.seconds:.0f} s, "
          f"{int(args.files * 0.8):,}-item start-up scan")
    for name, binary in rows:
        r = measure(binary, tree, args.seconds)
        print(f"{name:>10}: {r['built']} answers built ({r['megabytes']:,.0f} MB), {r['refused']} refused, "
              f"CPU {100 * r['cpu']:.0f} %, RSS {r['rss_idle']:.0f} -> peak {r['rss_peak']:.0f} MiB; "
              f"user's picture: median {r['median_ms']:.1f} ms, p95 {r['p95_ms']:.1f} ms over {r['pictures']}")


if __name__ == "__main__":
    main()
