#!/usr/bin/python3
"""Script-test runner: runs tests/scripts/**/*.wsp and compares what they print and return.

A test is a script whose expectations are whole-line comments inside it:

    ; expect: TEXT          the next expected line of standard output (one space after the colon
                            is dropped; `; expect:` alone is an empty line). All standard-output
                            lines are compared, in order; a script without `expect:` lines must
                            print nothing.
    ; expect-exit: N        the exit code as a full 32-bit value, decimal or 0x hex (-1 is
                            0xFFFFFFFF). Default 0, or 1 when an error is expected.
    ; expect-error: N L [C] the script ends with fatal error N reported at physical line L and
                            1-based column C (no C: the report has no column). `*` in place of
                            N L C accepts any error report. The report's lines are not part of
                            the `expect:` comparison.
    ; expect-error-in: PATH the error is reported in PATH (relative to the script's folder)
                            instead of the script itself.
    ; portable              also run under wisp-host (the native build), not only under Wine.
    ; args: A B "C D"       arguments after the script (shell-like quoting; "" is an empty one).
    ; command: A B          the whole command line instead of `/console SCRIPT ARGS` (the same
                            quoting; the script, switches and args are not passed): for tests
                            of the command line itself.
    ; timeout: S            seconds before the run counts as hung (default 30).
    ; switches: S...        switches after the console-errors switch (e.g. /utf8).
    ; stdin: TEXT           a line of standard input (UTF-8, ended by LF); without any, standard
                            input is the null device.
    ; exclusive             the test uses the keyboard, the mouse or the screen: it runs alone,
                            after the other tests (Wine only).
    ; fixture: ARGS         run the script under input-target.exe ARGS -- (tests/programs/
                            input_target.c), whose report lines follow the script's output.
    ; program: NAME A...    (Wine only) a program started before the script and ended by its
                            process id after it: one of our test programs (build/win32/tests/
                            NAME.exe) or a Wine program (notepad.exe); repeatable. An argument
                            {file:F} becomes the Windows path of an empty file F in a fresh
                            temporary folder of the run. The script waits for its windows.
    ; server: HELPER A...   starts tests/harness/HELPER with /usr/bin/python3 and the arguments
                            before the run and stops it (by its PID) after; the helper prints one
                            line when it is ready, whose words are added to the script's
                            arguments (after `args:`). Several lines start several servers.
                            Helpers find the program under test in $WISP_EXE.
    ; encodings: E...       run copies of the script saved in these encodings instead of the
                            file itself: utf8 utf8-bom utf16le utf16be (both with a byte-order
                            mark) ansi (code page 1252). The copies live in the build folder.

Every run passes the console-errors switch, so an error report is printed on standard output:
    PATH(LINE[,COLUMN]): error NUMBER: message
        the line's text
        the line cut at the column, then the marker " <-- here"   (only with a column)
The error's PATH must be the full path of the script (under Wine in its Z:\\ form, compared
without regard to case). Only standard output is compared; standard error carries Wine's noise,
but a sanitizer report on it fails a wisp-host run.

Fixtures that cannot hold comments: the expectations go in a side file SCRIPT.wsp.expect (the
same lines); the script itself may be missing or a folder. Files named *.gen.py define
generate(folder), which writes scripts (and side files) into a fresh folder of the build tree;
those run as tests too. Names starting with `_` are fixtures for other tests, not tests.

Exit codes are read on the Windows side by wisp-launch.exe (a Linux shell sees only the low
byte); wisp-host runs compare the low byte only. The run ends with `N passed, N failed`.
"""
import argparse
import concurrent.futures
import hashlib
import importlib.util
import os
import re
import shlex
import shutil
import subprocess
import sys
import time
from dataclasses import dataclass, field
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
DIRECTIVE = re.compile(r"^\s*;\s*(expect|expect-exit|expect-error|expect-error-in|args|command|switches|timeout|stdin|encodings|fixture|program|server):(.*)$")
PORTABLE = re.compile(r"^\s*;\s*portable\s*$")
EXCLUSIVE = re.compile(r"^\s*;\s*exclusive\s*$")
LOOKS_LIKE_DIRECTIVE = re.compile(r"^\s*;\s*expect[\w-]*:")
REPORT = re.compile(r"^(?P<path>.+)\((?P<line>\d+)(?:,(?P<col>\d+))?\): error (?P<num>\d+): ")
MARKER = " <-- here"  # what the error report appends to the cut line
SANITIZER = re.compile(r"ERROR: (Address|Leak)Sanitizer|runtime error:")
ENCODINGS = {
    "utf8": lambda t: t.encode("utf-8"),
    "utf8-bom": lambda t: b"\xef\xbb\xbf" + t.encode("utf-8"),
    "utf16le": lambda t: b"\xff\xfe" + t.encode("utf-16-le"),
    "utf16be": lambda t: b"\xfe\xff" + t.encode("utf-16-be"),
    "ansi": lambda t: t.encode("cp1252"),
}
DEFAULT_TIMEOUT = 30


