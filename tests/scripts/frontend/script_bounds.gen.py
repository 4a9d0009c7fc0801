# The bound on what one load reads: inclusions, lines and bytes (an endless device), and a read error.
import os


def write(folder, name, expect, data=None):
    if data is not None:
        (folder / name).write_bytes(data)
    (folder / (name + ".expect")).write_text("".join(f"; {line}\n" for line in expect + ["portable"]))


def generate(folder):
    # 30 files, each including the next twice: 2^29 inclusions unless the count is bounded.
    # The report names the include that passed the bound, in the file that holds it.
    for i in range(1, 30):
        include = f'#include "_fan{i + 1}.wsp"\n' if i < 29 else ""
        (folder / f"_fan{i}.wsp").write_text(f"$x{i} = 1\n" + include * 2)
    write(folder, "fan_out.wsp", ["expect-error: 6007 3", "expect-error-in: _fan28.wsp", "timeout: 120"],
          b'#include "_fan1.wsp"\n#include "_fan1.wsp"\n')
    write(folder, "many_lines.wsp", ["expect-error: 6007 0"], b"\n" * ((1 << 21) + 1))
    write(folder, "lines_at_bound.wsp", ['expect: done'], b"\n" * ((1 << 21) - 1) + b'Print("done")')
    for name, target, code in (("endless.wsp", "/dev/zero", 6007), ("unreadable.wsp", "/proc/self/mem", 6002)):
        if os.path.exists(target):
            os.symlink(target, folder / name)
            write(folder, name, [f"expect-error: {code} 0"])
