-- Filling and summing a two-dimensional array, row by row.
local function main()
  local m = 1500 -- size
  local a = {}
  for i = 0, m - 1 do
    local row = {}
    for j = 0, m - 1 do
      row[j + 1] = (i * j) % 100
    end
    a[i + 1] = row
  end
  local s = 0
  for i = 0, m - 1 do
    for j = 0, m - 1 do
      s = s + a[i + 1][j + 1]
    end
  end
  print(s)
end

main()
