-- A million lines of 41 characters written to a UTF-8 file (a thousand lines per write), read
-- back line by line, lengths summed.
local function main()
  local n = 1000000 -- size
  local path = os.tmpname()
  local f = assert(io.open(path, "w"))
  local chunk = {}
  for i = 1, n do
    chunk[#chunk + 1] = string.format("%08d the quick brown fox jumps \u{e9} over\n", i)
    if i % 1000 == 0 then
      f:write(table.concat(chunk))
      chunk = {}
    end
  end
  f:write(table.concat(chunk))
  f:close()
  local count, total = 0, 0
  for line in io.lines(path) do
    count = count + 1
    total = total + utf8.len(line)
  end
  os.remove(path)
  print(count .. " " .. total)
end

main()
