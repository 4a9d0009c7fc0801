# Scripts whose full path under Wine (Z:\...) is 259, 260 and 400 characters long, run by their
# full path and by a path relative to the folder of the tests.


def generate(folder):
    base = "Z:" + str(folder).replace("/", "\\") + "\\"
    for total in (259, 260, 400):
        name = f"len{total}.wsp"
        room = total - len(base) - len(name)  # for the folders and their separators
        parts = []
        while room > 0:
            if room == 1:  # one character left: lengthen the previous folder
                parts[-1] += "p"
                room = 0
                break
            take = min(room - 1, 200)
            parts.append("d" * take)
            room -= take + 1
        where = folder.joinpath(*parts)
        where.mkdir(parents=True, exist_ok=True)
        assert len(base) + sum(len(p) + 1 for p in parts) + len(name) == total
        (where / name).write_text('Print("ran" & @CRLF)\n; expect: ran\n; portable\n')
        relative = "/".join(parts + [name])  # the command is split like a shell line: no backslashes
        (folder / f"relative_{total}.wsp.expect").write_text(f"; command: /console {relative}\n; expect: ran\n; portable\n")
