# A 50 MB UTF-8 file written in 1 MB pieces, then read whole at once.
import os
import tempfile


def main():
    n = 50  # size
    path = os.path.join(tempfile.gettempdir(), "wisp_bench_readall_py_%d.txt" % os.getpid())
    piece = ("%08d the quick brown fox jumps \u00e9 over\n" % 1) * 24966
    with open(path, "w", encoding="utf-8") as f:
        for _ in range(n):
            f.write(piece)
    with open(path, encoding="utf-8") as f:
        text = f.read()
    os.remove(path)
    print(len(text))


main()
