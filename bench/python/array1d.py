# Filling and summing a one-dimensional array.
def main():
    n = 2000000  # size
    a = [0] * n
    for i in range(n):
        a[i] = (i * 7) % 1000
    s = 0
    for i in range(n):
        s = s + a[i]
    print(s)


main()
