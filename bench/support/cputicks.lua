-- The calling thread's processor time so far (user and system), in clock
-- ticks, from /proc/thread-self/stat; 0 where there is no such file.
-- karvel's image benchmark game imports it; tools/bench-vs-love.py inlines
-- it into the games it writes for both engines.
local function cpu_ticks()
  local f = io.open("/proc/thread-self/stat")
  if not f then return 0 end
  local stat = f:read("*a")
  f:close()
  local fields = {}
  for field in string.gmatch(string.match(stat, "%) (.*)"), "%S+") do fields[#fields + 1] = field end
  return tonumber(fields[12]) + tonumber(fields[13])
end

return cpu_ticks
