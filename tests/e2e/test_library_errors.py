"""Every function and method the library modules add, listed by karvel --api, called with
arguments no game should pass: each error it raises names the game's own line, never a
line inside an embedded module, and the game goes on."""
import json
import unittest

from docs_support import load_api
from karvel_e2e import Game, GameTestCase

# Hooks the engine calls, functions that change the whole game, kr.Wait,
# which yields (called by the engine or inside animators, not with
# arguments), and the two that write a file named by their argument wherever
# the test runs.
NOT_CALLED = {"_Setup", "Render", "Advance", "HandleEvent", "ClearFuncs", "FixGlobals", "LogGlobals", "Wait",
              "Save", "Write"}

CHECKER = """
local functions = %s
local methods = %s
local arguments = {
  {}, {nil}, {{}}, {"x"}, {1}, {true}, {kr.Wrap(nil)}, {1, "x"}, {{}, {}}, {"x", {}, 1},
  {kr.Wrap(nil), "x", {}}, {0 / 0}, {-1, -1}, {kr.Wrap(nil), {}, 1}, {kr.Layer(), 1 / 0},
}
local called, raised, elsewhere = 0, 0, {}
local function try(what, f, ...)
  called = called + 1
  local ok, err = pcall(function(...) local r = f(...) return r end, ...)
  if ok then return end
  raised = raised + 1
  if type(err) == "string" and not err:find("^main%%.lua:%%d+: ") then
    elsewhere[#elsewhere + 1] = what .. ": " .. err
  end
end
for _, name in ipairs(functions) do
  for i, args in ipairs(arguments) do try("kr." .. name .. " #" .. i, kr[name], unpack(args, 1, 3)) end
end
-- A fresh object per call: a method may change the one it is given.
local makers = {["kr.SceneNode"] = function() return kr.Wrap(nil) end, ["kr.Layer"] = kr.Layer}
for _, method in ipairs(methods) do
  local make = makers[method.class]
  if make then
    for i, args in ipairs(arguments) do
      local object = make()
      try(method.class .. ":" .. method.name .. " #" .. i, function(...) local r = object[method.name](object, ...) return r end,
          unpack(args, 1, 3))
    end
  end
end
log("checked " .. kr.ToJSON({called = called, raised = raised, elsewhere = elsewhere}))
kr.Quit()
"""


class LibraryErrorTest(GameTestCase):
    def test_every_library_argument_error_names_the_games_line(self):
        api = load_api()
        functions = sorted(f["name"] for f in api["functions"] if "module" in f and f["name"] not in NOT_CALLED)
        methods = [{"class": c["name"], "name": m["name"]} for c in api["classes"]
                   for m in c.get("library_methods", [])]
        self.assertGreater(len(functions), 30)
        self.assertTrue(any(m["class"] == "kr.SceneNode" for m in methods))
        lua_list = lambda names: "{" + ", ".join('"%s"' % n for n in names) + "}"
        lua_methods = "{" + ", ".join('{class = "%s", name = "%s"}' % (m["class"], m["name"]) for m in methods) + "}"
        files = {"config.lua": 'kr.config.short_name = "libraryerrors"\n',
                 "main.lua": CHECKER % (lua_list(functions), lua_methods)}
        with Game(self.game("library", files)) as game:
            line = game.wait_line(r"checked \{", timeout=60)
            self.assertEqual(game.wait_exit(), 0, "\n".join(game.lines()[-20:]))
        report = json.loads(line[line.index("{"):])
        self.assertGreater(report["raised"], 200, report)
        self.assertEqual(report.get("elsewhere") or [], [], "\n".join(report.get("elsewhere") or []))


if __name__ == "__main__":
    unittest.main()
