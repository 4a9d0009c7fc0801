#!/usr/bin/python3
"""Checks that run_scripts.py passes what matches and fails what does not, with a fake interpreter."""
import re
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent

# The fake answers by script name: $2 is the script path (after /console).
FAKE = r"""#!/bin/bash
script=$2; shift 2
case "$script" in
  *print*) printf 'Hello\r\n'; for a in "$@"; do echo "[$a]"; done ;;
  *error*) echo before; printf '%s(2,6): error 1234: Bad.\n    $x = 1 +\n    $x =  <-- here\n' "$script"; exit 1 ;;
  *load*) printf '%s(3): error 6003: Unbalanced quotes.\n    $x = "abc\n' "$script"; exit 1 ;;
  *exit*) exit 3 ;;
  *hang*) sleep 5 ;;
esac
"""

# name: (file text, passes?)
CASES = {
    "print_ok.wsp": ('; expect: Hello\n; expect: [a b]\n; expect: []\n; args: "a b" ""\n', True),
    "print_missing_line.wsp": ("; expect: Hello\n; expect: more\n", False),
    "print_unexpected.wsp": ("", False),
    "error_ok.wsp": ("; expect: before\n; expect-error: 1234 2 6\n", True),
    "error_wrong_column.wsp": ("; expect: before\n; expect-error: 1234 2 5\n", False),
    "error_wrong_exit.wsp": ("; expect: before\n; expect-error: 1234 2 6\n; expect-exit: 0\n", False),
    "error_elsewhere.wsp": ("; expect: before\n; expect-error: 1234 2 6\n; expect-error-in: other.wsp\n", False),
    "error_any.wsp": ("; expect: before\n; expect-error: *\n", True),
    "load_ok.wsp": ("; expect-error: 6003 3\n; encodings: utf8-bom utf16le utf16be ansi\n", True),
    "load_needs_column.wsp": ("; expect-error: 6003 3 1\n", False),
    "exit_ok.wsp": ("; expect-exit: 3\n", True),
    "exit_wrong.wsp": ("; expect-exit: 0x103\n", True),     # wisp-host compares the low byte
    "hang.wsp": ("; timeout: 1\n", False),
    "typo.wsp": ("; expect-eror: 1\n", False),
    "_fixture.wsp": ("; expect: never run\n", None),
}


def main():
    with tempfile.TemporaryDirectory() as tmp:
        tmp = Path(tmp)
        scripts = tmp / "scripts"
        scripts.mkdir()
        for name, (text, _) in CASES.items():
            (scripts / name).write_text(text + "; portable\n", encoding="utf-8")
        fake = tmp / "fake"
        fake.write_text(FAKE)
        fake.chmod(0o755)
        run = subprocess.run([sys.executable, str(HERE / "run_scripts.py"), "--no-wine", "--host-binary", str(fake),
                              "--scripts", str(scripts), "--build", str(tmp / "build")],
                             capture_output=True, text=True)
        failed = set(re.findall(r"^(?:FAIL|BROKEN) .*?(\w+\.wsp)", run.stdout, re.M))
        want_failed = {n for n, (_, ok) in CASES.items() if ok is False}
        runs = lambda t: len(re.search(r"encodings:(.*)", t).group(1).split()) if "encodings:" in t else 1
        want_passed = sum(runs(t) for t, ok in CASES.values() if ok)
        problems = []
        if failed != want_failed:
            problems.append(f"should fail: {sorted(want_failed - failed)}; should pass: {sorted(failed - want_failed)}")
        summary = f"{want_passed} passed, {len(want_failed)} failed"
        if run.stdout.strip().splitlines()[-1:] != [summary]:
            problems.append(f"summary: want {summary!r}")
        if (run.returncode == 0) != (not want_failed):
            problems.append(f"exit status {run.returncode}")
        if problems:
            print("harness self-test failed:", *problems, "output:", run.stdout, run.stderr, sep="\n")
            return 1
        print("harness self-test passed")
        return 0


if __name__ == "__main__":
    sys.exit(main())
