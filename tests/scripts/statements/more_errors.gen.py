# Fatal errors of statements, calls, declarations and arrays not covered elsewhere, one script per
# case: (name, script lines, error, line, column or None). Columns count from the first
# character after the line's indentation.
CASES = [
    # statements that must end their line
    ("return_extra", ["Function F()", "    Return 1, 2", "EndFunction", "F()"], 114, 2, 9),
    ("exit_extra", ["Exit 1, 2"], 114, 1, 7),
    ("while_extra", ["While 0, 1", "EndWhile"], 114, 1, 8),
    ("until_extra", ["Do", "Until 1, 2"], 114, 2, 8),
    ("break_extra", ["For $i = 1 To 2", "    Break 1, 2", "Next"], 114, 2, 8),
    ("for_extra", ["For $i = 1 To 2 Step 1, 5", "Next"], 114, 1, 23),
    ("case_else_extra", ["Switch 1", "    Case Else 1", "EndSwitch"], 114, 2, 11),
    ("select_case_extra", ["Select", "    Case 1, 2", "EndSelect"], 114, 2, 7),
    ("switch_case_extra", ["Switch 1", "    Case 2 Then", "EndSwitch"], 114, 2, 8),
    ("fallthrough_extra", ["Switch 1", "    Case 1", "        FallThrough 2", "EndSwitch"], 114, 3, 13),
    ("elseif_extra", ["If 0 Then", "ElseIf 1 Then 2", "EndIf"], 114, 2, 15),
    ("one_line_if_extra", ["If 1 Then $a = 1 2"], 110, 1, 16),
    ("line_starts_with_number", ["5 + 1"], 5000, 1, 1),
    ("line_starts_with_text", ['"text"'], 5000, 1, 1),
    # loops, selections and jumps at run time
    ("for_in_scalar", ["For $e In 5", "Next"], 169, 1, 11),
    ("continue_in_one_line_if", ["If 1 Then Continue"], 150, 1, None),
    ("break_from_select_only", ["Select", "    Case 1", "        Break", "EndSelect"], 150, 3, None),
    ("switch_without_case", ["Switch 1", "EndSwitch"], 160, 1, None),
    # constants
    ("const_parameter_assigned", ["Function F(Const $a)", "    $a = 2", "EndFunction", "F(1)"], 163, 2, 1),
    ("const_byref_parameter_assigned", ["Function F(ByRef Const $a)", "    $a += 1", "EndFunction",
                                        "$v = 1", "F($v)"], 163, 2, 1),
    ("enum_assigned", ["Enum $E", "$E = 1"], 163, 2, 1),
    ("const_array_element", ["Const $CA[2] = [1, 2]", "$CA[0] = 5"], 163, 2, 1),
    ("const_for_in_variable", ["Var $a[1] = [1]", "Const $c = 1", "For $c In $a", "Next"], 163, 3, 5),
    # calls
    ("call_not_closed", ["Function F($a)", "EndFunction", "F(1"], 111, 3, 1),
    ("builtin_without_paren", ['Print "x"'], 111, 1, 1),
    ("call_arguments_bad_separator", ["Function F($a, $b)", "EndFunction", "F(1 2)"], 110, 3, 3),
    ("byref_expression_after_element", ["Function F(ByRef $a)", "EndFunction", "Var $v[2]", "F($v[0] & 1)"],
     111, 4, 9),
    ("byref_element_out_of_range", ["Function F(ByRef $a)", "EndFunction", "Var $v[2]", "F($v[2])"], 122, 4, 5),
    ("recursion_3900_levels", ["Function F($n)", "    If $n < 3900 Then F($n + 1)", "EndFunction", "F(1)"],
     154, 2, None),
    ("recursion_through_timer", ["Function T()", "    F(1)", "EndFunction", "Function F($n)",
                                 "    F($n + 1)", "EndFunction", "TimerAdd('T', 1)", "Sleep(100)"], 154, 5, None),
    # arrays
    ("subscript_assign_on_scalar", ["$n = 5", "$n[0] = 1"], 124, 2, 3),
    ("initialiser_too_long", ["Var $a[2] = [1, 2, 3]"], 122, 1, 20),
    ("resize_too_many_elements", ["Var $a[2]", "Resize $a[4096][4097]"], 130, 2, 10),
    ("three_dimensions_too_large", ["Var $c[256][256][257]"], 130, 1, 7),
    ("sixty_five_subscripts", ["Var $a[2]", "$x = $a" + "[0]" * 65], 122, 2, 8),
    ("subscript_empty", ["Var $a[2]", "$x = $a[]"], 110, 2, 9),
    ("dimension_negative", ["Var $a[-2]"], 123, 1, 8),
    ("dimension_text_zero", ['Var $a["none"]'], 123, 1, 8),
    ("element_of_element", ["Var $a[2]", "$a[0] = 5", "$x = $a[0][0]"], 122, 3, 8),
]


def generate(folder):
    for name, lines, code, line, column in CASES:
        text = "\n".join(lines) + "\n"
        where = f"{code} {line}" + (f" {column}" if column else "")
        text += f"; expect-error: {where}\n; portable\n; timeout: 15\n"
        (folder / f"{name}.wsp").write_text(text)
