# Fatal errors of expressions, one generated script per case: (name, script lines, error, line, column).
CASES = [
    ("empty", ["$a ="], 110, 1, 5),
    ("operator_without_operand", ["$a = 1 +"], 110, 1, 6),
    ("two_values", ["$a = 1 2"], 110, 1, 6),
    ("prefix_without_operand", ["$a = 2 * (NOT)"], 110, 1, 6),
    ("open_paren_not_closed", ["$a = 3 * (1 + 2"], 107, 1, 6),
    ("close_paren_unmatched", ["$a = 1 + 2)"], 109, 1, 6),
    ("close_paren_after_skip", ["$a = (1 OR 2))"], 109, 1, 6),
    ("skip_leaves_paren_open", ["$a = 0 AND (1 + 2"], 110, 1, 18),
    ("unknown_macro", ['$a = "x" & @NoSuchMacro'], 134, 1, 12),
    ("member_outside_with", ["$a = 1 + .Name"], 167, 1, 10),
    ("member_of_non_object", ["$o = 5", "$a = $o.Name"], 169, 2, 8),
    ("member_of_element", ["Var $o[1]", "$a = $o[0].Name"], 169, 2, 11),
]


def generate(folder):
    for name, lines, code, line, column in CASES:
        text = "\n".join(lines) + "\n"
        text += f"; expect-error: {code} {line} {column}\n; portable\n"
        (folder / f"{name}.wsp").write_text(text)
