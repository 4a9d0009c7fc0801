# The error-exit-code option: fatal errors give 0x7FFFF000 + their number; Exit refuses that range.
CASES = [
    # name, lines, exit code, error (number, line, column) or None
    ("off", ["$x = Nope()"], 1, (133, 1, 6)),
    ("fatal_error", ['Option("ErrorExitCode", 1)', "$x = Nope()"], 0x7FFFF000 + 133, (133, 2, 6)),
    ("exit_below_range", ['Option("ErrorExitCode", 1)', "Exit 0x7FFFEFFF"], 0x7FFFEFFF, None),
    ("exit_in_range", ['Option("ErrorExitCode", 1)', "Exit 0x7FFFF000"], 0x7FFFF000 + 185, (185, 2, 6)),
    ("exit_in_range_off", ["Exit 0x7FFFF000"], 0x7FFFF000, None),
    ("switched_back_off", ['Option("ErrorExitCode", 1)', 'Option("ErrorExitCode", 0)', "$x = Nope()"], 1,
     (133, 3, 6)),
]


def generate(folder):
    for name, lines, code, error in CASES:
        head = "; portable\n"
        if error:
            head += f"; expect-error: {error[0]} {error[1] + 3} {error[2]}\n"
        text = head + f"; expect-exit: {code:#x}\n" + "\n".join(lines) + "\n"
        (folder / f"{name}.wsp").write_text(text)
