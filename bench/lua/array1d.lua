-- Filling and summing a one-dimensional array.
local function main()
  local n = 2000000 -- size
  local a = {}
  for i = 0, n - 1 do
    a[i + 1] = (i * 7) % 1000
  end
  local s = 0
  for i = 0, n - 1 do
    s = s + a[i + 1]
  end
  print(s)
end

main()
