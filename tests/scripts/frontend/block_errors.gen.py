# Block-structure and function-header errors end to end: each case is a small script and its report.
CASES = {
    # name: (lines, error, line, column or None)
    "if_without_then": (["$a = 1", "if $a", "endif"], 161, 2, None),
    "loop_open_at_endif": (["if 1 then", "while 1", "endif", "endwhile"], 117, 3, None),
    "else_with_text": (["if 1 then", "else $a", "endif"], 114, 2, 6),
    "break_outside_loop": (["if 1 then break"], 150, 1, None),
    "case_outside_select": (["", "case 1"], 152, 2, None),
    "function_inside_function": (["function f()", "function g()", "endfunction"], 131, 2, None),
    "select_not_closed": (["select", "case 1"], 160, 2, None),
    "default_then_plain_parameter": (["function f($a = 1, $b)", "endfunction"], 105, 1, None),
    "parameter_twice": (["function f($a, $A)", "endfunction"], 171, 1, None),
}


def generate(folder):
    for name, (lines, error, line, column) in CASES.items():
        # The two expectation lines come first, so the script's own lines start at line 3.
        where = f"{error} {line + 2}" + (f" {column}" if column else "")
        text = f"; expect-error: {where}\n; portable\n" + "\n".join(lines) + "\n"
        (folder / f"{name}.wsp").write_text(text)
