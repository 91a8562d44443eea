"""Shaders need the window's OpenGL context: one asked for in config.lua,
before the window opens, is a clear script error; the start script can make
them."""
import unittest

from karvel_e2e import Game, GameTestCase

CONFIG = """kr.config.short_name = "e2eshaders"
local ok, err = pcall(kr.Shader, "void main() { gl_FragColor = kr_pixel(); }")
log("config: " .. tostring(ok) .. " " .. tostring(err))
"""

MAIN = """
local shader = kr.Shader("void main() { gl_FragColor = kr_pixel(); }")
log("main: " .. shader.type)
kr.Quit()
"""


class ShaderTimingTest(GameTestCase):
    def test_config_is_too_early_and_the_start_script_is_not(self):
        with Game(self.game("shaders", {"config.lua": CONFIG, "main.lua": MAIN})) as game:
            self.assertEqual(game.wait_exit(), 0, "\n".join(game.lines()))
            lines = game.lines()
        self.assertTrue(any(l.endswith("config: false Shaders can be made once the window is open: "
                                       "in the start script or later") for l in lines), lines)
        self.assertTrue(any(l.endswith("main: kr.Shader") for l in lines), lines)


if __name__ == "__main__":
    unittest.main()
