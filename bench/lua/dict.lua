-- Insert, look up and test membership in a table (counted once at the end).
local function main()
  local n = 300000 -- size
  local d = {}
  for i = 1, n do
    d["k" .. i] = i
  end
  local s = 0
  for i = 1, n do
    s = s + d["k" .. i]
  end
  local hits = 0
  for i = 1, n do
    if d["k" .. (i * 2)] ~= nil then hits = hits + 1 end
  end
  local count = 0
  for _ in pairs(d) do count = count + 1 end
  print(count .. " " .. s .. " " .. hits)
end

main()
