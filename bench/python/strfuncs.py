# Substring, search, replace-all, upper-casing, length and character code.
def main():
    n = 500000  # size
    base = "The quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor jugs! 0123456789-xyz"
    total = 0
    for i in range(1, n + 1):
        k = (i % 60) + 1
        s = base[k - 1:k - 1 + 40]
        p = base.find(s[9:12]) + 1
        r = base.replace(s[0:1], "##")
        u = r.upper()
        total = total + p + len(u) + ord(u[k - 1:k])
    print(total)


main()
