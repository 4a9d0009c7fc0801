# Insertion sort of LCG numbers, then a weighted sum.
def main():
    m = 5000  # size
    a = [0] * m
    x = 12345
    for i in range(m):
        x = (x * 75 + 74) % 65537
        a[i] = x
    for i in range(1, m):
        v = a[i]
        j = i - 1
        while j >= 0:
            if a[j] <= v:
                break
            a[j + 1] = a[j]
            j = j - 1
        a[j + 1] = v
    s = 0
    for i in range(m):
        s = s + a[i] * (i + 1)
    print(a[0], a[m - 1], s)


main()
