-- Many small arrays: a function makes and returns a pair, the caller reads it and drops it.
local function pair(a, b)
  local p = {}
  p[1] = a
  p[2] = b
  return p
end

local function main()
  local n = 1000000 -- size
  local s = 0
  for i = 1, n do
    local q = pair(i, 1)
    s = s + q[1] + q[2]
  end
  print(s)
end

main()
