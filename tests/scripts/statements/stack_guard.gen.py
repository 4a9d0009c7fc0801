# Nesting that would run the machine stack out ends with error 154 in both builds, never a crash.


def write(folder, name, lines, expect):
    (folder / name).write_text("\n".join(lines) + "\n")
    (folder / (name + ".expect")).write_text("".join(f"; {line}\n" for line in expect + ["portable"]))


def continued(text, width=1800):
    """The text as one logical line: physical lines joined by ' _' continuations."""
    return " _\n".join(text[i:i + width] for i in range(0, len(text), width))


def generate(folder):
    # Endless recursion whose call sits inside 100 nested built-in calls.
    call = "f($n + 1)"
    for _ in range(100):
        call = f"Abs({call})"
    write(folder, "recursion_in_nested_calls.wsp", ["Function f($n)", f"    Return {call}", "EndFunction", "f(1)"],
          ["expect-error: 154 2"])
    # 300,000 nested subscripts on one logical line (columns past 32,767 read 32,768).
    depth = 300_000
    write(folder, "nested_subscripts.wsp", ["Var $a[1]", "$x = " + continued("$a[" * depth + "0" + "]" * depth)],
          ["expect-error: 154 2 32768"])
