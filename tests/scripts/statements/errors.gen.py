# Fatal errors of statements, calls and the runner: each case is a small script and its report.
CASES = {
    # name: (lines, error, line, column or None)
    "text_after_call": (["Print(\"\") 2"], 114, 1, 11),
    "else_twice": (["If 0 Then", "Else", "Else", "EndIf"], 118, 3, 1),
    "elseif_after_else": (["If 0 Then", "Else", "ElseIf 1 Then", "EndIf"], 118, 3, 1),
    "compound_on_undeclared": (["$x += 1"], 121, 1, 1),
    "assignment_expected": (["$x = 1", "$x 2"], 128, 2, 4),
    "return_outside_function": (["Return 1"], 129, 1, None),
    "keyword_cannot_start": (["Then"], 129, 1, None),
    "for_without_variable": (["For 1 = 1 To 2", "Next"], 148, 1, 5),
    "for_without_to": (["For $i = 1 Step 2", "Next"], 148, 1, 12),
    "break_too_many_levels": (["For $i = 1 To 2", "For $j = 1 To 2", "Break 3", "Next", "Next"], 150, 3, None),
    "break_past_function": (["For $i = 1 To 2", "f()", "Next", "Function f()", "While 1",
                             "Break 2", "EndWhile", "EndFunction"], 150, 6, None),
    "switch_without_value": (["Switch", "Case 1", "EndSwitch"], 110, 1, 7),
    "assign_to_constant": (["Const $c = 1", "$c = 2"], 163, 2, 1),
    "for_constant_variable": (["Const $c = 1", "For $c = 1 To 2", "Next"], 163, 2, 5),
    "with_needs_object": (["$o = 1", "With $o", "EndWith"], 165, 2, 6),
    "member_outside_with": ([".Name = 1"], 167, 1, 1),
    "fallthrough_outside": (["If 1 Then", "FallThrough", "EndIf"], 181, 2, 1),
    "call_trailing_comma": (["Function f($a, $b = 1)", "EndFunction", "f(1,)"], 111, 3, 4),
    "builtin_trailing_comma": (["Print(1,)"], 111, 1, 8),
    "too_few_arguments": (["Function f($a)", "EndFunction", "f()"], 112, 3, 1),
    "too_many_arguments": (["Function f($a)", "EndFunction", "f(1, 2)"], 112, 3, 1),
    "builtin_argument_count": (["Print()"], 112, 1, 1),
    "byref_undeclared": (["Function f(ByRef $a)", "EndFunction", "f($nope)"], 121, 3, 3),
    "byref_with_more_tokens": (["Function f(ByRef $a)", "EndFunction", "$v = 1", "f($v + 1)"], 111, 4, 6),
    "byref_constant": (["Const $c = 1", "Function f(ByRef $a)", "EndFunction", "f($c)"], 176, 4, 3),
    "unknown_function": (["nosuch(1, 2)"], 133, 1, 1),
    "recursion_too_deep": (["Function f($n)", "f($n + 1)", "EndFunction", "f(1)"], 154, 2, None),
    # The element of an assignment is selected again after its right side has run.
    "element_target_shrunk": (["Global $a[3]", "Function f()", "Resize $a[1]", "Return 1", "EndFunction",
                               "$a[2] = f()"], 122, 6, 3),
    "element_target_replaced": (["Global $a[3]", "Function f()", "$a = 1", "Return 1", "EndFunction",
                                 "$a[2] += f()"], 124, 6, 3),
    "undeclared_in_exit_handler": (["Function h()", "Print($nope)", "EndFunction", "OnExitAdd(\"h\")"], 121, 2, 7),
    # Inside function bodies, whose conditionals and loops run as jumps.
    "elseif_condition_in_function": (["Function f()", "If 0 Then", "ElseIf $nope Then", "EndIf", "EndFunction",
                                      "f()"], 121, 3, 8),
    "while_condition_at_its_end": (["Function f()", "Local $a[2], $i = 0", "While $a[$i] = \"\"", "$i += 1",
                                    "EndWhile", "EndFunction", "f()"], 122, 3, 9),
    "break_too_many_levels_in_function": (["Function f()", "For $i = 1 To 2", "While 1", "If $i Then", "Break 3",
                                           "EndIf", "EndWhile", "Next", "EndFunction", "f()"], 150, 5, None),
}


def generate(folder):
    for name, (lines, error, line, column) in CASES.items():
        # The two expectation lines come first, so the script's own lines start at line 3.
        where = f"{error} {line + 2}" + (f" {column}" if column else "")
        text = f"; expect-error: {where}\n; portable\n" + "\n".join(lines) + "\n"
        (folder / f"{name}.wsp").write_text(text)
