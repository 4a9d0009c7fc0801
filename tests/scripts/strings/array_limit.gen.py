# Built-ins that make arrays keep the 16,777,216-element limit: past it the script ends with error 7000.


def write(folder, name, lines, expect):
    (folder / name).write_text("\n".join(lines) + "\n")
    (folder / (name + ".expect")).write_text("".join(f"; {line}\n" for line in expect + ["portable"]))


# A text of 2^n copies of a character, by doubling.
def doubled(char, n):
    return [f'$t = "{char}"', f"For $i = 1 To {n}", "    $t &= $t", "Next"]


def generate(folder):
    # 16,777,216 commas: 16,777,217 parts, plus the count in element 0.
    write(folder, "split_past_limit.wsp", doubled(",", 24) + ['$a = Split($t, ",")'], ["expect-error: 7000 5"])
    write(folder, "split_parts_past_limit.wsp", doubled(",", 24) + ['$a = Split($t, ",", 2)'],
          ["expect-error: 7000 5"])
    write(folder, "split_units_past_limit.wsp", doubled("a", 24) + ['$a = Split($t, "")'], ["expect-error: 7000 5"])
    # Two UTF-8 bytes per character: 8,388,608 characters make exactly the limit, one more passes it.
    write(folder, "codes_at_limit.wsp", doubled("\u00e9", 23) + ["$a = ToCodes($t, 0, Len($t), 2)",
                                                                 'Print(DimSize($a) & " " & $a[16777215] & @CRLF)',
                                                                 "$a = 0", '$a = ToCodes($t & "x", 0, Len($t) + 1, 2)'],
          ["expect: 16777216 169", "expect-error: 7000 8"])
    write(folder, "codes_units_past_limit.wsp", doubled("a", 25) + ["$a = ToCodes($t)"], ["expect-error: 7000 5"])
    write(folder, "regex_past_limit.wsp", doubled("a", 24) + ['$a = RegexMatch($t & "a", "a", 3)'],
          ["expect-error: 7000 5"])
