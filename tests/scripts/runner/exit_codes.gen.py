# Exit codes of the exit statement and of the end of the script: (name, lines, exit code).
CASES = [
    ("no_argument", ["Exit"], 0),
    ("negative", ["Exit -1"], 0xFFFFFFFF),
    ("double_truncates", ["Exit 7.9"], 7),
    ("text", ['Exit "12 monkeys"'], 12),
    ("large", ["Exit 0x7FFFFFFF"], 0x7FFFFFFF),
    ("int64_low_bits", ["Exit 4294967298"], 2),
    ("from_function", ["Function F()", "    Exit 9", "EndFunction", "F()", "Exit 1"], 9),
    ("from_handler", ["Function H()", "    Exit 4", "EndFunction", "OnExitAdd('H')", "Exit 2"], 4),
    ("end_of_script", ["$a = 1"], 0),
    ("one_line_if", ["If 1 Then Exit 6", "Exit 1"], 6),
]


def generate(folder):
    for name, lines, code in CASES:
        text = "; portable\n" + "\n".join(lines) + f"\n; expect-exit: {code:#x}\n"
        (folder / f"{name}.wsp").write_text(text)
