test("require runs a game module once and returns what it returned", function()
  local first = require("helper")
  local second = require("helper")
  check_eq(first.name, "helper")
  check_eq(first.loaded_as, "helper", "the module gets its name as ...")
  check(first == second, "the second require returns the same value")
  check_eq(helper_runs, 1)
  check(package.loaded.helper == first, "package.loaded holds it")
end)

test("dots name folders, and a folder's init.lua is its module", function()
  local mod = require("pkg.mod")
  local ok, err = pcall(mod.fail)
  check(not ok)
  check(err:find("^pkg/mod%.lua:3: from pkg%.mod"), "errors name the path in the game: " .. err)
  check_eq(require("tools").name, "tools/init")
end)

test("a missing module names the files tried in the game", function()
  local ok, err = pcall(require, "nowhere.thing")
  check(not ok)
  check(err:find("no file 'nowhere/thing.lua' in the game", 1, true), err)
  check(err:find("no file 'nowhere/thing/init.lua' in the game", 1, true), err)
end)

test("a module that does not compile names its file", function()
  local ok, err = pcall(require, "broken")
  check(not ok)
  check(err:find("error loading module 'broken' from file 'broken.lua':", 1, true), err)
  check(err:find("broken.lua:1:", 1, true), err)
end)

test("the search paths hold no entry relative to the working directory", function()
  for _, field in ipairs({"path", "cpath"}) do
    for entry in package[field]:gmatch("[^;]+") do
      check_eq(entry:sub(1, 1), "/", "package." .. field .. " entry " .. entry)
    end
  end
end)

test("Lua's own modules are still found", function()
  check(require("string") == string)
end)
