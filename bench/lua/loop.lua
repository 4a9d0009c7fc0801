-- Counted loop summing 1..N in a function.
local function main()
  local n = 10000000 -- size
  local s = 0
  for i = 1, n do
    s = s + i
  end
  print(s)
end

main()
