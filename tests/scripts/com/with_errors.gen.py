# The object block's fatal errors, one script each: a value that is no object (165), a
# block inside a block (168), a member outside any block (167).
CASES = {
    "with_not_object": ("$n = 1\nWith $n\nEndWith\n", "165 2 6"),
    "with_not_variable": ("With 5\nEndWith\n", "165 1 6"),
    "with_nested": ('$d = ObjectCreate("Scripting.Dictionary")\nWith $d\nWith $d\nEndWith\nEndWith\n', "168 3 1"),
    "member_outside_with": (".Count = 1\n", "167 1 1"),
}


def generate(folder):
    for name, (text, error) in CASES.items():
        (folder / f"{name}.wsp").write_text(text + f"; expect-error: {error}\n")
