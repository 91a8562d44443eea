"""Input a game polls or receives beyond key events: kr.IsKeyDown on real X key presses, the
mouse wheel from X buttons 4 to 7, and the window title as X holds it."""
import os
import re
import subprocess
import time
import unittest

from karvel_e2e import Game, GameTestCase

CONFIG = 'kr.config.short_name = "e2einput"\n'

# Logs every change of the polled keys, once per frame, and every event.
POLLER = """
local names = {"shift", "lshift", "ctrl", "rctrl", "alt", "super", "f1", "f12", "home", "end", "pageup", "pagedown",
               "insert", "backspace", "delete", "del", "kp0", "kp9", "kpenter", "A", "a", "space",
               "unknown"}
local held = {}
local ok, err = pcall(kr.IsKeyDown, "hyper")
log("unknown name: " .. tostring(err))
function kr.Render()
  for _, name in ipairs(names) do
    local now = kr.IsKeyDown(name)
    if now ~= (held[name] or false) then log("held " .. name .. " " .. tostring(now)) end
    held[name] = now
  end
  kr.DrawSceneNode(kr.root)
end
function kr.HandleEvent(e)
  if e.event == "mouse_wheel" then
    log(string.format("wheel %g %g at %.3f %.3f", e.wheel_x, e.wheel_y, e.x, e.y))
  elseif e.event ~= "mouse_move" then
    log("event " .. tostring(e.event) .. " " .. tostring(e.key))
  end
  kr.root:PropagateEvent(e)
end
log("main ran")
"""

# The root holds a wheel handler on the right half only, and handlers of every other kind that
# must not see the wheel.
HANDLERS = """
local pad = kr.SceneNode()
kr.root.child = kr.Translate(pad, 0.75, 0)
pad:MouseWheel(function(e) log(string.format("pad wheel %g at %.3f %.3f", e.wheel_y, e.x, e.y)) end,
               -0.75, -1, 0.75, 1)
pad:Event(function(e) if e.event == "mouse_wheel" then log("event handler saw the wheel") end
                      return false end)
pad:Pointer(function(e) if e.event == "mouse_wheel" then log("pointer handler saw the wheel") end
                        return false end)
"""


class KeyPollingTest(GameTestCase):
    def test_held_keys_are_seen_until_released(self):
        with Game(self.game("poll", {"config.lua": CONFIG, "main.lua": POLLER})) as game:
            game.wait_window()
            game.wait_line("main ran")
            line = game.wait_line("unknown name: ")
            self.assertIn('Unknown key name: hyper (key names are like "A", "7", "space"', line)
            game.focus()
            # The keypad's keys without Num Lock, which xdotool would otherwise press too.
            cases = [("Shift_L", ["shift", "lshift"]), ("Control_R", ["ctrl", "rctrl"]),
                     ("Alt_L", ["alt"]), ("Super_L", ["super"]),
                     ("F1", ["f1"]), ("F12", ["f12"]),
                     ("Home", ["home"]), ("End", ["end"]),
                     ("Prior", ["pageup"]), ("Next", ["pagedown"]),
                     ("Insert", ["insert"]), ("BackSpace", ["backspace", "del"]),
                     ("Delete", ["delete", "del"]), ("KP_Insert", ["kp0"]),
                     ("KP_Prior", ["kp9"]), ("KP_Enter", ["kpenter"]),
                     ("Pause", ["unknown"]), ("a", ["A", "a"]), ("space", ["space"])]
            presses = {}
            for xkey, names in cases:
                for name in names:
                    presses[name] = presses.get(name, 0) + 1
                subprocess.run(["xdotool", "keydown", xkey], check=True)
                for name in names:
                    game.wait_line(": held %s true$" % name, count=presses[name])
                subprocess.run(["xdotool", "keyup", xkey], check=True)
                for name in names:
                    game.wait_line(": held %s false$" % name, count=presses[name])
            lines = game.lines()
            # Key events name these keys as kr.IsKeyDown does.
            for name in ("shift", "f1", "home", "kp0", "unknown"):
                self.assertIn("event key_down %s" % name, "\n".join(lines))
            for name, count in presses.items():
                self.assertEqual(len([l for l in lines if l.endswith(": held %s true" % name)]), count,
                                 "%s is seen held only while its key is down:\n%s" % (name, "\n".join(lines)))
            game.key("ctrl+Escape")
            self.assertEqual(game.wait_exit(), 0)


