# Counted loop summing 1..N in a function.
def main():
    n = 10000000  # size
    s = 0
    for i in range(1, n + 1):
        s = s + i
    print(s)


main()
