# Appending to one growing text.
def main():
    n = 50000  # size
    s = ""
    for i in range(1, n + 1):
        s = s + "abc"
    print(len(s))


main()
