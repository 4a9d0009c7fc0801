-- A 50 MB UTF-8 file written in 1 MB pieces, then read whole at once.
local function main()
  local n = 50 -- size
  local path = os.tmpname()
  local piece = string.rep(string.format("%08d the quick brown fox jumps \u{e9} over\n", 1), 24966)
  local f = assert(io.open(path, "w"))
  for _ = 1, n do
    f:write(piece)
  end
  f:close()
  f = assert(io.open(path, "r"))
  local text = f:read("a")
  f:close()
  os.remove(path)
  print(utf8.len(text))
end

main()
