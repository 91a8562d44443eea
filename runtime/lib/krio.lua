-- Writing Lua values as Lua source, and reading them back.

local function write_value(file, x, level)
  if type(x) == "table" then
    file:write("{\n")
    local indent = string.rep("  ", level + 1)
    for key, value in pairs(x) do
      file:write(indent)
      if type(key) == "string" then
        file:write(key, " = ")
      else
        file:write("[", tostring(key), "] = ")
      end
      write_value(file, value, level + 1)
      file:write(",\n")
    end
    file:write(string.rep("  ", level), "}")
  elseif type(x) == "string" then
    file:write("[[", x, "]]")
  else
    file:write(tostring(x))
  end
end

function kr.Write(file, x)
  write_value(file, x, 0)
  file:write("\n")
end

-- Paths are relative to the working directory, not the game directory.
function kr.Save(filename, val)
  local file = io.open(filename, "w")
  file:write("return ")
  kr.Write(file, val)
  file:close()
end

function kr.Load(filename)
  local chunk = loadfile(filename)
  if not chunk then error("Unable to load " .. filename) end
  return chunk()
end
