# The benchmark runner behind bench/run: every workload in every language, side by side, as one table.
import argparse
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import threading
import time
from dataclasses import dataclass, field
from pathlib import Path

BENCH = Path(__file__).resolve().parent
ROOT = BENCH.parent
BUILD = Path(os.environ.get("WISP_BUILD_DIR", ROOT / "build")).resolve()
OUT = BUILD / "bench"
PYTHON = "/usr/bin/python3.11"
LUA = "lua5.4"
WINE_RUN = str(ROOT / "tools" / "wine-run")
WISP_HOST = BUILD / "host" / "wisp-host"
WISP_EXE = BUILD / "win32" / "wisp.exe"
SMALL_CELL = 50  # a cell is small (startup subtracted) when startup is at least 1/50 of it

# Peers that leave a workload out on purpose, with the reason shown in the table.
SKIPPED = {("lua", name): "quadratic append: see strcat_small" for name in ("strcat", "strcat_natural", "strcat_natural2x")}
SKIPPED[("lua", "native1m")] = "no foreign calls in plain Lua"


@dataclass
class Workload:
    name: str
    expected: str
    callgrind_size: str


def load_workloads():
    rows = []
    for line in (BENCH / "workloads.tsv").read_text().splitlines():
        if line.startswith("#") or not line.strip():
            continue
        name, expected, size = line.split("\t")
        rows.append(Workload(name, expected, size))
    return rows


def windows_path(path):
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


# ---- running one process ----

@dataclass
class Run:
    seconds: float
    stdout: str
    stderr: str
    code: int
    max_rss_kb: int
    timed_out: bool


def run_once(cmd, timeout):
    """Runs cmd in its own process group; wall clock, output and peak RSS (of it and its children)."""
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            start_new_session=True)
    timed_out = threading.Event()

    def kill():
        timed_out.set()
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    timer = threading.Timer(timeout, kill)
    timer.start()
    out, err = [], []
    readers = [threading.Thread(target=lambda s, b: b.append(s.read()), args=(proc.stdout, out)),
               threading.Thread(target=lambda s, b: b.append(s.read()), args=(proc.stderr, err))]
    for r in readers:
        r.start()
    _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.perf_counter() - start
    timer.cancel()
    for r in readers:
        r.join()
    proc.returncode = os.waitstatus_to_exitcode(status)
    text = lambda b: b[0].decode("utf-8", "replace").replace("\r", "")
    return Run(seconds, text(out), text(err), proc.returncode, usage.ru_maxrss, timed_out.is_set())


def first_line(text, limit=70):
    line = next((l.strip() for l in text.splitlines() if l.strip()), "")
    return line if len(line) <= limit else line[:limit - 3] + "..."


def failure(run, expected):
    """Why a run does not count, or None when it printed the expected line."""
    if run.timed_out:
        return "timed out"
    got = run.stdout.strip()
    if run.code != 0:
        return f"exit code {run.code}: {first_line(run.stdout + run.stderr) or 'no output'}"
    if got != expected:
        return f"printed {first_line(got)!r}" if got else "printed nothing"
    return None


@dataclass
class Cell:
    seconds: float | None = None   # median wall clock, startup already subtracted when small
    net: bool = False              # startup was subtracted
    reason: str | None = None      # why there is no figure


def measure(cmd, expected, runs, timeout, startup=None):
    samples = []
    for _ in range(runs):
        run = run_once(cmd, timeout)
        why = failure(run, expected)
        if why:
            return Cell(reason=why)
        samples.append(run.seconds)
    seconds = statistics.median(samples)
    if startup is not None and startup * SMALL_CELL >= seconds:
        return Cell(max(seconds - startup, 0.0), True)
    return Cell(seconds)


# ---- the languages ----

@dataclass
class Language:
    key: str
    title: str
    command: object                   # workload name -> argv, or a reason text when it cannot run
    startup: float | None = None
    cells: dict = field(default_factory=dict)


