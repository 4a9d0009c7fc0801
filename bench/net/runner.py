# The network benchmark runner behind bench/net/run: each workload between two processes of the
# same peer (a server and a timed client), against 127.0.0.1 only.
import argparse
import os
import socket
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

NET = Path(__file__).resolve().parent
ROOT = NET.parent.parent
BUILD = Path(os.environ.get("WISP_BUILD_DIR", ROOT / "build")).resolve()
OUT = BUILD / "bench" / "net"
PYTHON = "/usr/bin/python3.11"
WISP_EXE = BUILD / "win32" / "wisp.exe"
C_EXE = OUT / "net_peer.exe"
ECHO_COUNT = 100_000
STREAM_SIZE = 100 * 1024 * 1024
HTTP_SIZE = 100 * 1024 * 1024
# "C.exe timed" waits for readability before every receive, as TcpReceive does.
PEERS = ("CPython", "C.exe", "C.exe timed", "wisp.exe")


def windows_path(path):
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def peer_command(peer, role, args):
    """The command line of one process: role is server, client or http."""
    if peer == "CPython":
        return [PYTHON, str(NET / "python" / "net_peer.py"), role] + args
    wine = ["timeout", "-k", "5", "600", "wine"]
    if peer == "C.exe timed":
        return ["env", "NET_TIMED=1"] + wine + [str(C_EXE), role] + args
    if peer == "C.exe":
        return wine + [str(C_EXE), role] + args
    script = {"server": "server.wsp", "client": "client.wsp", "http": "http_get.wsp"}[role]
    return wine + [str(WISP_EXE), "/console", windows_path(NET / "wisp" / script)] + args


def timed(command):
    # Output goes to a file: Wine's helper processes can hold a pipe open after the program ends.
    with tempfile.TemporaryFile() as out:
        start = time.monotonic()
        rc = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL).returncode
        seconds = time.monotonic() - start
        out.seek(0)
        return seconds, out.read().decode(errors="replace").strip().splitlines()[-1:] or [""], rc


def startup_once(peer, folder):
    """Seconds of a process of the peer that does no work."""
    if peer == "CPython":
        command = [PYTHON, "-c", "pass"]
    elif peer.startswith("C.exe"):
        command = ["wine", str(C_EXE)]
    else:
        empty = folder / "empty.wsp"
        empty.write_text("$x = 1\n")
        command = ["wine", str(WISP_EXE), "/console", windows_path(empty)]
    return timed(command)[0]


def run_once(peer, workload, folder, http_port):
    """Seconds of the timed client, or an n/a text."""
    out_file = folder / f"download-{peer}.bin"
    if workload == "http":
        url = f"http://127.0.0.1:{http_port}/big.bin"
        target = str(out_file) if peer == "CPython" else windows_path(out_file)
        seconds, line, rc = timed(peer_command(peer, "http", [url, target]))
        ok = rc == 0 and line[0] == f"http {HTTP_SIZE} e0" and out_file.stat().st_size == HTTP_SIZE
        out_file.unlink(missing_ok=True)
        return seconds if ok else f"n/a ({line[0]!r}, exit {rc})"
    port = str(free_port())
    mode, size = ("echo", ECHO_COUNT) if workload == "echo" else ("sink", STREAM_SIZE)
    server = subprocess.Popen(peer_command(peer, "server", [port, mode, str(size)]),
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        client_mode = "echo" if workload == "echo" else "stream"
        seconds, line, rc = timed(peer_command(peer, "client", [port, client_mode, str(size)]))
        server.wait(timeout=60)
    finally:
        if server.poll() is None:
            server.kill()
            server.wait()
    want = f"echo {ECHO_COUNT}" if workload == "echo" else f"stream {STREAM_SIZE} ok"
    return seconds if rc == 0 and line[0] == want else f"n/a ({line[0]!r}, exit {rc})"


def main():
    ap = argparse.ArgumentParser(description="Network benchmarks: wisp.exe and C.exe under Wine, CPython on Linux.")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--quick", action="store_true", help="one run per cell")
    args = ap.parse_args()
    runs = 1 if args.quick else args.runs
    OUT.mkdir(parents=True, exist_ok=True)
    subprocess.run(["i686-w64-mingw32-gcc", "-O2", "-o", str(C_EXE), str(NET / "c" / "net_peer.c"),
                    "-lws2_32", "-lwininet"], check=True)
    with tempfile.TemporaryDirectory(prefix="wisp-bench-net-") as tmp:
        folder = Path(tmp)
        block = bytes(range(256)) * 4096
        with open(folder / "big.bin", "wb") as f:
            for _ in range(HTTP_SIZE // len(block)):
                f.write(block)
        http_port = free_port()
        http = subprocess.Popen([PYTHON, "-m", "http.server", "--bind", "127.0.0.1", "--directory", tmp, str(http_port)],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(0.5)
            rows = [("start-up (a process that does nothing)",
                     {peer: statistics.median(startup_once(peer, folder) for _ in range(3))
                      for peer in PEERS})]
            for workload, label in (("echo", "TCP echo, 100,000 messages of 16 bytes"),
                                    ("stream", "TCP stream, 100 MiB"), ("http", "HTTP download, 100 MiB")):
                cells = {}
                for peer in PEERS:
                    results = [run_once(peer, workload, folder, http_port) for _ in range(runs)]
                    bad = [r for r in results if isinstance(r, str)]
                    cells[peer] = bad[0] if bad else statistics.median(results)
                rows.append((label, cells))
        finally:
            http.terminate()
            http.wait()
    fmt = lambda v: f"{v:.2f} s" if isinstance(v, float) else v
    ratio = lambda a, b: f"{a / b:.2f}" if isinstance(a, float) and isinstance(b, float) else "n/a"
    print("| workload | CPython | C.exe | C.exe timed | wisp.exe | wisp.exe/C.exe | wisp.exe/C.exe timed |")
    print("|---|---|---|---|---|---|---|")
    for label, cells in rows:
        w, c, t = cells["wisp.exe"], cells["C.exe"], cells["C.exe timed"]
        print(f"| {label} | {fmt(cells['CPython'])} | {fmt(c)} | {fmt(t)} | {fmt(w)} | {ratio(w, c)} | {ratio(w, t)} |")
    print(f"(median of {runs} run(s); each figure is the client process's wall time, Wine start-up included)")


if __name__ == "__main__":
    sys.exit(main())
