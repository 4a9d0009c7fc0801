# Filling and summing a two-dimensional array, row by row.
def main():
    m = 1500  # size
    a = [[0] * m for _ in range(m)]
    for i in range(m):
        for j in range(m):
            a[i][j] = (i * j) % 100
    s = 0
    for i in range(m):
        for j in range(m):
            s = s + a[i][j]
    print(s)


main()
