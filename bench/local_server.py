"""Starts the server binary on a free loopback port for the Python load scripts."""

import os
import socket
import subprocess
import sys
import tempfile
import time


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def start_server(binary, extra_args=(), preexec_fn=None, timeout=20):
    """The running process and its port, once the banner is out (a start-up scan comes first)."""
    port = free_port()
    out = tempfile.TemporaryFile()
    process = subprocess.Popen([binary, "--no-open", "--port", str(port), *extra_args], stdout=out,
                               stderr=subprocess.DEVNULL, preexec_fn=preexec_fn)
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        out.seek(0)
        if b"Glimmerdeck is running" in out.read():
            return process, port
        time.sleep(0.05)
    process.kill()
    sys.exit("the server printed no banner")


def rss_kib(pid):
    """The process's resident memory in KiB."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def cpu_seconds(pid):
    """User plus system CPU time the process has used so far."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def scan_tree(files):
    """The path of the benchmark tree of `files` files (80 % of them media), built once."""
    env = dict(os.environ, GLIMMERDECK_TREE_FILES=str(files))
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "make_scan_tree.sh")
    return subprocess.run([script], env=env, check=True, capture_output=True, text=True).stdout.strip()
