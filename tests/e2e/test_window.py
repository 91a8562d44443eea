"""The window lives with the game: full-screen switches in place, resizing with its event and
live edges, focus, text entry, key names and pointer polling, through the real window and real X
input."""
import re
import subprocess
import time
import unittest

from Xlib import X, display as xdisplay

from karvel_e2e import Game, GameTestCase, pixel_world_config, png

RED, GREEN, BLUE = (255, 0, 0), (0, 255, 0), (0, 0, 255)

# A red picture at the world's centre, green strips along the published edges, a blue square
# that moves right every step; on "c" the count of frames (a Lua local) and the square's place.
LIVING = {
    "config.lua": pixel_world_config("e2ewindow") + "kr.config.resizable = true\nlog('config ran')\n",
    "picture.png": png(40, 40, (255, 0, 0, 255)),
    "main.lua": """
local frames = 0
local images = kr.LoadImages({"picture"}, "nearest", "nearest")
local mover = kr.Translate(kr.Tint(kr.Rect(-10, -10, 10, 10), 0, 0, 1, 1), -400, -200)
local left_strip = kr.Tint(kr.Rect(0, -1000, 20, 1000), 0, 1, 0, 1)
local right_strip = kr.Tint(kr.Rect(-20, -1000, 0, 1000), 0, 1, 0, 1)
local left_edge, right_edge = kr.Translate(left_strip, kr.left, 0), kr.Translate(right_strip, kr.right, 0)
kr.root.child = kr.Layer(images.picture, mover, left_edge, right_edge)
function kr.Advance(dt)
  mover.x = mover.x + 1
  if mover.x > 400 then mover.x = -400 end
  kr.ExecuteActions(dt)
end
function kr.Render()
  frames = frames + 1
  -- Placed from the published edges every frame, as a HUD does.
  left_edge.x, right_edge.x = kr.left, kr.right
  kr.root:Draw()
end
function kr.HandleEvent(e)
  if e.event == "resize" then
    log(string.format("resize %d %d edges %g %g %g %g now %g %g %g %g", e.width, e.height, e.left, e.right,
                      e.bottom, e.top, kr.left, kr.right, kr.bottom, kr.top))
  elseif e.event == "focus" then
    log("focus " .. tostring(e.focused) .. " " .. tostring(kr.HasFocus()))
  elseif e.event == "key_down" and e.key == "C" then
    local w, h = kr.GetWindowSize()
    log(string.format("count %d at %g window %d %d fullscreen %s", frames, mover.x, w, h,
                      tostring(kr.IsFullScreen())))
  elseif e.event == "key_down" and e.key == "T" then
    kr.SetFullScreen(not kr.IsFullScreen())
  end
end
local desktop_width, desktop_height = kr.GetDesktopSize()
local window_width, window_height = kr.GetWindowSize()
log(string.format("main ran desktop %d %d window %d %d", desktop_width, desktop_height, window_width, window_height))
""",
}

COUNT = r": count (\d+) at (-?[\d.]+) window (\d+) (\d+) fullscreen (\w+)$"

# Switches between the modes by itself, the next as soon as the last one's resize arrives, with
# everything that makes GL objects on the screen: an image (red, middle), a render target (blue,
# right), a depth-tested square (green, left: the offscreen screen, resized by every switch) and
# default-font text. Each switch logs the live GL objects and the resident memory.
SWITCHES = 100
SWITCHING = {
    "config.lua": pixel_world_config("e2eswitching"),
    "picture.png": png(40, 40, (255, 0, 0, 255)),
    "main.lua": """
local images = kr.LoadImages({"picture"}, "nearest", "nearest")
local target = kr.RenderTarget(kr.Tint(kr.Rect(-20, -20, 20, 20), 0, 0, 1, 1), 40, 40)
local solid = kr.DepthTest(kr.Tint(kr.Rect(-20, -20, 20, 20), 0, 1, 0, 1), true)
local text = kr.Translate(kr.Text("SWITCH", kr.DefaultFont()), 0, -200)
kr.root.child = kr.Layer(images.picture, kr.Translate(target, 200, 0), kr.Translate(solid, -200, 0), text)
local switches = 0
local function resident_kib()
  local statm = io.open("/proc/self/statm")
  local _, pages = statm:read("*n", "*n")
  statm:close()
  return pages * 4
end
function kr.HandleEvent(e)
  if e.event ~= "resize" then return end
  switches = switches + 1
  local gl = kr.GetStats().gl_objects
  log(string.format("switch %%d fullscreen %%s gl %%d %%d %%d %%d %%d rss %%d", switches, tostring(kr.IsFullScreen()),
                    gl.textures, gl.buffers, gl.framebuffers, gl.renderbuffers, gl.programs, resident_kib()))
  if switches < %d then kr.SetFullScreen(not kr.IsFullScreen()) end
end
function kr.Advance(dt)
  kr.ExecuteActions(dt)
  if not switching then
    switching = true
    kr.SetFullScreen(true)
  end
end
""" % SWITCHES,
}
SWITCH = r": switch (\d+) fullscreen (\w+) gl (\d+) (\d+) (\d+) (\d+) (\d+) rss (\d+)$"
# Mesa's and the allocator's first few switches warm them. After that each switch hands back
# the pages the old size's buffers were freed from, and memory stays within a few hundred KiB
# (without that, PUC Lua's garbage between them kept 2.5 MiB a switch, 225 MiB over the 90
# measured). Under load the allocator may come to hold the buffers at both sizes (15 MiB seen).
# A leaked offscreen screen would be 10 MiB a switch.
WARM_SWITCHES = 10
MAX_RESIDENT_GROWTH_KIB = 32 << 10


