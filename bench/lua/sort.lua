-- Insertion sort of LCG numbers, then a weighted sum.
local function main()
  local m = 5000 -- size
  local a = {}
  local x = 12345
  for i = 0, m - 1 do
    x = (x * 75 + 74) % 65537
    a[i + 1] = x
  end
  for i = 1, m - 1 do
    local v = a[i + 1]
    local j = i - 1
    while j >= 0 do
      if a[j + 1] <= v then break end
      a[j + 2] = a[j + 1]
      j = j - 1
    end
    a[j + 2] = v
  end
  local s = 0
  for i = 0, m - 1 do
    s = s + a[i + 1] * (i + 1)
  end
  print(a[1] .. " " .. a[m] .. " " .. s)
end

main()
