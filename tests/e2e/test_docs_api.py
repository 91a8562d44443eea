"""The engine's description of itself (karvel --api), checked against what a running game
sees."""
import json
import unittest

from docs_support import load_api
from karvel_e2e import Game, GameTestCase

CENSUS = """
local classes, functions = {}, {}
for name in pairs(kr_metatables) do classes[#classes + 1] = name end
for name, value in pairs(kr) do
  if type(value) == "function" and not kr_metatables["kr." .. name] then
    functions[#functions + 1] = name
  end
end
table.sort(classes)
table.sort(functions)
log("census " .. kr.ToJSON({classes = classes, functions = functions}))
kr.Quit()
"""


class APITest(GameTestCase):
    @classmethod
    def setUpClass(cls):
        cls.api = load_api()

    def test_lists_what_a_running_game_can_reach(self):
        game_dir = self.game("census", {"config.lua": 'kr.config.short_name = "census"\n',
                                        "main.lua": CENSUS})
        with Game(game_dir) as game:
            line = game.wait_line(r"census \{")
            self.assertEqual(game.wait_exit(), 0)
        census = json.loads(line[line.index("{"):])
        api = self.api
        self.assertEqual(api["counts"]["classes"], len(census["classes"]))
        self.assertEqual(api["counts"]["functions"], len(census["functions"]))
        self.assertEqual(sorted(c["name"] for c in api["classes"]), census["classes"])
        self.assertEqual(sorted(f["name"] for f in api["functions"]), census["functions"])

    def test_functions_carry_a_position_or_a_module(self):
        modules = {m["name"] for m in self.api["modules"]}
        positions = [f["position"] for f in self.api["functions"] if "position" in f]
        self.assertEqual(len(positions), len(set(positions)))
        self.assertEqual(positions, sorted(positions))
        for f in self.api["functions"]:
            self.assertTrue("position" in f or f.get("module") in modules, f)
        stock = {f["name"]: f for f in self.api["functions"]}
        self.assertEqual(stock["SetStartScript"]["position"], 1)
        self.assertEqual(stock["Timer"]["module"], "krtimer")
        self.assertEqual(stock["Text"]["module"], "krtext")

    def test_classes_describe_fields_constructors_and_methods(self):
        classes = {c["name"]: c for c in self.api["classes"]}
        for name, c in classes.items():
            if name != "kr.Object":
                self.assertIn(c["parent"], classes, name)
        translate = classes["kr.Translate"]
        self.assertEqual(translate["parent"], "kr.Wrap")
        self.assertEqual(translate["constructor"], ["child", "x", "y", "z"])
        self.assertEqual([f["name"] for f in translate["fields"]], ["x", "y", "z"])
        self.assertEqual(translate["fields"][0], {"name": "x", "kind": "float", "read_only": False})
        image_fields = {f["name"]: f for f in classes["kr.Image"]["fields"]}
        self.assertTrue(image_fields["width"]["read_only"])
        self.assertTrue(classes["kr.Layer"]["custom_constructor"])
        blend = classes["kr.BlendMode"]["fields"][0]
        self.assertEqual((blend["kind"], blend["enum"][0]), ("enum", "normal"))
        self.assertEqual(classes["kr.Wrap"]["fields"][0]["class"], "kr.SceneNode")
        self.assertIn("Step", classes["box2d.World"]["methods"])
        node_methods = {m["name"]: m["module"] for m in classes["kr.SceneNode"]["library_methods"]}
        self.assertEqual(node_methods["Translate"], "krhierarchy")
        layer_methods = {m["name"]: m.get("function") for m in classes["kr.Layer"]["library_methods"]}
        self.assertEqual(layer_methods["Insert"], "InsertLayerFront")
        # Inherited methods are listed once, on the class they are added to.
        self.assertNotIn("Translate", {m["name"] for m in classes["kr.Layer"]["library_methods"]})
        self.assertIn("Insert", {m["name"] for m in classes["kr.Layer"]["library_methods"]})

    def test_modules_events_keys_and_config(self):
        api = self.api
        self.assertEqual(len(api["modules"]), 13)
        krutil = next(m for m in api["modules"] if m["name"] == "krutil")
        self.assertIn("table.clone", krutil["globals"])
        self.assertIn("config", krutil["values"])
        self.assertEqual(api["events"]["class"], "kr.Event")
        self.assertIn("mouse_down", api["events"]["names"])
        event_class = next(c for c in api["classes"] if c["name"] == "kr.Event")
        self.assertEqual(api["events"]["fields"], [f["name"] for f in event_class["fields"]])
        self.assertIn("esc", api["keys"])
        config = {c["name"]: c for c in api["config"]}
        self.assertEqual(config["design_width"]["default"], 960)
        self.assertTrue(config["short_name"]["required"])
        self.assertTrue(config["world_width"]["derived"])
        self.assertLessEqual({"import", "log", "kr_metatables"}, set(api["globals"]))
        values = {v["name"]: v for v in api["values"]}
        self.assertEqual(values["root"]["module"], "krscene")
        self.assertEqual(values["os"]["type"], "string")


if __name__ == "__main__":
    unittest.main()
