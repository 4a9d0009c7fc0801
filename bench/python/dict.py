# Insert, look up and test membership in a dict.
def main():
    n = 300000  # size
    d = {}
    for i in range(1, n + 1):
        d["k" + str(i)] = i
    s = 0
    for i in range(1, n + 1):
        s = s + d["k" + str(i)]
    hits = 0
    for i in range(1, n + 1):
        if ("k" + str(i * 2)) in d:
            hits += 1
    print(len(d), s, hits)


main()
