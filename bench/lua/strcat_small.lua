-- Appending to one growing text.
local function main()
  local n = 50000 -- size
  local s = ""
  for i = 1, n do
    s = s .. "abc"
  end
  print(#s)
end

main()
