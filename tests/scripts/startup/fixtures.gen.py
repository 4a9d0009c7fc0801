# Start-up fixtures that cannot be written by hand: a folder, long lines and malformed bytes.
import random


def write(folder, name, data, expect):
    (folder / name).write_bytes(data)
    (folder / (name + ".expect")).write_text("".join(f"; {line}\n" for line in expect + ["portable"]))


def generate(folder):
    (folder / "folder.wsp").mkdir()
    (folder / "folder.wsp.expect").write_text("; expect-error: 6002 0\n; portable\n")

    # The reader must keep its line count across a 100,000-character line; the string on line 3
    # loses its closing quote when the line is cut to the length limit.
    long_comment = b"; " + b"x" * 100_000 + b"\r\n"
    long_string = b'$s = "' + b"y" * 100_000 + b'"\r\n'
    write(folder, "long_line.wsp", long_comment + b"$a = 1\r\n" + long_string, ["expect-error: 6003 3"])

    # A valid two-byte sequence first, an invalid byte later: the file is not UTF-8 and reads as ANSI.
    write(folder, "bad_utf8.wsp", "; é\n".encode() + b"; \xff\xfe broken\n" + b'$x = "abc\n',
          ["expect-error: 6003 3"])

    # UTF-16 with a lone surrogate in a comment and an odd byte count at the end.
    text = "; first\r\n; \ud800 lone\r\n$x = \"abc"
    write(folder, "bad_utf16.wsp", b"\xff\xfe" + text.encode("utf-16-le", "surrogatepass") + b"A",
          ["expect-error: 6003 3"])

    # Random bytes: some error report, exit code 1, no crash or hang.
    rng = random.Random(20240229)
    write(folder, "random_bytes.wsp", bytes(rng.randrange(256) for _ in range(8192)), ["expect-error: *"])

    # A line ends at its first NUL: a string with one in it is left open (one load error), and
    # what follows a NUL outside a string is not read.
    write(folder, "nul_in_string.wsp", b'$x = 1\n$s = "ab\x00cd"\nPrint($s)\n', ["expect-error: 6003 2"])
    write(folder, "nul_ends_line.wsp", b'Print("ok" & @CRLF) \x00 "open\nPrint("next" & @CRLF)\x00\n',
          ["expect: ok", "expect: next"])
