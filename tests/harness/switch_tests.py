#!/usr/bin/python3
"""Tests of the command-line switches beyond the script tests' fixed /console: the check switch,
the trace switch, switches in any order, misplaced switches and the missing script.

Each case writes its files into a fresh folder, runs the interpreter with its own command line
under Wine (through wisp-launch.exe, for the full exit code) and as wisp-host, and compares:
  reports  the error reports on standard output, in order: (file name, line, column or None, number);
           a name starting with "/" is compared whole, None accepts any path
  stdout   the other lines of standard output (the reports' indented context lines left out)
  stderr   the trace lines on standard error: (indent, file name, line, text)
  exit     the exit code
Ends with `N passed, N failed`.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
from dataclasses import dataclass, field
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from run_scripts import ROOT, rerun_in_winebed, wine_path  # noqa: E402

REPORT = re.compile(r"^(?P<path>.*?)\((?P<line>\d+)(?:,(?P<col>\d+))?\): error (?P<num>\d+): ")
TRACE = re.compile(r"^(?P<indent> *)(?P<path>\S.*?)\((?P<line>\d+)\): (?P<text>.*)$")
TIMEOUT = 30

BAD_LINES = "$a = 1 #\n$b = 2\n$c = $\nIf 1 Then\n    $d = 3 ~ 4\nEndIf\n"
SOUND = 'Function Twice($x)\n    Return $x * 2\nEndFunction\nPrint("ran")\n'
CALLS = 'Function Twice($x)\n    Return $x * 2\nEndFunction\n$a = Twice(2)\nPrint($a & @CRLF)\n'


@dataclass
class Case:
    name: str
    files: dict
    argv: list                 # "{NAME}" stands for the path of file NAME
    exit: int = 0
    reports: list = field(default_factory=list)
    stdout: list = field(default_factory=list)
    stderr: list = field(default_factory=list)


CASES = [
    Case("check_every_tokenizer_error", {"bad.wsp": BAD_LINES}, ["/check", "{bad.wsp}"], 1,
         reports=[("bad.wsp", 1, 8, 5000), ("bad.wsp", 3, 6, 5003), ("bad.wsp", 5, 8, 5000)]),
    Case("check_sound_script_runs_nothing", {"ok.wsp": SOUND}, ["/check", "{ok.wsp}"], 0),
    Case("check_structure_error", {"open.wsp": "If 1 Then\n$x = 1\nWhile 1\n"}, ["/check", "{open.wsp}"], 1,
         reports=[("open.wsp", 3, None, 119)]),
    Case("check_function_header", {"f.wsp": "Function F($a = 1, $b)\nEndFunction\n"}, ["/check", "{f.wsp}"], 1,
         reports=[("f.wsp", 1, None, 105)]),
    Case("check_include_errors", {"main.wsp": '#include "lib.wsp"\n$x = 1 #\n', "lib.wsp": "$y = $\n"},
         ["/console", "/check", "{main.wsp}"], 1, reports=[("lib.wsp", 1, 6, 5003), ("main.wsp", 2, 8, 5000)]),
    Case("check_load_error_stops", {"q.wsp": '$a = "open\n$b = 1 #\n'}, ["/check", "{q.wsp}"], 1,
         reports=[("q.wsp", 1, None, 6003)]),
    Case("trace_five_lines", {"five.wsp": "$a = 1\n$b = 2\n$c = $a + $b\nPrint($c & @CRLF)\nExit 0\n"},
         ["/trace", "{five.wsp}"], 0, stdout=["3"],
         stderr=[("", "five.wsp", 1, "$a = 1"), ("", "five.wsp", 2, "$b = 2"), ("", "five.wsp", 3, "$c = $a + $b"),
                 ("", "five.wsp", 4, "Print($c & @CRLF)"), ("", "five.wsp", 5, "Exit 0")]),
    Case("trace_call_depth", {"calls.wsp": CALLS}, ["/trace", "/console", "{calls.wsp}"], 0, stdout=["4"],
         stderr=[("", "calls.wsp", 1, "Function Twice($x)"), ("", "calls.wsp", 4, "$a = Twice(2)"),
                 ("  ", "calls.wsp", 2, "Return $x * 2"), ("", "calls.wsp", 5, "Print($a & @CRLF)")]),
    Case("any_order", {"err.wsp": "Print(1 & @CRLF)\n$x = Nope()\n"}, ["/echo", "/trace", "/console", "{err.wsp}"], 1,
         stdout=["1"], reports=[("err.wsp", 2, 6, 133)],
         stderr=[("", "err.wsp", 1, "Print(1 & @CRLF)"), ("", "err.wsp", 2, "$x = Nope()")]),
    Case("switch_after_script_is_an_argument", {"args.wsp": "Print($Args[1])\n"},
         ["/console", "{args.wsp}", "/trace"], 0, stdout=["/trace"]),
    Case("repeated_switch", {"x.wsp": "Print(1)\n"}, ["/console", "/console", "{x.wsp}"], 1,
         reports=[("/console", 0, None, 6008)]),
    Case("mistyped_switch", {"x.wsp": "Print(1)\n"}, ["/console", "/consle", "{x.wsp}"], 1,
         reports=[("/consle", 0, None, 6008)]),
    Case("no_script_no_dialog", {}, ["/console"], 1, reports=[(None, 0, None, 6006)]),
    Case("missing_script_no_dialog", {}, ["/echo", "/console", "nowhere.wsp"], 1,
         reports=[("nowhere.wsp", 0, None, 6002)]),
]


def run(kind, binary, launcher, case, folder):
    def arg(a):
        m = re.fullmatch(r"\{(.+)\}", a)
        if not m:
            return a
        path = folder / m.group(1)
        return wine_path(path) if kind == "wine" else str(path)
    argv = [arg(a) for a in case.argv]
    exit_file = folder / "exit.txt"
    if kind == "wine":
        cmd = ["wine", str(launcher), str(TIMEOUT * 1000), wine_path(exit_file), wine_path(binary)] + argv
    else:
        cmd = [str(binary)] + argv
    try:
        proc = subprocess.run(cmd, cwd=folder, stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT + 15)
    except subprocess.TimeoutExpired:
        return None, "", "", "timed out"
    rc = proc.returncode
    if kind == "wine":
        text = exit_file.read_text().strip() if exit_file.is_file() else ""
        if rc != 0 or not text.isdigit():
            return None, "", "", f"launcher failed ({rc}, {text!r})"
        rc = int(text)
    out = proc.stdout.decode("utf-8", "replace").replace("\r\n", "\n")
    err = proc.stderr.decode("utf-8", "replace").replace("\r\n", "\n")
    return rc, out, err, None


def base_name(path):
    return re.split(r"[\\/]", path)[-1] if path else None


def check(kind, case, rc, out, err):
    reports, stdout = [], []
    for line in out.split("\n"):
        m = REPORT.match(line)
        if m:
            path = m.group("path")
            want = case.reports[len(reports)][0] if len(reports) < len(case.reports) else ""
            # None: any path (the interpreter's own); "/...": the whole token; else the file name
            name = None if want is None else path if want.startswith("/") else base_name(path)
            reports.append((name, int(m.group("line")), int(m.group("col")) if m.group("col") else None,
                            int(m.group("num"))))
        elif line and not line.startswith("    "):
            stdout.append(line)
    traces = []
    for line in err.split("\n"):
        m = TRACE.match(line)
        if m:
            traces.append((m.group("indent"), base_name(m.group("path")), int(m.group("line")), m.group("text")))
    want_rc = case.exit if kind == "wine" else case.exit & 0xFF
    got_rc = rc if kind == "wine" else rc & 0xFF
    if reports != case.reports:
        return f"reports: expected {case.reports}, got {reports}"
    if stdout != case.stdout:
        return f"stdout: expected {case.stdout}, got {stdout}"
    if traces != case.stderr:
        return f"trace: expected {case.stderr}, got {traces}"
    if got_rc != want_rc:
        return f"exit code: expected {want_rc}, got {got_rc}"
    return None


def main():
    ap = argparse.ArgumentParser(description="Runs the command-line switch tests (see the top of this file).")
    ap.add_argument("--build", type=Path, default=Path(os.environ.get("WISP_BUILD_DIR", ROOT / "build")))
    ap.add_argument("--no-wine", action="store_true")
    ap.add_argument("--host-binary", type=Path)
    args = ap.parse_args()
    build = args.build.resolve()
    if not args.no_wine and not os.environ.get("WISP_WINEBED_PREFIX"):
        return rerun_in_winebed(__file__, build)
    runners = [("host", (args.host_binary or build / "host" / "wisp-host").resolve(), None)]
    if not args.no_wine:
        runners.append(("wine", build / "win32" / "wisp.exe", build / "win32" / "tests" / "wisp-launch.exe"))
    passed, failures = 0, []
    for kind, binary, launcher in runners:
        for case in CASES:
            with tempfile.TemporaryDirectory(prefix="wisp-switch-") as tmp:
                folder = Path(tmp)
                for name, text in case.files.items():
                    (folder / name).write_text(text)
                rc, out, err, problem = run(kind, binary, launcher, case, folder)
                if problem is None:
                    problem = check(kind, case, rc, out, err)
            if problem:
                failures.append(f"FAIL {case.name} [{kind}]: {problem}")
            else:
                passed += 1
    for line in failures:
        print(line)
    print(f"{passed} passed, {len(failures)} failed")
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main())
