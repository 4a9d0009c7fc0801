# Tokenizer errors end to end: number, physical line and 1-based column of each report.
CASES = {
    # name: (lines, error, line, column)
    "illegal_character": (['$a = 1', '$b = 2 # 3'], 5000, 2, 8),
    "malformed_literal": (['$a = 12abc'], 5000, 1, 6),
    "exponent_without_digits": (['', '$a = 1e'], 5000, 2, 6),
    "nine_hex_digits": (['$a = 0x123456789'], 5000, 1, 6),
    "variable_without_name": (['$a = $ + 1'], 5003, 1, 6),
    "macro_without_name": (['$a = @'], 5003, 1, 6),
    "bare_word": (['$a = 1', 'Print($a) extra'], 5004, 2, 11),
    "keyword_glued": (['If 1 Then$a = 2'], 5004, 1, 6),
}


def generate(folder):
    for name, (lines, error, line, column) in CASES.items():
        # The two expectation lines come first, so the script's own lines start at line 3.
        text = f"; expect-error: {error} {line + 2} {column}\n; portable\n" + "\n".join(lines) + "\n"
        (folder / f"{name}.wsp").write_text(text)
