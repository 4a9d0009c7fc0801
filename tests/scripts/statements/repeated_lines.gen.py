# Errors that come on a later run of a line, after its first run found the line's shape and
# compiled its expressions: (name, script lines, error, line, column). Columns count from the
# first character after the line's indentation.
CASES = [
    ("element_read_negative", ["Var $a[3]", "For $i = 1 To -1 Step -1", "    $x = $a[$i]", "Next"], 123, 3, 9),
    ("element_read_past_end", ["Var $a[2]", "For $i = 0 To 5", "    $x = $a[$i] + 1", "Next"], 122, 3, 8),
    ("element_read_undeclared_index", ["Var $a[2]", "$x = $a[$nope]"], 121, 2, 9),
    ("element_read_no_longer_array", ["Var $a[2]", "For $i = 0 To 1", "    $x = $a[$i]", "    $a = 5", "Next"], 124, 3, 8),
    ("element_read_two_dimensions", ["Var $a[2][2]", "$i = 0", "$x = $a[$i]"], 122, 3, 8),
    # the subscripts are all read (123 for a negative one) before any is checked against its size
    ("element_read_second_negative", ["Var $m[2][3]", "$i = 5", "$j = -1", "$x = $m[$i][$j]"], 123, 4, 13),
    ("element_read_second_past_end", ["Var $m[2][3]", "$i = 1", "$j = 3", "$x = $m[$i][$j]"], 122, 4, 12),
    ("element_write_past_end", ["Var $a[2]", "For $i = 0 To 5", "    $a[$i + 1] = $i", "Next"], 122, 3, 3),
    ("element_numeric_write_past_end", ["Var $a[2][2]", "For $i = 0 To 5", "    $a[1][$i] = Mod($i, 3)", "Next"], 122, 3, 6),
    ("element_numeric_value_fails", ["Var $a[2]", "For $i = 0 To 1", "    $a[$i] = $i * 2 + $u", "Next"], 121, 3, 19),
    ("element_write_no_longer_array", ["Var $a[2]", "For $i = 0 To 1", "    $a[$i] += 1", "    $a = 0", "Next"], 124, 3, 3),
    ("while_header_fails_at_endwhile", ["Var $a[2] = [1, 2]", "$i = 0", "While $a[$i] > 0", "    $i += 1", "EndWhile"], 122, 3, 9),
    ("action_fails_later", ["For $i = 1 To 3", "    If $i > 2 Then $x = $a[$i]", "Next"], 121, 2, 21),
    ("update_of_constant", ["Const $c = 1", "For $i = 1 To 2", "    $c = $c + $i", "Next"], 163, 3, 1),
    ("compound_undeclared", ["For $i = 1 To 2", "    If $i = 2 Then $n += 1", "Next"], 121, 2, 16),
]


def generate(folder):
    for name, lines, code, line, column in CASES:
        text = "\n".join(lines) + "\n"
        text += f"; expect-error: {code} {line} {column}\n; portable\n"
        (folder / f"{name}.wsp").write_text(text)