def build_c(name, compiler, flags, suffix, libs=()):
    src = BENCH / "c" / f"{name}.c"
    exe = OUT / "c" / f"{name}{suffix}"
    if not shutil.which(compiler):
        return f"{compiler} not found"
    exe.parent.mkdir(parents=True, exist_ok=True)
    deps = [src] + list((BENCH / "c").glob("*.c"))
    if not exe.exists() or exe.stat().st_mtime < max(d.stat().st_mtime for d in deps):
        res = subprocess.run([compiler, *flags, "-o", str(exe), str(src), "-lm", *libs], capture_output=True, text=True)
        if res.returncode != 0:
            return f"{compiler} failed: {first_line(res.stderr)}"
    return exe


def wine_ok():
    return os.environ.get("WISP_WINEBED_PREFIX") is not None  # set by bench/run's Wine session


def wisp_command(script, host):
    """argv that runs a script with wisp-host or wisp.exe, or the reason it cannot run."""
    if host:
        return [str(WISP_HOST), "/console", str(script)] if WISP_HOST.exists() else f"no {WISP_HOST}"
    if not wine_ok():
        return "Wine test bed not available"
    return [WINE_RUN, str(WISP_EXE), "/console", windows_path(script)] if WISP_EXE.exists() else f"no {WISP_EXE}"


def languages():
    def peer(folder, ext, argv0):
        def command(name):
            if (folder, name) in SKIPPED:
                return SKIPPED[(folder, name)]
            src = BENCH / folder / f"{name}.{ext}"
            return [argv0, str(src)] if src.exists() else "no version"
        return command

    def c_native(name):
        exe = build_c(name, "gcc", ["-O2"], "")
        return [str(exe)] if isinstance(exe, Path) else exe

    def c_wine(name):
        if not wine_ok():
            return "Wine test bed not available"
        exe = build_c(name, "i686-w64-mingw32-gcc", ["-O2", "-msse2", "-mfpmath=sse"], ".exe", ["-luser32", "-lgdi32"])
        return [WINE_RUN, str(exe)] if isinstance(exe, Path) else exe

    return [
        Language("python", "CPython", peer("python", "py", PYTHON)),
        Language("lua", "Lua", peer("lua", "lua", LUA)),
        Language("c", "C", c_native),
        Language("host", "wisp-host", lambda n: wisp_command(BENCH / "wisp" / f"{n}.wsp", True)),
        Language("wine", "wisp.exe", lambda n: wisp_command(BENCH / "wisp" / f"{n}.wsp", False)),
        Language("cexe", "C.exe", c_wine),
    ]


# ---- callgrind ----

SIZE_LINE = re.compile(r"(?m)^(.*?)(\d+)(.*\bsize\s*)$")


def resized(src, size, dest):
    """A copy of src with the number on its line marked "size" replaced."""
    text, count = SIZE_LINE.subn(lambda m: m.group(1) + size + m.group(3), src.read_text(), count=1)
    if count != 1:
        raise ValueError(f"{src} has no size line")
    dest.parent.mkdir(parents=True, exist_ok=True)
    dest.write_text(text)
    return dest


