# Blocks nested 200,000 deep: each opening line finds its closing and branch lines in one scan for
# the whole nest (scanning once per level took minutes).


def generate(folder):
    depth = 200_000
    lines = []
    for i in range(depth):
        lines.append("If $go Then" if i % 2 == 0 else "If $go = 1 Then")
    lines += ["If 0 Then", "ElseIf $go Then", '    Print("deepest" & @CRLF)', "Else", "EndIf"]
    for i in range(depth):
        lines.append("ElseIf 1 Then" if i == depth // 2 else "EndIf")
        if i == depth // 2:
            lines.append("EndIf")
    lines += ["While $go", "    $go = 0", '    Print("after" & @CRLF)', "EndWhile"]
    body = "\n".join(["$go = 1"] + lines) + "\n"
    (folder / "nested_ifs.wsp").write_text(body)
    (folder / "nested_ifs.wsp.expect").write_text("; expect: deepest\n; expect: after\n; timeout: 60\n; portable\n")
