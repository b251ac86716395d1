#!/usr/bin/env python3
"""End-to-end socket fuzzer: sends random and malformed requests to the real server on loopback.

The server is the sanitized build. After every thousand requests (and at the end) a well-formed
request must still be answered and the sanitizer must have printed nothing. The run is bounded
by a request count and a time limit; the seed is printed so that a failing run can be repeated.
"""

import argparse
import collections
import json
import os
import random
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

SANITIZER_REPORT = re.compile(rb"ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:|SUMMARY: \w+Sanitizer")
CHECK_EVERY = 1000


class Failure(Exception):
    pass


# ---- The media folder the server scans at start-up ----------------------------------------------

def make_media_folder(root):
    """A few small pictures and a video, a subfolder and a non-ASCII name; contents are filler."""
    media = os.path.join(root, "media")
    os.makedirs(os.path.join(media, "holiday 2024", "deeper"))
    files = {
        "img2.jpg": 3000, "img10.JPG": 1, "photo.png": 70000, "clip.mp4": 300000,
        "holiday 2024/été.webp": 5000, "holiday 2024/deeper/movie.mp4": 1024,
        "notes.txt": 10,
    }
    rng = random.Random(7)
    for name, size in files.items():
        with open(os.path.join(media, name), "wb") as out:
            out.write(bytes(rng.getrandbits(8) for _ in range(size)))
    return media


# ---- The server process ---------------------------------------------------------------------

def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Server:
    def __init__(self, binary, media, workdir):
        self.stdout_path = os.path.join(workdir, "server.out")
        self.stderr_path = os.path.join(workdir, "server.err")
        env = dict(os.environ)
        # Ctrl+C ends the server without exit handlers, so the leak check would never run.
        env.setdefault("ASAN_OPTIONS", "abort_on_error=1:detect_leaks=0")
        env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1")
        env["NO_COLOR"] = "1"
        for _ in range(3):
            self.port = free_port()
            with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
                self.process = subprocess.Popen(
                    [binary, "--port", str(self.port), "--host", "127.0.0.1", "--dir", media, "--no-open"],
                    stdout=out, stderr=err, env=env)
            if self._wait_for_banner():
                return
            if b"Failed to bind" not in self.stderr():
                raise Failure("server did not start:\n" + self.stderr().decode(errors="replace"))
        raise Failure("server could not bind a free port")

    def _wait_for_banner(self):
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            with open(self.stdout_path, "rb") as out:
                if b" Glimmerdeck is running at: " in out.read():
                    return True
            if self.process.poll() is not None:
                return False
            time.sleep(0.05)
        raise Failure("server printed no banner within 60 s")

    def stderr(self):
        with open(self.stderr_path, "rb") as err:
            return err.read()

    def check_healthy(self, sent):
        if self.process.poll() is not None:
            raise Failure(f"server exited with status {self.process.returncode} after {sent} requests:\n"
                          + self.stderr()[-20000:].decode(errors="replace"))
        report = SANITIZER_REPORT.search(self.stderr())
        if report:
            raise Failure(f"sanitizer report after {sent} requests:\n"
                          + self.stderr()[max(0, report.start() - 2000):][:20000].decode(errors="replace"))
        status, _ = exchange(self.port, good_request(self.port, "/api/scan/initial"), timeout=20)
        if status != 200:
            raise Failure(f"a good request got {status!r} after {sent} requests")

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


# ---- Talking to it --------------------------------------------------------------------------

def good_request(port, target):
    return f"GET {target} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nConnection: close\r\n\r\n".encode()


def exchange(port, data, timeout, half_close=False):
    """Sends the bytes and reads until the server closes or the timeout; the status of the first answer."""
    received = b""
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=timeout) as connection:
            connection.settimeout(timeout)
            connection.sendall(data)
            if half_close:
                connection.shutdown(socket.SHUT_WR)
            deadline = time.monotonic() + timeout
            while time.monotonic() < deadline and len(received) < 1 << 20:
                chunk = connection.recv(65536)
                if not chunk:
                    break
                received += chunk
    except (socket.timeout, ConnectionError, OSError):
        pass
    match = re.match(rb"HTTP/1\.[01] (\d{3}) ", received)
    return (int(match.group(1)) if match else None), received


