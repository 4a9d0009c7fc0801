# Small function calls: two per iteration.
def add2(x, y):
    return x + y


def f4(a, b, c, d):
    return add2(a * b, c) - d


def main():
    n = 2000000  # size
    s = 0
    for i in range(1, n + 1):
        s = s + f4(i, 3, i % 7, 1)
    print(s)


main()
