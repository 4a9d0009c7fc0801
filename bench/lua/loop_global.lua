-- Counted loop summing 1..N at the top level (global variables).
n = 10000000 -- size
s = 0
for i = 1, n do
  s = s + i
end
print(s)