def unread_exchange(port, data, hold, peek, reset):
    """Sends requests and never reads their answers (or only their first bytes), holds the
    connection for `hold` seconds, then closes it, with a reset when `reset`."""
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=5) as connection:
            connection.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            connection.sendall(data)
            if peek:
                connection.recv(peek)
            time.sleep(hold)
            if reset:
                connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    except (socket.timeout, ConnectionError, OSError):
        pass


def fetch_json(port, target):
    status, received = exchange(port, good_request(port, target), timeout=20)
    if status != 200:
        raise Failure(f"GET {target} answered {status!r}")
    return json.loads(received.split(b"\r\n\r\n", 1)[1])


# ---- Request generators ---------------------------------------------------------------------

class Generator:
    def __init__(self, rng, port, scan_ids, item_ids, media):
        self.rng = rng
        # A wild request may be malformed everywhere at once; a tame one is well formed but for its
        # target, range and body, so that it gets past the parser into the handlers.
        self.wild = True
        self.port = port
        self.scan_ids = scan_ids
        self.item_ids = item_ids
        self.media = media

    def choice(self, options):
        return self.rng.choice(options)

    def junk(self, limit=64):
        return bytes(self.rng.getrandbits(8) for _ in range(self.rng.randint(0, limit)))

    def number_text(self):
        return self.choice([
            str(self.rng.randint(0, 400000)), str(self.rng.randint(0, 5000)), str(self.rng.randint(0, 5000)), "0", "-1", "+7", "00000000000000000000000001",
            "18446744073709551615", "18446744073709551616", "1e3", " 5", "0x10", "", "9" * 40,
        ])

    def method(self):
        if not self.wild:
            return self.choice(["GET"] * 6 + ["HEAD", "POST", "OPTIONS"])
        return self.choice(["GET"] * 6 + ["HEAD", "POST", "POST", "OPTIONS", "PUT", "DELETE", "get", "PATCH",
                                          "G\x00T", "", "CONNECT", "TRACE", "X" * 300])

    def host(self):
        if not self.wild:
            return self.choice([f"127.0.0.1:{self.port}", "localhost", f"[::1]:{self.port}", "app.localhost"])
        return self.choice([
            f"127.0.0.1:{self.port}", f"127.0.0.1:{self.port}", "localhost", f"app.localhost:{self.port}",
            "[::1]", "evil.example", "LOCALHOST.", "127.0.0.1:99999", "127.0.0.1:", "[::1", "",
            "127.1", "0x7f.1", "localhost:80:80", "a" * 300, "loc\u00e9lhost", "[fe80::1%25lo]:1",
        ])

    def media_target(self):
        if not self.wild:
            return f"/api/media/{self.choice(self.scan_ids)}/{self.choice(self.item_ids)}"
        scan = self.choice(self.scan_ids + ["initial", "nope", "%69nitial", "%ff", "..", "%2e%2e", ""])
        item = self.choice([str(i) for i in self.item_ids] + [self.number_text(), "%31", "1/2", "%00"])
        return f"/api/media/{scan}/{item}"

    def browse_target(self):
        path = self.choice([self.media, "/", "/proc/self", "/nonexistent", "", "~", "..", "%ff%fe",
                            self.media + "/holiday%202024", "/dev/null", "%00"])
        query = self.choice([f"path={path}", f"path={path}&path=/", "path", "", "x=1&path=" + path,
                             "%70ath=" + path, "path=" + "a" * 5000])
        return "/api/browse?" + query

    def target(self):
        kind = self.rng.randrange(10)
        if kind < 3:
            return self.media_target()
        if kind < 5:
            return self.browse_target()
        return self.choice([
            "/", "/index.html", "/assets/x.js", "/api/scan/initial", "/api/scan", "/api/scan?x=1",
            "/../../etc/passwd", "/%2e%2e/%2e%2e/etc/passwd", "http://127.0.0.1/api/scan/initial", "*",
            "/api/media/initial", "/api/media/initial/0/extra", "//api//scan", "/" + "x" * 9000,
            "/api/\u00e9", "/api/%", "/?" + "&" * 200, "",
        ])

    def range_value(self):
        n = self.number_text
        return self.choice([
            f"bytes={n()}-{n()}", f"bytes=-{n()}", f"bytes={n()}-", f"bytes=0-0,{n()}-{n()}", "bytes=",
            f"items={n()}-", f" bytes = {n()} - {n()} ", f"bytes={n()}-{n()}, -{n()}", "bytes=-", "bytes=--1",
        ])

    def scan_body(self):
        path = self.choice([self.media, self.media + "/holiday 2024", "/nonexistent", self.media + "/img2.jpg",
                            "", "relative/path", "/proc/self/fd", "\u00e9"])
        recursive = self.choice(["true", "false", "1", '"yes"', "null"])
        return self.choice([
            json.dumps({"path": path, "recursive": recursive == "true"}),
            f'{{"path": {json.dumps(path)}, "recursive": {recursive}}}',
            f'[{json.dumps(path)}, false]', '{"path": 1}', '{"path":"a","path":"b"}', "[" * 200,
            '{"path": "' + "\\ud800" + '"}', "{", "null", json.dumps({"recursive": True}),
        ]).encode() + self.choice([b"", b"", b" ", b"x", self.junk(8)])

    def headers(self, target, body):
        lines = []
        host_count = self.choice([1, 1, 1, 1, 0, 2]) if self.wild else 1
        for _ in range(host_count):
            lines.append(("Host", self.host()))
        if self.rng.random() < (0.7 if target.startswith("/api/media/") else 0.2):
            lines.append(("Range", self.range_value()))
        if self.rng.random() < 0.4:
            lines.append(("Content-Type", self.choice([
                "application/json", "application/json; charset=utf-8", "text/plain", "application/x+json",
                "application/json; x=\"unterminated", "", "\u00e9/json"])))
        framing = self.rng.randrange(6) if self.wild else self.choice([0, 0, 2, 4])
        if framing == 0:
            lines.append(("Content-Length", str(len(body))))
        elif framing == 1:
            # A wrong length: the server must neither hang for good nor read past what it is owed.
            # Announced lengths up to 2^64-1 must be refused or skipped with bounded memory.
            lengths = [str(self.rng.randint(0, 3_000_000)), "-1", "abc", "1, 2", "+5", "0x10", "",
                       "9223372036854775807", "18446744073709551615", str(self.rng.randint(1 << 30, 1 << 63))]
            lines.append(("Content-Length", self.choice(lengths)))
        elif framing == 2:
            lines.append(("Transfer-Encoding", self.choice(["chunked", "chunked", "gzip, chunked", "chunked, gzip",
                                                           "identity", "Chunked", "chunked\x0b"])
                          if self.wild else "chunked"))
        elif framing == 3:
            lines.append(("Content-Length", str(len(body))))
            lines.append(("Transfer-Encoding", "chunked"))
        if self.rng.random() < 0.3:
            lines.append(("Connection", self.choice(["close", "keep-alive", "upgrade", "Close, foo"])))
        if self.rng.random() < 0.25:
            lines.extend(self.fetch_metadata())
        if self.wild and self.rng.random() < 0.2:
            lines.append((self.choice(["Origin", "Access-Control-Request-Method", "Expect", "X-" + "y" * 100,
                                       "Cookie"]),
                          self.choice(["http://evil.example", "GET", "100-continue", "z" * 20000, "\u00e9"])))
        return lines

    def fetch_metadata(self):
        """What a browser says of where a request comes from: the page itself, a link, another site."""
        lines = [("Sec-Fetch-Site", self.choice(["cross-site", "same-site", "same-origin", "none", "CROSS-SITE"]
                                                + (["", "cross-site, same-origin", "x" * 300] if self.wild else [])))]
        if self.rng.random() < 0.8:
            lines.append(("Sec-Fetch-Mode", self.choice(["navigate", "no-cors", "cors", "same-origin", "websocket"])))
        if self.rng.random() < 0.8:
            lines.append(("Sec-Fetch-Dest", self.choice(["document", "iframe", "image", "video", "empty", "script"])))
        if self.wild and self.rng.random() < 0.2:
            lines.append(lines[0])  # the same header twice
        return lines

    def unread_request(self):
        """A well-formed request for a large answer that the client will not read."""
        target = self.choice(["/api/scan/initial", "/", f"/api/media/initial/{self.choice(self.item_ids)}"])
        head = f"GET {target} HTTP/1.1\r\nHost: 127.0.0.1:{self.port}\r\n"
        if self.rng.random() < 0.5:
            head += f"Range: bytes={self.rng.randint(0, 1000)}-\r\n"
        return (head + "\r\n").encode() * self.choice([1, 1, 3])

    def chunked(self, body):
        out = b""
        rest = body
        while rest:
            size = self.rng.randint(1, max(1, len(rest)))
            piece, rest = rest[:size], rest[size:]
            size_text = self.choice([f"{len(piece):x}", f"{len(piece):X}", f"{len(piece):x};ext=1"]
                                    + ([f"{len(piece) + self.rng.randint(-2, 2):x}", "zz", "-1", "f" * 20]
                                       if self.wild else []))
            out += size_text.encode() + b"\r\n" + piece + b"\r\n"
        out += self.choice([b"0\r\n\r\n", b"0\r\nTrailer: x\r\n\r\n"]
                           + ([b"", b"0\r\n", b"00000\r\n\r\n"] if self.wild else []))
        return out

    def request(self):
        self.wild = self.rng.random() < 0.4
        method = self.method()
        target = self.target()
        body = b""
        if method == "POST" or self.rng.random() < 0.1:
            body = self.scan_body() if self.rng.random() < 0.8 else self.junk(4096)
            if method == "POST" and self.rng.random() < 0.6:
                target = "/api/scan"
        headers = self.headers(target, body)
        chunked = any(name == "Transfer-Encoding" for name, _ in headers)
        version = self.choice(["HTTP/1.1"] * 8 + ["HTTP/1.0"] +
                              (["HTTP/2.0", "HTTP/1.1x", "", "http/1.1", "HTTP/1.10"] if self.wild else []))
        newline = self.choice(["\r\n"] * 9 + ["\n"]) if self.wild else "\r\n"
        head = f"{method} {target} {version}".rstrip() + newline
        for name, value in headers:
            head += f"{name}: {value}{newline}"
        if self.wild and self.rng.random() < 0.1:
            head += self.choice(["NoColon" + newline, " folded" + newline, ": empty" + newline,
                                 "X:\x00" + newline, "X" * 70000 + ": y" + newline])
        data = head.encode("utf-8", "surrogateescape") + newline.encode()
        data += self.chunked(body) if chunked else body
        if self.wild and self.rng.random() < 0.5:
            return self.mutate(data)
        return data

    def mutate(self, data):
        data = bytearray(data)
        for _ in range(self.rng.randint(1, 8)):
            if not data:
                break
            at = self.rng.randrange(len(data))
            action = self.rng.randrange(5)
            if action == 0:
                data[at] = self.rng.getrandbits(8)
            elif action == 1:
                del data[at:at + self.rng.randint(1, 16)]
            elif action == 2:
                data[at:at] = self.junk(16)
            elif action == 3:
                data[at:at] = self.choice([b"\r\n", b"\r\n\r\n", b"\x00", b"%", b":", b"\r"])
            else:
                del data[at:]
        return bytes(data)


