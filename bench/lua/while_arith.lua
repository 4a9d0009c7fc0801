-- Integer and double arithmetic in a pre-tested loop.
local function main()
  local n = 3000000 -- size
  local i, j, cnt, x = 0, 0, 0, 0.0
  while i < n do
    i = i + 1
    j = (j + i * 3) % 1000
    x = x * 0.999 + (i % 7) * 0.5
    if x > 1500.0 and j < 500 then cnt = cnt + 1 end
  end
  print(cnt .. " " .. j .. " " .. math.floor(x * 1000))
end

main()
