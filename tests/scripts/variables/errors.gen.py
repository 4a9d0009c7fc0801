# Fatal errors of variables, declarations and arrays, one generated script per case:
# (name, script lines, error, line, column).
CASES = [
    # variables and scopes
    ("read_undeclared", ["$a = 1 + $nope"], 121, 1, 10),
    ("compound_on_undeclared", ["$nope += 1"], 121, 1, 1),
    ("function_assignment_is_local", ["Function F()", "    $made = 1", "EndFunction", "F()", "$a = $made"],
     121, 5, 6),
    ("assign_to_constant", ["Const $c = 1", "$c = 2"], 163, 2, 1),
    ("constant_over_variable", ["$x = 1", "Const $x = 2"], 164, 2, 7),
    ("constant_declared_again", ["Const $c = 1", "Const $c = 2"], 174, 2, 7),
    ("constant_redeclared_plainly", ["Const $c = 1", "Var $c"], 174, 2, 5),
    ("constant_without_value", ["Const $c"], 128, 1, 9),
    ("constant_self_reference", ["Const $k = 1 + $k"], 177, 1, 16),
    ("local_over_parameter", ["Function F($p)", "    Local $p = 1", "EndFunction", "F(1)"], 175, 2, 7),
    ("global_over_parameter", ["Function F($p)", "    Global $p", "EndFunction", "F(1)"], 175, 2, 8),
    ("static_twice_in_scope", ["For $i = 1 To 2", "    Static $s", "Next"], 155, 2, 8),
    ("static_over_variable", ["$s = 1", "Static $s"], 155, 2, 8),
    ("declare_static_again", ["Static $s", "Var $s"], 156, 2, 5),
    ("static_bad_keyword", ["Static Const $s"], 127, 1, 8),
    ("declaration_not_a_name", ["Var 5"], 127, 1, 5),
    ("declaration_bad_separator", ["Var $a $b"], 127, 1, 8),
    ("enum_bad_step", ["Enum Step 1.5 $a"], 157, 1, 11),
    ("enum_not_a_name", ["Enum $a, 5"], 157, 1, 10),
    ("enum_name_exists", ["$b = 1", "Enum $a, $b"], 163, 2, 10),
    # subscripts
    ("subscript_out_of_range", ["Var $m[4][3]", "$m[0][3] = 1"], 122, 2, 6),
    ("subscript_zero_size_row", ["Var $m[4][3]", "$m[4][0] = 1"], 122, 2, 3),
    ("subscript_negative", ["Var $m[4][3]", "$m[-1][0] = 1"], 123, 2, 4),
    ("subscript_count", ["Var $m[4][3]", "$a = $m[1]"], 122, 2, 8),
    ("subscript_not_closed", ["Var $m[4]", "$a = $m[1 + 2"], 123, 2, 14),
    ("subscript_on_scalar", ["$n = 5", "$a = $n[0]"], 124, 2, 8),
    # dimensions
    ("dimension_zero", ["Var $z[0]"], 123, 1, 8),
    ("dimension_too_many_elements", ["Var $big[16777217]"], 130, 1, 9),
    ("dimension_product_too_large", ["Var $big[65536][65536]"], 130, 1, 9),
    ("dimension_65", ["Var $d" + "[1]" * 65], 125, 1, 199),
    ("dimension_66", ["Var $d" + "[1]" * 66], 123, 1, 202),
    # resize
    ("resize_undeclared", ["Resize $u[2]"], 121, 1, 8),
    ("resize_not_array", ["$s = 1", "Resize $s[2]"], 113, 2, 8),
    ("resize_with_initialiser", ["Var $a[2]", "Resize $a[3] = [1]"], 172, 2, 14),
    # initialiser lists
    ("list_flat_for_two_dimensions", ["Var $g[2][2] = [1, 2]"], 126, 1, 17),
    ("list_item_beyond_size", ["Var $g[2][2] = [[1, 2, 3], [3, 4]]"], 122, 1, 24),
    ("list_too_deep", ["Var $g[2] = [[1], [2]]"], 125, 1, 14),
    ("list_bad_separator", ["Var $g[2] = [1 To 2]"], 107, 1, 16),
    ("list_for_scalar", ["Var $s = [1, 2]"], 124, 1, 10),
    ("scalar_for_array", ["Var $g[2] = 5"], 126, 1, 13),
]


def generate(folder):
    for name, lines, code, line, column in CASES:
        text = "\n".join(lines) + "\n"
        text += f"; expect-error: {code} {line} {column}\n; portable\n"
        (folder / f"{name}.wsp").write_text(text)
