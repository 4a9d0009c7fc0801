# A million lines of 41 characters written to a UTF-8 file (a thousand lines per write), read
# back line by line, lengths summed.
import os
import tempfile


def main():
    n = 1000000  # size
    path = os.path.join(tempfile.gettempdir(), "wisp_bench_lines_py_%d.txt" % os.getpid())
    with open(path, "w", encoding="utf-8") as f:
        chunk = []
        for i in range(1, n + 1):
            chunk.append("%08d the quick brown fox jumps \u00e9 over\n" % i)
            if i % 1000 == 0:
                f.write("".join(chunk))
                chunk = []
        f.write("".join(chunk))
    count = total = 0
    with open(path, encoding="utf-8") as f:
        for line in f:
            count += 1
            total += len(line) - 1
    os.remove(path)
    print(count, total)


main()
