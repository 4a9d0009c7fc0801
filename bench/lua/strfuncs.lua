-- Substring, search, replace-all, upper-casing, length and character code.
local function main()
  local n = 500000 -- size
  local base = "The quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor jugs! 0123456789-xyz"
  local total = 0
  for i = 1, n do
    local k = (i % 60) + 1
    local s = string.sub(base, k, k + 39)
    local p = string.find(base, string.sub(s, 10, 12), 1, true)
    local c = string.sub(s, 1, 1)
    if string.find(c, "%p") then c = "%" .. c end
    local r = string.gsub(base, c, "##")
    local u = string.upper(r)
    total = total + p + #u + string.byte(u, k)
  end
  print(total)
end

main()
