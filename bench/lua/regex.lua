-- Lua patterns, not regular expressions: these two happen to match the same texts.
local function main()
  local passes = 300 -- size
  local lines = {}
  for i = 0, 999 do
    local mail
    if i % 3 == 0 then
      mail = "nobody"
    else
      mail = "user" .. (i % 97) .. "@host" .. (i % 13) .. ".com"
    end
    lines[i + 1] = "item " .. i .. " <" .. mail .. "> qty=" .. ((i * 7) % 1000)
  end
  local cnt, total = 0, 0
  for _ = 1, passes do
    for i = 1, 1000 do
      local line = lines[i]
      if string.find(line, "[%w_]+@[%w_]+%.com") then cnt = cnt + 1 end
      total = total + #(string.gsub(line, "%d+", "#"))
    end
  end
  print(cnt .. " " .. total)
end

main()