class BrokenTest(Exception):
    pass


@dataclass
class Expectation:
    lines: list = field(default_factory=list)
    exit_code: int | None = None
    error: tuple | None = None      # (number, line, column or None), or "any"
    error_in: str | None = None
    portable: bool = False
    args: list = field(default_factory=list)
    command: list | None = None
    timeout: float = DEFAULT_TIMEOUT
    stdin: bytes | None = None
    switches: list = field(default_factory=list)
    encodings: list = field(default_factory=list)
    exclusive: bool = False
    fixture: list | None = None
    programs: list = field(default_factory=list)  # argument lists of programs started first
    servers: list = field(default_factory=list)  # helper command lines

    def expected_exit(self):
        if self.exit_code is not None:
            return self.exit_code
        return 1 if self.error else 0


@dataclass
class Test:
    name: str          # shown in reports
    script: Path       # what is run
    source: Path       # where the expectations were read (for the error-in path)
    expect: Expectation


def decode_text(data):
    """Decodes script bytes the way the loader detects them: byte-order mark, then UTF-8, else ANSI."""
    if data.startswith(b"\xef\xbb\xbf"):
        return data[3:].decode("utf-8", "replace")
    if data.startswith(b"\xff\xfe"):
        return data[2:].decode("utf-16-le", "replace")
    if data.startswith(b"\xfe\xff"):
        return data[2:].decode("utf-16-be", "replace")
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return data.decode("latin-1")


def parse_int(text):
    value = int(text, 0)
    return value & 0xFFFFFFFF


def parse_expectations(text, where):
    e = Expectation()
    for number, line in enumerate(text.splitlines(), 1):
        if PORTABLE.match(line):
            e.portable = True
            continue
        if EXCLUSIVE.match(line):
            e.exclusive = True
            continue
        m = DIRECTIVE.match(line)
        if not m:
            if LOOKS_LIKE_DIRECTIVE.match(line):
                raise BrokenTest(f"{where}:{number}: unknown expectation: {line.strip()}")
            continue
        key, value = m.group(1), m.group(2)
        try:
            if key == "expect":
                e.lines.append(value[1:] if value.startswith(" ") else value)
            elif key == "expect-exit":
                e.exit_code = parse_int(value.strip())
            elif key == "expect-error":
                parts = value.split()
                if parts == ["*"]:
                    e.error = "any"
                elif len(parts) in (2, 3):
                    nums = [int(p) for p in parts]
                    e.error = (nums[0], nums[1], nums[2] if len(nums) == 3 else None)
                else:
                    raise ValueError("want N L [C] or *")
            elif key == "expect-error-in":
                e.error_in = value.strip()
            elif key == "args":
                e.args = shlex.split(value)
            elif key == "fixture":
                e.fixture = shlex.split(value)
            elif key == "command":
                e.command = shlex.split(value)
            elif key == "program":
                e.programs.append(shlex.split(value))
            elif key == "server":
                e.servers.append(shlex.split(value))
            elif key == "timeout":
                e.timeout = float(value)
            elif key == "switches":
                e.switches = value.split()
            elif key == "stdin":
                e.stdin = (e.stdin or b"") + (value[1:] if value.startswith(" ") else value).encode("utf-8") + b"\n"
            elif key == "encodings":
                e.encodings = value.split()
                unknown = [x for x in e.encodings if x not in ENCODINGS]
                if unknown:
                    raise ValueError(f"unknown encoding {unknown[0]}")
        except ValueError as err:
            raise BrokenTest(f"{where}:{number}: {key}: {err}") from None
    return e


def read_expectations(script):
    side = Path(str(script) + ".expect")
    if side.is_file():
        return parse_expectations(side.read_text(encoding="utf-8"), side), side
    if script.is_file():
        return parse_expectations(decode_text(script.read_bytes()), script), script
    raise BrokenTest(f"{script}: no script file and no {side.name}")


def is_fixture(path, top):
    return any(part.startswith("_") for part in path.relative_to(top).parts)


