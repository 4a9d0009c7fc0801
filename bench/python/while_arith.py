# Integer and double arithmetic in a pre-tested loop.
import math


def main():
    n = 3000000  # size
    i = 0
    j = 0
    cnt = 0
    x = 0.0
    while i < n:
        i = i + 1
        j = (j + i * 3) % 1000
        x = x * 0.999 + (i % 7) * 0.5
        if x > 1500.0 and j < 500:
            cnt = cnt + 1
    print(cnt, j, math.floor(x * 1000))


main()