def instructions(cmd, expected, timeout):
    """Callgrind's instruction count of one run, or the reason there is none."""
    if not shutil.which("valgrind"):
        return "valgrind not found"
    run = run_once(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", *cmd], timeout)
    why = failure(run, expected)
    if why:
        return why
    m = re.search(r"Collected\s*:\s*(\d+)", run.stderr)
    return int(m.group(1)) if m else "no count in valgrind's output"


# ---- front end and memory ----

def generate_load_script(path, lines=100_000):
    """A script whose first line ends it, followed by realistic lines up to the given count."""
    out = ["Exit"]
    k = 0
    while True:
        k += 1
        block = [
            f"Global $g_total{k} = 0, $g_name{k} = \"report {k}\"",
            f"Function work{k}($a, $b = {k % 10})",
            f"    Local $t = $a * {k % 97 + 3} + $b, $text = \"item \" & $a",
            "    If $t > 100 Then",
            f"        $t = Mod($t, {k % 13 + 2})",
            "    ElseIf $t < 0 Then",
            "        $t = -$t",
            "    Else",
            f"        $text &= Mid(\"abcdefghij\", {k % 9 + 1}, 2)",
            "    EndIf",
            f"    For $i = 1 To {k % 50 + 5}",
            f"        $g_total{k} += $i * 2 - Len($text)",
            "    Next",
            "    Return $t",
            "EndFunction",
            f"$value{k} = work{k}({k}, 4) & \"-\" & Len($g_name{k}) ; a trailing comment",
            f"While $g_total{k} < {k % 20}",
            f"    $g_total{k} = $g_total{k} + 1.5",
            "EndWhile",
        ]
        if len(out) + len(block) > lines:
            break
        out.extend(block)
    out.extend(f"$pad{i} = {i} * 2" for i in range(lines - len(out)))  # whole blocks, then single lines
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text("\n".join(out) + "\n")
    return path


MEMORY_WISP = """; A 1,000,000-element array filled with integers.
Local $a[1000000]
For $i = 0 To 999999
    $a[$i] = $i
Next
Print($a[999999] & ChrW(10))
"""
MEMORY_PEERS = {
    "CPython": ([PYTHON, "-c", "a = [0] * 1000000\nfor i in range(1000000): a[i] = i\nprint(a[999999])"],
                [PYTHON, "-c", ""]),
    "Lua": ([LUA, "-e", "local a = {} for i = 0, 999999 do a[i + 1] = i end print(a[1000000])"], [LUA, "-e", ""]),
}


def peak_rss_kb(cmd, expected, timeout):
    """Peak RSS of cmd and its children through /usr/bin/time (a child of ours would inherit our own)."""
    if not Path("/usr/bin/time").exists():
        return "no /usr/bin/time (Debian package time)"
    report = OUT / "gen" / "time.out"
    run = run_once(["/usr/bin/time", "-o", str(report), "-f", "%M", *cmd], timeout)
    why = failure(run, expected)
    return why if why else int(report.read_text().split()[-1])


# ---- the report ----

def fmt_seconds(cell, base):
    if cell is None:
        return "-"
    if cell.reason:
        return "n/a"
    ratio = f" {cell.seconds / base:5.2f}x" if base else ""
    return f"{cell.seconds:8.4f}{'*' if cell.net else ' '}{ratio}"


def print_table(headers, rows):
    widths = [max(len(str(r[i])) for r in [headers] + rows) for i in range(len(headers))]
    for r in [headers, ["-" * w for w in widths]] + rows:
        print("  ".join(str(v).ljust(w) if i == 0 else str(v).rjust(w) for i, (v, w) in enumerate(zip(r, widths))))


def ir_ratio(name, counts):
    """wisp-host's instructions over CPython's, each less its startup count (startup itself: raw)."""
    py, host = counts.get(name, ("-", "-"))
    base_py, base_host = counts.get("startup", (None, None))
    if not (isinstance(py, int) and isinstance(host, int)):
        return "-"
    if name != "startup" and isinstance(base_py, int) and isinstance(base_host, int):
        py, host = py - base_py, host - base_host
    return f"{host / py:.2f}" if py > 0 else "-"


def main():
    ap = argparse.ArgumentParser(prog="bench/run", description=__doc__)
    ap.add_argument("--quick", action="store_true", help="one run per cell instead of the median of three")
    ap.add_argument("--runs", type=int, help="runs per cell (default 3, or 1 with --quick)")
    ap.add_argument("--timeout", type=float, default=300, help="seconds allowed for one run")
    ap.add_argument("--no-callgrind", action="store_true", help="skip the callgrind columns")
    ap.add_argument("--no-frontend", action="store_true", help="skip the load and memory figures")
    ap.add_argument("workloads", nargs="*",
                    help="names from bench/workloads.tsv, or frontend for the load and memory figures (default: all)")
    args = ap.parse_args()
    runs = args.runs or (1 if args.quick else 3)

    table = load_workloads()
    known = {w.name for w in table} | {"frontend"}
    unknown = [n for n in args.workloads if n not in known]
    if unknown:
        sys.exit(f"bench/run: unknown workload {', '.join(unknown)} (see bench/workloads.tsv)")
    chosen = [w for w in table if not args.workloads or w.name in args.workloads]
    with_frontend = not args.no_frontend and (not args.workloads or "frontend" in args.workloads)
    startup_row = next(w for w in table if w.name == "startup")

    langs = languages()
    notes = []

    def note(text):
        if text not in notes:
            notes.append(text)
        return f"[{notes.index(text) + 1}]"

    print(f"bench: {runs} run(s) per cell, wall-clock median; build folder {BUILD}", flush=True)
    for lang in langs:
        cmd = lang.command("startup")
        if isinstance(cmd, list):
            cell = measure(cmd, "", max(runs, 5), args.timeout)  # cheap, and every small cell leans on it
            lang.startup = cell.seconds
            lang.cells["startup"] = cell
            if cell.reason:
                lang.cells["startup"] = Cell(reason=cell.reason)
        else:
            lang.cells["startup"] = Cell(reason=cmd)
    # wisp.exe's start-up floor: a C program under Wine that creates a hidden window and prints a line.
    floor_cmd = next(l for l in langs if l.key == "cexe").command("startup_window")
    floor = measure(floor_cmd, "started", max(runs, 5), args.timeout) \
        if isinstance(floor_cmd, list) else Cell(reason=floor_cmd)

    for w in chosen:
        if w.name == "startup":
            continue
        for lang in langs:
            cmd = lang.command(w.name)
            lang.cells[w.name] = measure(cmd, w.expected, runs, args.timeout, lang.startup) \
                if isinstance(cmd, list) else Cell(reason=cmd)
        print(f"  {w.name} done", file=sys.stderr, flush=True)

    # Callgrind on wisp-host and CPython, at the reduced sizes; the expected line comes from CPython.
    counts = {}
    if not args.no_callgrind:
        for w in [startup_row] + [w for w in chosen if w.name != "startup"]:
            if w.name == "startup":
                py_src, wsp_src = BENCH / "python" / "startup.py", BENCH / "wisp" / "startup.wsp"
                expected = ""
            else:
                py_src = resized(BENCH / "python" / f"{w.name}.py", w.callgrind_size, OUT / "callgrind" / f"{w.name}.py")
                wsp_src = resized(BENCH / "wisp" / f"{w.name}.wsp", w.callgrind_size, OUT / "callgrind" / f"{w.name}.wsp")
                oracle = run_once([PYTHON, str(py_src)], args.timeout)
                expected = oracle.stdout.strip()
            py = instructions([PYTHON, str(py_src)], expected, args.timeout * 10)
            host = instructions([str(WISP_HOST), "/console", str(wsp_src)], expected, args.timeout * 10) \
                if WISP_HOST.exists() else f"no {WISP_HOST}"
            counts[w.name] = (py, host)
        print(f"  callgrind done", file=sys.stderr, flush=True)

    by_key = {l.key: l for l in langs}
    headers = ["workload"] + [l.title for l in langs] + ["wisp.exe/C.exe"]
    if counts:
        headers += ["size", "CPython Ir", "wisp-host Ir", "Ir ratio"]
    rows = []
    for w in [startup_row] + [w for w in chosen if w.name != "startup"]:
        base = by_key["python"].cells.get(w.name)
        base_s = base.seconds if base and not base.reason and base.seconds else None
        row = [w.name]
        for lang in langs:
            cell = lang.cells.get(w.name)
            text = fmt_seconds(cell, None if w.name == "startup" else base_s)
            if cell and cell.reason:
                text += note(f"{lang.title}: {cell.reason}")
            row.append(text)
        wine, cexe = by_key["wine"].cells.get(w.name), by_key["cexe"].cells.get(w.name)
        ok = lambda c: c and not c.reason and c.seconds
        if w.name == "startup":
            row.append(f"{wine.seconds / floor.seconds:.1f}x" + note(
                f"startup: wisp.exe over a C.exe that creates a hidden window and prints a line ({floor.seconds:.4f} s)")
                if ok(wine) and ok(floor) else "n/a" + note(f"start-up floor: {floor.reason or 'no wisp.exe figure'}"))
        else:
            row.append(f"{wine.seconds / cexe.seconds:.1f}x" if ok(wine) and ok(cexe) else "-")
        if counts:
            py, host = counts.get(w.name, ("-", "-"))
            row.append(w.callgrind_size if w.name != "startup" else "-")
            for v in (py, host):
                row.append(f"{v:,}" if isinstance(v, int) else ("-" if v == "-" else "n/a" + note(f"under callgrind: {v}")))
            row.append(ir_ratio(w.name, counts))
        rows.append(row)
    print()
    print_table(headers, rows)
    print("\nSeconds; '*' = the language's startup row subtracted (small cell); Nx = ratio to CPython.")
    if counts:
        print("Callgrind columns: instructions of one run at the size shown (the number on the script's size line);")
        print("the Ir ratio is wisp-host over CPython after each one's startup count is taken off.")

    if with_frontend:
        frontend(langs, args, note)
    for i, text in enumerate(notes, 1):
        print(f"[{i}] {text}")


def frontend(langs, args, note):
    by_key = {l.key: l for l in langs}
    wisp_commands = {"wisp-host": lambda s: wisp_command(s, True), "wisp.exe": lambda s: wisp_command(s, False)}
    print("\nFront end: load and tokenize a generated 100,000-line script whose first line is Exit")
    script = generate_load_script(OUT / "gen" / "load100k.wsp")
    # The same lines behind a first line that prints, to show the build really loads them.
    probe = OUT / "gen" / "load100k-probe.wsp"
    probe.write_text('Print("loaded" & ChrW(10))\n' + script.read_text())
    rows = []
    for (title, command), key in zip(wisp_commands.items(), ("host", "wine")):
        cmd, check = command(script), command(probe)
        if isinstance(cmd, str):
            rows.append([title, "n/a" + note(f"{title}: {cmd}"), "-"])
            continue
        why = failure(run_once(check, args.timeout), "loaded")
        cell = measure(cmd, "", 1 if args.quick else 3, args.timeout) if not why else Cell(reason=why)
        startup = by_key[key].startup
        why = cell.reason or ("no startup figure" if startup is None else None)
        if why:
            rows.append([title, "n/a" + note(f"{title} load: {why}"), "-"])
            continue
        net = cell.seconds - startup
        rows.append([title, f"{net:.3f}", f"{100_000 / net:,.0f}" if net > 0 else "-"])
    print_table(["build", "seconds (net)", "lines/s"], rows)

    print("\nMemory: a 1,000,000-element integer array, peak RSS minus the empty script's")
    gen = OUT / "gen" / "mem1m.wsp"
    gen.write_text(MEMORY_WISP)
    empty = BENCH / "wisp" / "startup.wsp"
    pairs = {title: (wisp(gen), wisp(empty)) for title, wisp in wisp_commands.items()}
    pairs.update(MEMORY_PEERS)
    rows = []
    for title, (full, blank) in pairs.items():
        if isinstance(full, str):
            rows.append([title, "n/a" + note(f"{title}: {full}"), "-"])
            continue
        a, b = peak_rss_kb(full, "999999", args.timeout), peak_rss_kb(blank, "", args.timeout)
        why = a if isinstance(a, str) else b if isinstance(b, str) else None
        if why:
            rows.append([title, "n/a" + note(f"{title} memory: {why}"), "-"])
            continue
        rows.append([title, f"{a:,} KiB", f"{(a - b) * 1024 / 1_000_000:.1f}"])
    print_table(["runner", "peak RSS", "bytes/element"], rows)


if __name__ == "__main__":
    main()
