-- Conditionals in a loop: an if / elseif / else chain in a function.
local function main()
  local n = 3000000 -- size
  local a, b, c = 0, 0, 0
  for i = 1, n do
    local k = i % 7
    if k == 0 then
      a = a + 1
    elseif k < 3 then
      b = b + k
    else
      c = c + 1
    end
  end
  print(a .. " " .. b .. " " .. c)
end

main()
