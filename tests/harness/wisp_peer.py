#!/usr/bin/python3
"""A second wisp.exe for the socket tests: `wisp_peer.py SCRIPT` (relative to tests/scripts).

Picks a free loopback port, runs SCRIPT with it as the argument in the wisp.exe the harness
names in WISP_EXE (under Wine), prints the port once the script listens on it, and waits for
the script; terminating this helper ends the script by its PID.
"""
import os
import signal
import socket
import subprocess
import sys
import time
from pathlib import Path

SCRIPTS = Path(__file__).resolve().parents[1] / "scripts"


def listening(port):
    """Whether a socket listens on 127.0.0.1:port, read from the kernel's table (no connection made)."""
    want = f"0100007F:{port:04X}"
    with open("/proc/net/tcp") as table:
        return any(line.split()[1] == want and line.split()[3] == "0A" for line in list(table)[1:])


def main():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    script = "Z:" + str((SCRIPTS / sys.argv[1]).resolve()).replace("/", "\\")
    peer = subprocess.Popen(["wine", os.environ["WISP_EXE"], "/console", script, str(port)],
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    try:
        deadline = time.monotonic() + 20
        while not listening(port) and peer.poll() is None and time.monotonic() < deadline:
            time.sleep(0.02)
        print(port, flush=True)
        peer.wait()
    finally:
        if peer.poll() is None:
            peer.kill()
            peer.wait()


if __name__ == "__main__":
    main()
