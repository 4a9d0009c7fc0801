-- Small function calls: two per iteration.
local function add2(x, y)
  return x + y
end

local function f4(a, b, c, d)
  return add2(a * b, c) - d
end

local function main()
  local n = 2000000 -- size
  local s = 0
  for i = 1, n do
    s = s + f4(i, 3, i % 7, 1)
  end
  print(s)
end

main()
