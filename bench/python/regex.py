# Regular-expression test and replace over generated lines.
import re


def main():
    passes = 300  # size
    lines = []
    for i in range(1000):
        if i % 3 == 0:
            mail = "nobody"
        else:
            mail = "user" + str(i % 97) + "@host" + str(i % 13) + ".com"
        lines.append("item " + str(i) + " <" + mail + "> qty=" + str((i * 7) % 1000))
    re1 = re.compile(r"\w+@\w+\.com")
    re2 = re.compile(r"\d+")
    cnt = 0
    total = 0
    for r in range(passes):
        for i in range(1000):
            if re1.search(lines[i]):
                cnt = cnt + 1
            total = total + len(re2.sub("#", lines[i]))
    print(cnt, total)


main()