# ---- The run --------------------------------------------------------------------------------

class Traffic:
    """Worker threads, each with its own generator, send batches while the main thread checks the server."""

    def __init__(self, args, port, item_ids, media):
        self.args = args
        self.port = port
        self.item_ids = item_ids
        self.media = media
        self.scan_ids = ["initial"]
        self.statuses = collections.Counter()  # of the first answer on each connection
        self.sent = 0
        self.stop = False
        self.lock = threading.Lock()
        self.progress = threading.Condition(self.lock)
        self.deadline = time.monotonic() + args.seconds

    def reserve(self, count):
        with self.lock:
            if self.stop or self.sent >= self.args.requests or time.monotonic() >= self.deadline:
                return False
            self.sent += count
            self.progress.notify_all()
            return True

    def worker(self, index):
        rng = random.Random(self.args.seed * 1000 + index)
        generator = Generator(rng, self.port, self.scan_ids, self.item_ids, self.media)
        while True:
            if rng.random() < 0.03:
                # Answers nobody reads: the server must neither hold them for good nor stall others.
                if not self.reserve(1):
                    return
                unread_exchange(self.port, generator.unread_request(), hold=rng.uniform(0, 1.5),
                                peek=rng.choice([0, 0, 1, 4096]), reset=rng.random() < 0.5)
                with self.lock:
                    self.statuses["unread"] += 1
                continue
            batch = [generator.request() for _ in range(rng.choice([1, 1, 1, 2, 5]))]
            if not self.reserve(len(batch)):
                return
            # Several requests on one connection test keep-alive and pipelining.
            status, received = exchange(self.port, b"".join(batch), timeout=self.args.timeout,
                                        half_close=rng.random() < 0.5)
            with self.lock:
                self.statuses[status or "none"] += 1
            match = re.search(rb'"scan_id":"([0-9a-f-]+)"', received) if status == 200 else None
            if match and len(self.scan_ids) < 8:
                self.scan_ids.append(match.group(1).decode())

    def run(self, server):
        started = time.monotonic()
        workers = [threading.Thread(target=self.worker, args=(i,), daemon=True) for i in range(self.args.connections)]
        for thread in workers:
            thread.start()
        checked = 0
        try:
            while any(thread.is_alive() for thread in workers):
                with self.lock:
                    self.progress.wait(timeout=0.5)
                    sent = self.sent
                if sent // CHECK_EVERY > checked // CHECK_EVERY:
                    server.check_healthy(sent)
                    checked = sent
        finally:
            with self.lock:
                self.stop = True
            for thread in workers:
                thread.join()
        server.check_healthy(self.sent)
        return self.sent, time.monotonic() - started


