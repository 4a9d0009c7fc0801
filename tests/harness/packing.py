#!/usr/bin/env python3
"""Packed programs end to end: wisp-pack turns a script with an include and two installed files
into a program; the program runs with its arguments, unpacks the files byte for byte, keeps the
exit code and reports errors at the lines of the original files; one cut short reports its
missing script. Runs with wisp-host natively and, unless --no-wine, with wisp.exe under Wine
(inside the test bed tools/test has started). Ends with "N passed, N failed".
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

MAIN = """#include "lib.wsp"
Print(Greeting($Args[2]) & " " & $Args[0] & " " & @IsCompiled & @CRLF)
Print(FileUnpack("data.txt", $Args[1] & "\\data.txt") & FileUnpack("blob.bin", $Args[1] & "\\") & @CRLF)
Print(FileUnpack("data.txt", $Args[1] & "\\data.txt") & " " & @extended & @CRLF)
If $Args[0] > 2 Then Broken()
Exit 7
"""
LIB = """Function Greeting($who)
    Return "hello " & $who
EndFunction

Function Broken()
    Local $list[2]
    Return $list[5]
EndFunction
"""
DATA = "first line\r\nsecond line, ä 中\r\n".encode("utf-8")
BLOB = bytes(range(256)) * 40


def container_marker():
    import json
    table = json.loads((Path(__file__).resolve().parents[2] / "docs" / "container.json").read_text())
    return bytes.fromhex(table["marker"] + table["marker_suffix"])


def wine_path(path):
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


class Checks:
    def __init__(self):
        self.passed = self.failed = 0

    def check(self, name, ok, detail=""):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
            print(f"FAIL {name}: {detail}")


def run(cmd, timeout=60):
    proc = subprocess.run(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=timeout)
    return proc.stdout.decode("utf-8", "replace").replace("\r\n", "\n"), proc.returncode


def exercise(kind, build, host_binary, checks):
    work = Path(tempfile.mkdtemp(prefix=f"wisp-pack-{kind}-"))
    try:
        (work / "app.wsp").write_text(MAIN, encoding="utf-8")
        (work / "lib.wsp").write_text(LIB, encoding="utf-8")
        (work / "data.txt").write_bytes(DATA)
        (work / "blob.bin").write_bytes(BLOB)
        out = work / "out"
        out.mkdir()
        program = work / "app.exe"
        if kind == "host":
            pack = [str(build / "host" / "wisp-pack"), "/interpreter", str(host_binary), str(work / "app.wsp"),
                    str(program)]
            launch = lambda *args: [str(program)] + list(args)
            where = lambda p: str(p)
            exit_of = lambda rc, _: rc
        else:
            pack = ["wine", str(build / "win32" / "wisp-pack.exe"), wine_path(work / "app.wsp"), wine_path(program)]
            exit_file = work / "exit.txt"
            launch = lambda *args: ["wine", str(build / "win32" / "tests" / "wisp-launch.exe"), "60000",
                                    wine_path(exit_file), wine_path(program)] + list(args)
            where = wine_path
            exit_of = lambda rc, _: int(exit_file.read_text().strip()) if rc == 0 and exit_file.is_file() else rc
        # A program named as its own script or interpreter is refused, and the file stays as it was.
        for victim in (work / "app.wsp", work / "data.txt"):
            before = victim.read_bytes()
            clash = pack[:-1] + [where(victim)]
            text, rc = run(clash)
            checks.check(f"{kind}: no pack onto {victim.name}", rc == 1 and victim.read_bytes() == before, f"exit {rc}: {text}")
        text, rc = run(pack)
        checks.check(f"{kind}: pack", rc == 0 and program.is_file(), f"exit {rc}: {text}")
        if rc != 0:
            return
        os.chmod(program, 0o755)
        # Moved away from its sources, the program still runs everything it carries.
        for name in ("app.wsp", "lib.wsp", "data.txt", "blob.bin"):
            (work / name).unlink()
        text, rc = run(launch("/console", where(out), "world"))
        rc = exit_of(rc, text)
        checks.check(f"{kind}: output", text == "hello world 2 1\n11\n0 80\n",
                     repr(text))
        checks.check(f"{kind}: exit code", rc == 7, str(rc))
        checks.check(f"{kind}: unpacked text", (out / "data.txt").read_bytes() == DATA if (out / "data.txt").exists() else False)
        checks.check(f"{kind}: unpacked bytes", (out / "blob.bin").read_bytes() == BLOB if (out / "blob.bin").exists() else False)
        text, rc = run(launch("/console", where(out), "world", "again"))
        rc = exit_of(rc, text)
        checks.check(f"{kind}: error at the include's line", "lib.wsp(7," in text and rc == 1, f"{rc} {text!r}")
        cut = work / "cut.exe"
        whole = program.read_bytes()
        cut.write_bytes(whole[: whole.find(container_marker()) + 130])  # inside the script's entry
        if kind == "wine":  # the version resource names the script
            probe = work / "version.wsp"
            probe.write_text(f'Print(FileVersion("{wine_path(program)}", "FileDescription") & @CRLF)\n', encoding="utf-8")
            text, rc = run(launch()[:-1] + [wine_path(build / "win32" / "wisp.exe"), "/console", wine_path(probe)])
            checks.check("wine: version resource", text == "app.wsp\n", repr(text))
        # Named to the interpreter, a container whose script cannot be read is reported as such.
        interpreter = [str(host_binary)] if kind == "host" else launch()[:-1] + [wine_path(build / "win32" / "wisp.exe")]
        text, rc = run(interpreter + ["/console", where(cut)])
        rc = exit_of(rc, text)
        checks.check(f"{kind}: cut short", rc == 1 and "error 6" in text, f"{rc} {text!r}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--build", type=Path, required=True)
    ap.add_argument("--host-binary", type=Path)
    ap.add_argument("--no-wine", action="store_true")
    args = ap.parse_args()
    checks = Checks()
    exercise("host", args.build, args.host_binary or args.build / "host" / "wisp-host", checks)
    if not args.no_wine:
        exercise("wine", args.build, None, checks)
    print(f"{checks.passed} passed, {checks.failed} failed")
    return 0 if checks.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