def collect_folder(top, label, work, broken):
    """Tests under `top`; `label` prefixes their names. Generators and encodings write into `work`."""
    scripts = set(top.rglob("*.wsp"))
    scripts |= {Path(str(p)[: -len(".expect")]) for p in top.rglob("*.wsp.expect")}
    tests = []
    for script in sorted(scripts):
        if is_fixture(script, top) or any(p.suffix == ".wsp" for p in script.relative_to(top).parents if p != Path(".")):
            continue
        name = f"{label}{script.relative_to(top)}"
        try:
            expect, source = read_expectations(script)
        except BrokenTest as err:
            broken.append(str(err))
            continue
        if not expect.encodings:
            tests.append(Test(name, script, source, expect))
            continue
        text = decode_text(script.read_bytes())
        out = work / "encodings" / script.relative_to(top).parent
        out.mkdir(parents=True, exist_ok=True)
        for encoding in expect.encodings:
            copy = out / f"{script.stem}.{encoding}.wsp"
            copy.write_bytes(ENCODINGS[encoding](text))
            tests.append(Test(f"{name}@{encoding}", copy, copy, expect))
    for generator in sorted(top.rglob("*.gen.py")):
        if is_fixture(generator, top):
            continue
        rel = generator.relative_to(top)
        out = work / "generated" / rel.parent / rel.name[: -len(".gen.py")]
        shutil.rmtree(out, ignore_errors=True)
        out.mkdir(parents=True)
        try:
            spec = importlib.util.spec_from_file_location(f"gen_{len(tests)}", generator)
            module = importlib.util.module_from_spec(spec)
            spec.loader.exec_module(module)
            module.generate(out)
        except Exception as err:  # a broken generator is one failure, not the end of the run
            broken.append(f"{rel}: generator failed: {err!r}")
            continue
        tests += collect_folder(out, f"{label}{rel.parent / rel.name[:-3]}/", work / "nested", broken)
    return tests


def rerun_in_winebed(script, build):
    """Runs `script` again with this command line inside a Wine test bed session (prefix, display,
    warm server), then stops the session; returns its exit code."""
    bed = ROOT / "tools" / "winebed.sh"
    shell = 'source "$0"; winebed_up || exit 2; trap winebed_down EXIT; /usr/bin/python3 "$@"'
    env = dict(os.environ, WISP_BUILD_DIR=str(build))
    return subprocess.call(["bash", "-c", shell, str(bed), script] + sys.argv[1:], env=env)


def wine_path(path):
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


