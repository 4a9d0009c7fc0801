# Conditionals in a loop: an if / elif / else chain in a function.
def main():
    n = 3000000  # size
    a = b = c = 0
    for i in range(1, n + 1):
        k = i % 7
        if k == 0:
            a = a + 1
        elif k < 3:
            b = b + k
        else:
            c = c + 1
    print(a, b, c)


main()
