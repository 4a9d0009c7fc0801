# Appending to one growing text; the natural-form pair doubles the size.
def main():
    n = 2000000  # size
    s = ""
    for i in range(1, n + 1):
        s = s + "abc"
    print(len(s))


main()