class MouseWheelTest(GameTestCase):
    def test_wheel_events_carry_amounts_and_the_pointer_position(self):
        files = {"config.lua": CONFIG, "main.lua": POLLER + HANDLERS}
        with Game(self.game("wheel", files)) as game:
            game.wait_window()
            game.wait_line("main ran")
            # Window pixel (720, 160) is world (0.75, 0.5): inside the pad, at its own (0, 0.5).
            game.click(720, 160, button=4)
            game.wait_line(r": wheel 0 1 at 0\.750 0\.500$")
            game.wait_line(r": pad wheel 1 at 0\.000 0\.500$")
            game.click(720, 160, button=5)
            game.wait_line(r": wheel 0 -1 at 0\.750 0\.500$")
            game.wait_line(r": pad wheel -1 at 0\.000 0\.500$")
            # Sideways: X buttons 6 (left) and 7 (right).
            game.click(720, 160, button=6)
            game.wait_line(r": wheel -1 0 at 0\.750 0\.500$")
            game.click(720, 160, button=7)
            game.wait_line(r": wheel 1 0 at 0\.750 0\.500$")
            # Left half: outside the pad's box, so only kr.HandleEvent sees it.
            game.click(240, 160, button=4)
            game.wait_line(r": wheel 0 1 at -0\.750 0\.500$")
            game.key("ctrl+Escape")
            self.assertEqual(game.wait_exit(), 0)
            lines = game.lines()
            self.assertEqual(len([l for l in lines if ": pad wheel" in l]), 4, "the pad sees the right half only")
            self.assertFalse([l for l in lines if "handler saw the wheel" in l])
            self.assertFalse([l for l in lines if "event mouse_down" in l or "event mouse_up" in l],
                             "wheel buttons make no button events")


class WindowTitleTest(GameTestCase):
    def wait_title(self, game, expected, timeout=10):
        deadline = time.time() + timeout
        while game.title() != expected and time.time() < deadline:
            time.sleep(0.05)
        self.assertEqual(game.title(), expected)

    def test_config_title_and_changes_at_once(self):
        files = {
            "config.lua": CONFIG + 'kr.config.title = "Brick Breaker"\n',
            "main.lua": """
function kr.HandleEvent(e)
  if e.event == "key_down" and e.key == "T" then
    kr.SetWindowTitle("Brick Breaker \\226\\128\\148 level 2")
    log("retitled")
  end
end
log("main ran")
""",
        }
        with Game(self.game("title", files)) as game:
            game.wait_window(title="Brick Breaker")
            game.wait_line("main ran")
            self.assertEqual(game.title(), "Brick Breaker")
            game.key("t")
            game.wait_line("retitled")
            self.wait_title(game, "Brick Breaker \u2014 level 2")
            # A full-screen switch keeps the window and so its title.
            game.key("ctrl+f")
            deadline = time.time() + 10
            while game.geometry() != (1280, 1024) and time.time() < deadline:
                time.sleep(0.05)
            self.assertEqual(game.geometry(), (1280, 1024))
            self.wait_title(game, "Brick Breaker \u2014 level 2")
            self.assertEqual(len([l for l in game.lines() if l.endswith("main ran")]), 1)
            game.key("ctrl+Escape")
            self.assertEqual(game.wait_exit(), 0)


with open(os.path.join(os.path.dirname(__file__), "..", "..", "data", "ball.png"), "rb") as _png:
    BALL_PNG = _png.read()


class BeforeTheWindowTest(GameTestCase):
    def test_making_textures_in_the_config_is_a_script_error(self):
        for name, call in [("DefaultFont", "kr.DefaultFont()"), ("LoadImages", 'kr.LoadImages({"ball"})')]:
            with self.subTest(name):
                files = {"config.lua": CONFIG + call + "\n", "main.lua": "", "ball.png": BALL_PNG}
                with Game(self.game("early_" + name, files)) as game:
                    self.assertEqual(game.wait_exit(), 1)
                    self.assertIn("kr.%s needs the window: call it from the start script or later" % name,
                                  "\n".join(game.lines()))


if __name__ == "__main__":
    unittest.main()
