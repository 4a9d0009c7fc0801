# Many small arrays: a function makes and returns a pair, the caller reads it and drops it.
def pair(a, b):
    p = [None] * 2
    p[0] = a
    p[1] = b
    return p


def main():
    n = 1000000  # size
    s = 0
    for i in range(1, n + 1):
        q = pair(i, 1)
        s = s + q[0] + q[1]
    print(s)


main()
