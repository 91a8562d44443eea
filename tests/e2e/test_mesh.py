"""Meshes in the real binary: a model file and a mesh built from numbers
drawn in the window, real clicks landing on their boxes, and a model that
cannot be read stopping the game with its path."""
import os
import unittest

from karvel_e2e import Game, GameTestCase

CONFIG = 'kr.config.short_name = "e2emesh"\n'

# The window shows x -1.5..1.5 and y -1..1 at 320 pixels per unit: world
# (x, y) is window pixel ((x + 1.5) * 320, (1 - y) * 320).
MAIN = r"""
local tri = kr.LoadModels({"tri"}).tri
local quad = kr.Mesh()
quad:SetXYs({-1, -0.5, -0.5, -0.5, -0.5, 0, -1, 0})
quad:SetIndices({1, 2, 3, 1, 3, 4})
quad:SetRGBs({1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0})
local function report(name)
  return function(e) log(string.format("%s %.3f %.3f", name, e.x, e.y)) end
end
kr.AddMouseDownHandler(quad, report("quad"))
kr.AddMouseDownHandler(tri, report("tri"))
kr.root.child = kr.Layer(kr.Tint(tri, 0, 1, 0, 1), quad)

local frames = 0
local stock_render = kr.Render
function kr.Render()
  stock_render()
  frames = frames + 1
  if frames == 3 then log("frames drawn") end
end
log("meshes ready")
"""

# Corners (0, 0), (0.5, 0) and (0, 0.5), with a CRLF line and a comment.
TRI = "# a triangle\nv 0 0 0\r\nv 0.5 0 0\nv 0 0.5 0\nvn 0 0 1\nf 1//1 2//1 3//1\n"

RED = (255, 0, 0)
GREEN = (0, 255, 0)
BLACK = (0, 0, 0)


class MeshTest(GameTestCase):
    def test_meshes_draw_and_take_clicks_inside_their_boxes(self):
        game_dir = self.game("meshes", {"config.lua": CONFIG, "main.lua": MAIN, "tri.obj": TRI})
        with Game(game_dir) as game:
            game.wait_window()
            game.wait_line("frames drawn")
            image = game.screenshot()
            for x, y, color in [(240, 400, RED), (165, 325, RED), (315, 475, RED), (155, 400, BLACK),
                                (500, 300, GREEN), (630, 315, GREEN), (485, 175, GREEN),
                                (620, 180, BLACK), (470, 300, BLACK), (100, 100, BLACK)]:
                self.assertColor(image.pixel(x, y), color, msg="pixel (%d, %d) is %r, expected %r"
                                 % (x, y, image.pixel(x, y), color))
            game.click(240, 400)
            game.wait_line(r": quad -0\.750 -0\.250$")
            # Outside the triangle but inside its box.
            game.click(620, 180)
            game.wait_line(r": tri 0\.438 0\.438$")
            game.click(100, 100)
            game.click(500, 300)
            game.wait_line(r": tri 0\.06\d 0\.06\d$")
            self.assertEqual(len([l for l in game.lines() if ": tri " in l or ": quad " in l]), 3, game.lines())
            game.close()
            self.assertEqual(game.wait_exit(), 0)

    def test_a_model_that_cannot_be_read_stops_the_game(self):
        main = 'kr.LoadModels({"tri", "broken"})\nlog("not reached")\n'
        game_dir = self.game("broken", {"config.lua": CONFIG, "main.lua": main, "tri.obj": TRI,
                                        "broken.obj": TRI + "f 1//1 2//1 3//1 4//1\n"})
        with Game(game_dir) as game:
            self.assertEqual(game.wait_exit(), 1)
            lines = game.lines()
            self.assertTrue(any(l.endswith("broken.obj:7: Error: missing vertex in face 1, vertex 3")
                                for l in lines), lines)
            self.assertTrue(any("Unable to read model at path %s/broken.obj" % game_dir in l for l in lines), lines)
            self.assertFalse(any("not reached" in l for l in lines), lines)

    def test_models_in_exporters_conventions_load_in_a_game(self):
        models = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "models")
        files = {"config.lua": CONFIG}
        for name in os.listdir(models):
            if name.endswith(".obj"):
                with open(os.path.join(models, name)) as f:
                    files[name] = f.read()
        main = """
local m = kr.LoadModels({"blender-cube", "maya-plane", "cornell-box", "relative-pyramid"})
for _, name in ipairs({"blender-cube", "maya-plane", "cornell-box", "relative-pyramid"}) do
  log("model " .. name .. " " .. m[name].type)
end
kr.Quit()
"""
        files["main.lua"] = main
        with Game(self.game("models", files)) as game:
            self.assertEqual(game.wait_exit(), 0, "\n".join(game.lines()))
            lines = game.lines()
        found = dict(l.split(": model ", 1)[1].split(" ", 1) for l in lines if ": model " in l)
        self.assertEqual(found, dict.fromkeys(["blender-cube", "maya-plane", "cornell-box", "relative-pyramid"],
                                              "kr.Mesh"))
        others = [l for l in lines if ": model " not in l]
        self.assertEqual(len(others), 1, others)
        self.assertTrue(others[0].endswith("relative-pyramid.obj: Warning: ignored what models cannot hold: 1 'l'"),
                        others)


if __name__ == "__main__":
    unittest.main()