@dataclass
class Runner:
    kind: str                 # "wine" or "host"
    binary: Path
    launcher: Path | None
    work: Path

    def start_programs(self, test, files):
        shutil.rmtree(files, ignore_errors=True)
        return [subprocess.Popen(program_command(self, words, files), stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                for words in test.expect.programs]

    def run(self, test):
        """Returns (stdout text, exit code or "timeout", stderr text)."""
        servers = []
        try:
            extra = []
            for command in test.expect.servers:
                proc = subprocess.Popen(["/usr/bin/python3", str(ROOT / "tests" / "harness" / command[0])] + command[1:],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, text=True,
                                        env=dict(os.environ, WISP_EXE=str(self.binary)))
                servers.append(proc)
                ready = proc.stdout.readline().split()
                if not ready:
                    return "", f"server {command[0]} did not start", ""
                extra += ready
            return self.run_script(test, extra)
        finally:
            for proc in servers:
                proc.terminate()
                try:
                    proc.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()

    def run_script(self, test, extra_args):
        e = test.expect
        cwd = test.script.parent if test.script.parent.is_dir() else ROOT
        out_dir = self.work / "runs" / self.kind
        out_dir.mkdir(parents=True, exist_ok=True)
        stem = re.sub(r"[^\w.@-]", "_", test.name)
        if len(stem) > 120:  # a name of a test in a deep folder
            stem = stem[:100] + "-" + hashlib.sha1(stem.encode()).hexdigest()[:12]
        out_file, err_file, exit_file = (out_dir / f"{stem}.{ext}" for ext in ("out", "err", "exit"))
        exit_file.unlink(missing_ok=True)
        if self.kind == "wine":
            fixture = [wine_path(self.launcher.parent / "input-target.exe")] + e.fixture + ["--"] if e.fixture else []
            line = e.command if e.command is not None else ["/console"] + e.switches + [wine_path(test.script)] + e.args + extra_args
            cmd = ["wine", str(self.launcher), str(int(e.timeout * 1000)), wine_path(exit_file)] + fixture + [
                   wine_path(self.binary)] + line
            env = None
        else:
            line = e.command if e.command is not None else ["/console"] + e.switches + [str(test.script.resolve())] + e.args + extra_args
            cmd = [str(self.binary)] + line
            env = dict(os.environ, ASAN_OPTIONS="detect_leaks=1:exitcode=86",
                       UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=87")
        stdin = subprocess.DEVNULL
        if e.stdin is not None:
            in_file = out_dir / f"{stem}.in"
            in_file.write_bytes(e.stdin)
            stdin = open(in_file, "rb")
        started = self.start_programs(test, out_dir / f"{stem}.files") if self.kind == "wine" else []
        try:
            with open(out_file, "wb") as out, open(err_file, "wb") as err:
                proc = subprocess.Popen(cmd, stdin=stdin, stdout=out, stderr=err, cwd=cwd, env=env)
                if stdin is not subprocess.DEVNULL:
                    stdin.close()
                try:
                    rc = proc.wait(timeout=e.timeout + (15 if self.kind == "wine" else 0))
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
                    rc = "timeout"
        finally:
            for program in started:  # each ended by its own process id
                if program.poll() is None:
                    program.kill()
                program.wait()
        if self.kind == "wine" and rc != "timeout":
            if rc != 0 or not exit_file.is_file():
                rc = f"launcher failed ({rc})"
            else:
                text = exit_file.read_text().strip()
                rc = text if text == "timeout" else int(text)
        stdout = out_file.read_bytes().decode("utf-8", "replace")
        stderr = err_file.read_bytes().decode("utf-8", "replace")
        return stdout, rc, stderr


def program_command(runner, words, files):
    name, args = words[0], []
    ours = runner.launcher.parent / f"{name}.exe"
    for word in words[1:]:
        m = re.fullmatch(r"\{file:([\w.-]+)\}", word)
        if m:
            files.mkdir(parents=True, exist_ok=True)
            path = files / m.group(1)
            path.write_bytes(b"")
            word = wine_path(path)
        args.append(word)
    return ["wine", str(ours) if ours.is_file() else name] + args


def split_report(lines):
    """Finds the error report; returns (other lines, report match or None, report lines)."""
    for i, line in enumerate(lines):
        m = REPORT.match(line)
        if not m:
            continue
        end = i + 1
        want = 2 if m.group("col") else 1
        while end < len(lines) and end - i <= want and lines[end].startswith("    "):
            end += 1
        return lines[:i] + lines[end:], m, lines[i:end]
    return lines, None, []


def check(test, runner, stdout, rc, stderr):
    """Returns None when the run matches, else a one-line hint."""
    e = test.expect
    if rc == "timeout":
        return f"timed out after {e.timeout:g} s"
    if isinstance(rc, str):
        return rc
    if runner.kind == "host":
        m = SANITIZER.search(stderr)
        if m:
            line = next(l for l in stderr.splitlines() if m.group(0) in l)
            return f"sanitizer: {line.strip()[:200]}"
    lines = stdout.replace("\r\n", "\n").split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    output, report, report_lines = split_report(lines)
    if report and not e.error:
        return f"unexpected error: {report_lines[0][:200]}"
    if e.error and not report:
        return f"expected error {'(any)' if e.error == 'any' else e.error[0]}, got none (exit {rc})"
    if report:
        problem = check_report(test, runner, report, report_lines)
        if problem:
            return problem
    for i in range(max(len(output), len(e.lines))):
        want = e.lines[i] if i < len(e.lines) else None
        got = output[i] if i < len(output) else None
        if want != got:
            return f"stdout line {i + 1}: expected {want!r}, got {got!r}"
    want_rc = e.expected_exit()
    if runner.kind == "host":
        want_rc, rc = want_rc & 0xFF, rc & 0xFF
    if rc != want_rc:
        return f"exit code: expected {want_rc:#x}, got {rc:#x}"
    return None


def check_report(test, runner, report, report_lines):
    e = test.expect
    got = (int(report.group("num")), int(report.group("line")),
           int(report.group("col")) if report.group("col") else None)
    if e.error != "any" and got != e.error:
        fmt = lambda t: f"{t[0]} at {t[1]}" + (f",{t[2]}" if t[2] is not None else "")
        return f"expected error {fmt(e.error)}, got {fmt(got)}: {report_lines[0][:200]}"
    where = (test.source.parent / e.error_in) if e.error_in else test.script
    want_path = wine_path(where) if runner.kind == "wine" else str(where.resolve())
    path = report.group("path")
    # Windows paths compare without regard to case; wisp-host may write its separators as backslashes.
    if (path.lower() != want_path.lower()) if runner.kind == "wine" else (path.replace("\\", "/") != want_path):
        return f"error path: expected {want_path!r}, got {path!r}"
    if got[2] is not None:
        if len(report_lines) != 3:
            return f"error report with a column has {len(report_lines)} lines, want 3"
        text = report_lines[1][4:]
        if report_lines[2] != "    " + text[: got[2] - 1] + MARKER:
            return f"error marker line does not cut the line at column {got[2]}: {report_lines[2][:200]!r}"
    return None


def main():
    ap = argparse.ArgumentParser(description="Runs the script tests (see the top of this file).")
    ap.add_argument("patterns", nargs="*", help="run only tests whose name contains one of these")
    ap.add_argument("--build", type=Path, default=Path(os.environ.get("WISP_BUILD_DIR", ROOT / "build")))
    ap.add_argument("--scripts", type=Path, default=ROOT / "tests" / "scripts")
    ap.add_argument("--no-wine", action="store_true", help="skip the runs under Wine")
    ap.add_argument("--no-host", action="store_true", help="skip the wisp-host runs")
    ap.add_argument("--host-binary", type=Path, help="wisp-host to use (default BUILD/host/wisp-host)")
    ap.add_argument("--label", default="", help="prefix for the names in reports")
    ap.add_argument("-j", "--jobs", type=int, default=min(4, os.cpu_count() or 1))
    ap.add_argument("-v", "--verbose", action="store_true", help="show output of failed runs and the slowest runs")
    args = ap.parse_args()
    build = args.build.resolve()

    if not args.no_wine and not os.environ.get("WISP_WINEBED_PREFIX"):
        return rerun_in_winebed(__file__, build)

    work = build / "script-tests"
    work.mkdir(parents=True, exist_ok=True)
    broken = []
    tests = collect_folder(args.scripts.resolve(), "", work, broken)
    if args.patterns:
        tests = [t for t in tests if any(p in t.name for p in args.patterns)]

    runners = []
    if not args.no_wine:
        runners.append(Runner("wine", build / "win32" / "wisp.exe", build / "win32" / "tests" / "wisp-launch.exe", work))
    if not args.no_host:
        runners.append(Runner("host", (args.host_binary or build / "host" / "wisp-host").resolve(), None, work))
    for r in runners:
        for needed in (r.binary, r.launcher):
            if needed and not needed.is_file():
                broken.append(f"missing {needed} (run tools/build)")
    jobs = [] if broken and any(b.startswith("missing") for b in broken) else [
        (t, r) for r in runners for t in tests if r.kind == "wine" or t.expect.portable]

    failures = [f"BROKEN {b}" for b in broken]
    details = []
    timings = {}

    def one(item):
        test, runner = item
        start = time.monotonic()
        stdout, rc, stderr = runner.run(test)
        timings[(test.name, runner.kind)] = time.monotonic() - start
        return item, check(test, runner, stdout, rc, stderr), stdout, stderr

    started = time.monotonic()
    passed = 0
    def tally(results):
        nonlocal passed
        for (test, runner), problem, stdout, stderr in results:
            if problem is None:
                passed += 1
                continue
            failures.append(f"FAIL {args.label}{test.name} [{runner.kind}]: {problem}")
            details.append(f"--- {test.name} [{runner.kind}]\nstdout:\n{stdout}\nstderr:\n{stderr}")

    alone = [j for j in jobs if j[0].expect.exclusive and j[1].kind == "wine"]
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        tally(pool.map(one, [j for j in jobs if j not in alone]))
    tally(map(one, alone))
    elapsed = time.monotonic() - started

    if args.verbose:
        for text in details:
            print(text)
    for line in failures:
        print(line)
    for kind in ("wine", "host"):
        runs = [v for (_, k), v in timings.items() if k == kind]
        if runs:
            print(f"{args.label}{kind}: {len(runs)} runs in {elapsed:.1f} s, {sum(runs) / len(runs) * 1000:.0f} ms per run",
                  file=sys.stderr)
    if args.verbose:
        for (name, kind), t in sorted(timings.items(), key=lambda x: -x[1])[:10]:
            print(f"  {t * 1000:7.0f} ms  {name} [{kind}]", file=sys.stderr)
    print(f"{passed} passed, {len(failures)} failed")
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main())