def run(args):
    workdir = tempfile.mkdtemp(prefix="glimmerdeck-socket-fuzz-")
    server = None
    try:
        media = make_media_folder(workdir)
        server = Server(args.binary, media, workdir)
        initial = fetch_json(server.port, "/api/scan/initial")
        item_ids = [item["id"] for item in initial["items"]]
        if not item_ids:
            raise Failure("the start-up scan found no media")
        traffic = Traffic(args, server.port, item_ids, media)
        sent, elapsed = traffic.run(server)
        print(f"socket fuzzer: {sent} requests in {elapsed:.0f} s on {args.connections} connections "
              f"(seed {args.seed}): the server answered every check, no sanitizer report")
        print("first answers: " + ", ".join(f"{status}: {count}" for status, count in sorted(
            traffic.statuses.items(), key=lambda entry: -entry[1])))
        return 0
    except Failure as failure:
        print(f"socket fuzzer FAILED (seed {args.seed}): {failure}", file=sys.stderr)
        return 1
    finally:
        if server:
            server.stop()
        shutil.rmtree(workdir, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True, help="the sanitized glimmerdeck executable")
    parser.add_argument("--requests", type=int, default=20000, help="how many requests to send at most")
    parser.add_argument("--seconds", type=float, default=300, help="stop after this long even when short of requests")
    parser.add_argument("--connections", type=int, default=16, help="how many clients send at once")
    parser.add_argument("--timeout", type=float, default=0.5, help="how long to wait for one answer")
    parser.add_argument("--seed", type=int, default=int(time.time()), help="random seed, to repeat a run")
    sys.exit(run(parser.parse_args()))


if __name__ == "__main__":
    main()
