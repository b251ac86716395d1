"""Starts the server binary on a free loopback port for the Python load scripts."""

import socket
import subprocess
import sys
import tempfile
import time


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def start_server(binary, extra_args=(), preexec_fn=None):
    """The running process and its port, once the banner is out."""
    port = free_port()
    out = tempfile.TemporaryFile()
    process = subprocess.Popen([binary, "--no-open", "--port", str(port), *extra_args], stdout=out,
                               stderr=subprocess.DEVNULL, preexec_fn=preexec_fn)
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        out.seek(0)
        if b"Glimmerdeck is running" in out.read():
            return process, port
        time.sleep(0.05)
    process.kill()
    sys.exit("the server printed no banner")
