#!/usr/bin/env python3
"""The window-search benchmark: one window among 200 top-level windows of the test program, found
10,000 times by title, by class and by text, by wisp.exe and by a C program doing the same scan,
both under Wine in one session. Prints seconds, the cost per search and the ratio wisp.exe / C.

Usage: bench/windows/run [--count N] [--runs R] [title] [class] [text]   (after tools/build; run opens the Wine session)
The time of a run with N = 0 (process start) is subtracted from each figure."""
import argparse
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("WISP_BUILD_DIR", ROOT / "build")).resolve()
WISP = BUILD / "win32" / "wisp.exe"
TESTWIN = BUILD / "win32" / "tests" / "testwin.exe"
PEER = BUILD / "bench" / "c" / "find_windows.exe"


def wine_path(p):
    return "Z:" + str(Path(p).resolve()).replace("/", "\\")


def timed(cmd, expected):
    start = time.perf_counter()
    out = subprocess.run(["wine"] + cmd, capture_output=True, text=True, timeout=1800).stdout.strip()
    elapsed = time.perf_counter() - start
    if out != expected:
        sys.exit(f"bench: {cmd[0]} printed {out!r}, wanted {expected!r}")
    return elapsed


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--count", type=int, default=10000)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("modes", nargs="*", default=["title", "class", "text"], help="title, class, text")
    args = ap.parse_args()
    PEER.parent.mkdir(parents=True, exist_ok=True)
    subprocess.run(["i686-w64-mingw32-gcc", "-O2", "-o", str(PEER),
                    str(ROOT / "bench" / "c" / "find_windows.c")], check=True)
    windows = subprocess.Popen(["wine", str(TESTWIN), "-n", "200", "-k", "-f", "WispBenchFirst",
                                "-t", "bench window", "-l", "3600"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(3)
        script = wine_path(ROOT / "bench" / "windows" / "find.wsp")
        rows = []
        for mode in args.modes:
            cells = {}
            for name, make in (("wisp.exe", lambda n: [str(WISP), "/console", script, mode, str(n)]),
                               ("C.exe", lambda n: [str(PEER), mode, str(n)])):
                base = statistics.median(timed(make(0), "0") for _ in range(args.runs))
                full = statistics.median(timed(make(args.count), str(args.count)) for _ in range(args.runs))
                cells[name] = max(full - base, 1e-9)
            rows.append((mode, cells["wisp.exe"], cells["C.exe"]))
        print(f"window search, 200 windows, {args.count} searches each, median of {args.runs} (start-up subtracted)")
        print(f"{'by':6} {'wisp.exe s':>10} {'us/call':>8} {'C.exe s':>8} {'us/call':>8} {'ratio':>6}")
        for mode, wisp, peer in rows:
            print(f"{mode:6} {wisp:10.2f} {wisp / args.count * 1e6:8.1f} {peer:8.2f} {peer / args.count * 1e6:8.1f} "
                  f"{wisp / peer:6.2f}")
    finally:
        windows.kill()
        windows.wait()


if __name__ == "__main__":
    main()