class WindowTest(GameTestCase):
    def count(self, game, n):
        game.key("c")
        frames, x, width, height, fullscreen = re.search(COUNT, game.wait_line(COUNT, count=n)).groups()
        return int(frames), float(x), (int(width), int(height)), fullscreen == "true"

    def assertEdgesShown(self, game, width, height):
        self.assertPixelsShown(game, {(5, height // 2): GREEN, (width - 5, height // 2): GREEN,
                                      (width // 2, height // 2): RED})

    def test_full_screen_switches_in_place(self):
        with Game(self.game("living", LIVING)) as game:
            game.wait_window()
            game.wait_line(r": main ran desktop 1280 1024 window 960 640$")
            frames, x, size, fullscreen = self.count(game, 1)
            self.assertEqual((size, fullscreen), ((960, 640), False))
            for switch, n, expected_size, expected_fullscreen in (("ctrl+f", 2, (1280, 1024), True),
                                                                    ("t", 3, (960, 640), False),
                                                                    ("t", 4, (1280, 1024), True),
                                                                    ("ctrl+f", 5, (960, 640), False)):
                with self.subTest(switch=switch, to=expected_size):
                    game.key(switch)
                    width, height = expected_size
                    # The 960-wide world shows more of itself up and down on the squarer screen.
                    half_height = 320 * (height / 640) / (width / 960)
                    game.wait_line(r": resize %d %d edges -480 480 %g %g now -480 480 %g %g$"
                                   % (width, height, -half_height, half_height, -half_height, half_height),
                                   count=n // 2)
                    game.wait_window()
                    self.assertEqual(game.geometry(), expected_size)
                    self.assertEdgesShown(game, width, height)
                    later_frames, later_x, size, fullscreen = self.count(game, n)
                    self.assertEqual((size, fullscreen), (expected_size, expected_fullscreen))
                    self.assertGreater(later_frames, frames, "the Lua local kept counting")
                    self.assertNotEqual(later_x, x, "the square kept moving from where it was")
                    frames, x = later_frames, later_x
            lines = game.lines()
            self.assertEqual(len([l for l in lines if l.endswith("config ran")]), 1, lines)
            self.assertEqual(len([l for l in lines if ": main ran" in l]), 1, lines)
            self.assertFalse([l for l in lines if ": key_down F" in l], "Ctrl+F delivers no key event")
            game.key("ctrl+Escape")
            self.assertEqual(game.wait_exit(), 0)

    def test_a_hundred_switches_keep_every_gl_object_and_the_memory(self):
        with Game(self.game("switching", SWITCHING)) as game:
            game.wait_window()
            game.wait_line(r": switch %d " % SWITCHES, timeout=120)
            switches = [re.search(SWITCH, l).groups() for l in game.lines() if re.search(SWITCH, l)]
            self.assertEqual([int(s[0]) for s in switches], list(range(1, SWITCHES + 1)))
            self.assertEqual([s[1] for s in switches], ["true", "false"] * (SWITCHES // 2))
            objects = {s[2:7] for s in switches}
            self.assertEqual(len(objects), 1, "the same GL objects live after every switch: %r" % objects)
            textures, buffers, framebuffers, renderbuffers, programs = map(int, objects.pop())
            self.assertGreaterEqual(textures, 3, "image, target, default font")
            self.assertEqual((framebuffers, renderbuffers), (2, 2), "the target's; the offscreen screen's")
            resident = [int(s[7]) for s in switches]
            print("%d switches: live GL objects %d textures, %d buffers, %d framebuffers, %d renderbuffers, "
                  "%d programs after each; RSS %d KiB after switch 1, %d after %d, %d after %d"
                  % (SWITCHES, textures, buffers, framebuffers, renderbuffers, programs, resident[0],
                     resident[WARM_SWITCHES - 1], WARM_SWITCHES, resident[-1], SWITCHES))
            self.assertLess(resident[-1], resident[WARM_SWITCHES - 1] + MAX_RESIDENT_GROWTH_KIB)
            # Back in the window after an even number: the textures, the target and the depth test draw.
            game.wait_window()
            self.assertEqual(game.geometry(), (960, 640))
            self.assertPixelsShown(game, {(480, 320): RED, (680, 320): BLUE, (280, 320): GREEN})
            lines = game.lines()
            self.assertEqual(len([l for l in lines if "Error" in l or "error" in l]), 0, lines)

    def test_a_game_that_starts_full_screen_gets_its_designed_window_back(self):
        files = dict(LIVING, **{"config.lua": pixel_world_config("e2ewindow") + "kr.config.fullscreen = true\n"})
        with Game(self.game("starts_full", files)) as game:
            game.wait_window()
            game.wait_line(": main ran")
            self.assertEqual(game.geometry(), (1280, 1024))
            game.key("t")
            game.wait_line(r": resize 960 640 edges -480 480 -320 320 ")
            self.assertEqual(game.geometry(), (960, 640))
            self.assertEdgesShown(game, 960, 640)

    def test_a_resize_by_the_window_manager(self):
        with Game(self.game("living", LIVING)) as game:
            game.wait_window()
            game.wait_line(": main ran")
            for width, height, left, bottom in ((1200, 640, -600, -320), (960, 800, -480, -400),
                                                (480, 320, -480, -320)):
                with self.subTest(size=(width, height)):
                    subprocess.run(["xdotool", "windowsize", "--sync", game.window, str(width), str(height)],
                                   check=True)
                    game.wait_line(r": resize %d %d edges %g %g %g %g now %g %g %g %g$"
                                   % (width, height, left, -left, bottom, -bottom, left, -left, bottom, -bottom))
                    self.assertEdgesShown(game, width, height)
                    _, _, size, _ = self.count(game, 1 + [1200, 960, 480].index(width))
                    self.assertEqual(size, (width, height))
            resizes = [l for l in game.lines() if ": resize " in l]
            self.assertEqual(len(resizes), 3, "one resize event for each change:\n" + "\n".join(resizes))

    def test_a_window_stays_fixed_unless_the_config_says_resizable(self):
        fixed = dict(LIVING, **{"config.lua": pixel_world_config("e2ewindow")})
        for files, resizable in ((fixed, False), (LIVING, True)):
            with self.subTest(resizable=resizable), Game(self.game("hints", files)) as game:
                game.wait_window()
                game.wait_line(": main ran")
                hints = self.size_hints(game.window)
                if resizable:
                    self.assertFalse(hints and hints.max_width == hints.min_width == 960, hints)
                else:
                    self.assertEqual((hints.min_width, hints.max_width, hints.min_height, hints.max_height),
                                     (960, 960, 640, 640))

    def size_hints(self, window):
        d = xdisplay.Display()
        try:
            hints = d.create_resource_object("window", int(window)).get_wm_normal_hints()
            return hints if hints and hints.flags & 0x30 else None  # PMinSize | PMaxSize
        finally:
            d.close()

    def test_focus_comes_and_goes(self):
        with Game(self.game("living", LIVING)) as game:
            game.wait_window()
            game.wait_line(": main ran")
            game.focus()
            d = xdisplay.Display()
            try:
                # Another window takes the keyboard, then the game's window takes it back.
                other = d.screen().root.create_window(0, 0, 50, 50, 0, X.CopyFromParent)
                other.map()
                d.sync()
                deadline = time.time() + 10
                while not [l for l in game.lines() if l.endswith(": focus false false")] and time.time() < deadline:
                    other.set_input_focus(X.RevertToParent, X.CurrentTime)
                    d.sync()
                    time.sleep(0.1)
                game.wait_line(r": focus false false$")
                game.focus()
                game.wait_line(r": focus true true$")
            finally:
                d.close()


# Logs key events with their side, typed text, and the pointer as events give it and as polled.
INPUT = {
    "config.lua": pixel_world_config("e2ewindowinput"),
    "main.lua": """
local held = false
function kr.Render()
  local now = kr.IsMouseDown(1)
  if now ~= held then log("polled button 1 " .. tostring(now)) end
  held = now
end
function kr.HandleEvent(e)
  if e.event == "key_down" or e.event == "key_up" then
    log("event " .. e.event .. " " .. tostring(e.key) .. " " .. tostring(e.side))
  elseif e.event == "text_input" then
    log("text [" .. e.text .. "] " .. #e.text .. " bytes")
  elseif e.event == "mouse_move" or e.event == "mouse_down" then
    local x, y = kr.GetMousePosition()
    log(string.format("%s at %g %g polled %g %g down %s", e.event, e.x, e.y, x, y, tostring(kr.IsMouseDown(1))))
  end
  kr.root:PropagateEvent(e)
end
local field = kr.SceneNode()
kr.root.child = field
field:TextInput(function(e) log("field got [" .. e.text .. "]") end)
field:Event(function(e) if e.event == "text_input" then log("a handler for every event saw text") end
                        return false end)
local ok, err = pcall(kr.IsMouseDown, 9)
log("button 9: " .. tostring(err))
log("main ran")
""",
}


def give_keys_for(keysyms):
    """Binds each keysym to an unused key of the display's keyboard, unless a key has it."""
    d = xdisplay.Display()
    try:
        first = d.display.info.min_keycode
        mapping = d.get_keyboard_mapping(first, d.display.info.max_keycode - first + 1)
        present = {keysym for keysyms in mapping for keysym in keysyms}
        spare = [first + i for i, keysyms in enumerate(mapping) if not any(keysyms)]
        for keysym, keycode in zip([k for k in keysyms if k not in present], spare):
            d.change_keyboard_mapping(keycode, [(keysym, keysym)])
        d.sync()
    finally:
        d.close()


class InputTest(GameTestCase):
    def test_key_events_name_every_key(self):
        with Game(self.game("input", INPUT)) as game:
            game.wait_window()
            game.wait_line("main ran")
            cases = [("F5", "f5 nil"), ("Shift_L", "shift left"), ("Shift_R", "shift right"),
                     ("Control_R", "ctrl right"), ("Alt_L", "alt left"), ("Super_R", "super right"),
                     ("F1", "f1 nil"), ("F12", "f12 nil"), ("Home", "home nil"), ("End", "end nil"),
                     ("Prior", "pageup nil"), ("Next", "pagedown nil"), ("Insert", "insert nil"),
                     ("Caps_Lock", "capslock nil"), ("KP_Insert", "kp0 nil"), ("KP_Enter", "kpenter nil"),
                     ("KP_Add", "kp+ nil"), ("BackSpace", "del nil"), ("Delete", "del nil"), ("a", "A nil")]
            for xkey, named in cases:
                with self.subTest(xkey):
                    game.key(xkey)
                    game.wait_line(r": event key_down %s$" % re.escape(named))
                    game.wait_line(r": event key_up %s$" % re.escape(named))
            # Caps Lock off again, for the tests after this one on the same display.
            game.key("Caps_Lock")
            game.wait_line(r": event key_up capslock nil$", count=2)

    def test_typed_text_arrives_as_utf8(self):
        # The keyboard gets keys for the characters first, as a layout that has them would: a
        # key xdotool lends for one character while the game runs is not always read in time.
        # é and ß are Latin-1 keysyms; € is EuroSign, or its Unicode keysym, as a tool may ask.
        give_keys_for([0xE9, 0xDF, 0x20AC, 0x10020AC])
        with Game(self.game("input", INPUT)) as game:
            game.wait_window()
            game.wait_line("main ran")
            game.focus()
            for text, size in (("H", 1), ("é", 2), ("€", 3), ("ß", 2), ("!", 1)):
                subprocess.run(["xdotool", "type", "--delay", "50", text], check=True)
                game.wait_line(r": text \[%s\] %d bytes$" % (re.escape(text), size))
                game.wait_line(r": field got \[%s\]$" % re.escape(text))
            self.assertFalse([l for l in game.lines() if "a handler for every event saw text" in l])

    def test_the_pointer_query_matches_pointer_events(self):
        with Game(self.game("input", INPUT)) as game:
            game.wait_window()
            line = game.wait_line("button 9: ")
            self.assertTrue(line.endswith("button 9: Mouse buttons are 1 to 8, got 9"), line)
            game.wait_line("main ran")
            game.move(100, 200)
            line = game.wait_line(r": mouse_move at -380 120 polled ")
            self.assertTrue(line.endswith("polled -380 120 down false"), line)
            game.move(700, 100)
            game.mouse_down()
            line = game.wait_line(r": mouse_down at 220 220 polled ")
            self.assertTrue(line.endswith("polled 220 220 down true"), line)
            game.wait_line(r": polled button 1 true$")
            game.mouse_up()
            game.wait_line(r": polled button 1 false$")


if __name__ == "__main__":
    unittest.main()
