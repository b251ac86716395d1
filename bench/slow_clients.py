#!/usr/bin/env python3
"""Slow-body clients against a server under a 1,024 open-files limit: how often a normal request is answered.

Starts the server, then runs two phases in the same run: the peer (normal requests alone) and the
load (the same requests while N clients send `POST /api/scan` bodies announced at 2,000,000 bytes
at 1 byte per second, reconnecting at once whenever the server drops them). Prints the share of
normal requests answered within 2 s, counted from the start of the phase plus a warm-up.
"""

import argparse
import asyncio
import os
import resource
import time

from local_server import start_server

SLOW_HEAD = (b"POST /api/scan HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
             b"Content-Length: 2000000\r\n\r\n")


async def slow_client(port, stop, stats):
    while not stop.is_set():
        try:
            reader, writer = await asyncio.open_connection("127.0.0.1", port)
        except OSError:
            stats["refused"] += 1
            await asyncio.sleep(0.05)
            continue
        stats["connections"] += 1
        try:
            writer.write(SLOW_HEAD)
            while not stop.is_set():
                try:
                    if not await asyncio.wait_for(reader.read(4096), timeout=1.0):
                        break  # closed by the server
                    break      # answered (and about to be closed)
                except asyncio.TimeoutError:
                    writer.write(b" ")
                    await writer.drain()
        except OSError:
            pass
        finally:
            writer.transport.abort()


async def normal_request(port):
    reader, writer = await asyncio.open_connection("127.0.0.1", port)
    try:
        writer.write(b"GET /api/scan/initial HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
        line = await reader.readline()
        return line.startswith(b"HTTP/1.1 ")
    finally:
        writer.transport.abort()


async def probe(port, seconds, warm_up, interval=0.2):
    """Normal requests every `interval` s; the share answered within 2 s once `warm_up` has passed."""
    started = time.monotonic()
    results = []

    async def one(at):
        try:
            ok = await asyncio.wait_for(normal_request(port), timeout=2.0)
        except (asyncio.TimeoutError, OSError):
            ok = False
        if at - started >= warm_up:
            results.append(ok)

    tasks = []
    while time.monotonic() - started < seconds:
        tasks.append(asyncio.create_task(one(time.monotonic())))
        await asyncio.sleep(interval)
    await asyncio.gather(*tasks)
    return sum(results), len(results)


async def run(args):
    def limit():
        resource.setrlimit(resource.RLIMIT_NOFILE, (args.open_files, args.open_files))

    process, port = start_server(args.binary, preexec_fn=limit)
    try:
        answered, tried = await probe(port, args.peer_seconds, 0)
        print(f"peer, no slow clients: {answered}/{tried} normal requests answered within 2 s "
              f"({100 * answered / max(tried, 1):.1f} %)")

        stop = asyncio.Event()
        stats = {"connections": 0, "refused": 0}
        clients = [asyncio.create_task(slow_client(port, stop, stats)) for _ in range(args.clients)]
        answered, tried = await probe(port, args.seconds, args.warm_up)
        stop.set()
        await asyncio.gather(*clients, return_exceptions=True)
        print(f"{args.clients} slow-body clients, open files {args.open_files}: {answered}/{tried} normal requests "
              f"answered within 2 s from {args.warm_up:.0f} s on ({100 * answered / max(tried, 1):.1f} %); "
              f"slow connections made: {stats['connections']}")
        return answered, tried
    finally:
        process.kill()
        process.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", default=os.environ.get("GLIMMERDECK_BINARY", "build/glimmerdeck"))
    parser.add_argument("--clients", type=int, default=700)
    parser.add_argument("--open-files", type=int, default=1024)
    parser.add_argument("--seconds", type=float, default=45)
    parser.add_argument("--warm-up", type=float, default=15)
    parser.add_argument("--peer-seconds", type=float, default=5)
    args = parser.parse_args()
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    wanted = args.clients + 512
    if soft < wanted:
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(wanted, hard) if hard != resource.RLIM_INFINITY else wanted, hard))
    asyncio.run(run(args))


if __name__ == "__main__":
    main()
