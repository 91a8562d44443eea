#!/usr/bin/env python3
"""Side-by-side frame times of karvel and LOVE 11.4 on the same workloads.

Each drawing workload draws the same 32 x 32 sprite at random places (1,000,
10,000 and 50,000 times a frame), three copies of it as three textures
taking turns (10,000), 10,000 filled rects of random colours, 10,000 line
segments of width 2 drawn one call each, 1,000 sprites through one shader
that turns them grey, 2,000 labels of
20 characters in DejaVu Sans at 16 pixels (karvel's kr.Text labels against
LOVE's love.graphics.print, and against its Text objects), or one label in
DejaVu Sans at 24 pixels whose text changes every frame (label:SetText
against Text:set), 10,000 sprites each moved every frame (a field write per
sprite in karvel), or a 200 x 200 map of 32-pixel tiles scrolled across the
window (karvel: one translate per tile in one layer under a camera
translate, as a game builds it, or in one layer per row of the map; LOVE:
only the 651 tiles or fewer under the window, found and drawn by hand), in
a 960 x 640 window with vertical sync off. Each
physics workload builds the same Box2D world in both engines, draws
nothing, and steps it 60 times a frame for 10 frames (600 steps of 1/60 s,
8 velocity and 3 position iterations): 100 chains of 20 links on revolute
joints swinging from their anchors, or 1,000 boxes falling into a pit with a
pre-solve callback set. The engines run alternately, one
process per workload and engine, PAIRS times; every run reports the mean
wall time of its measured frames (from the arrival times of its begin and
end lines) and the main thread's CPU time (from /proc/thread-self/stat).
Medians over the runs and the ratios karvel / LOVE are printed.

  tools/bench-vs-love.py [--karvel build/karvel] [--before other/karvel] [--pairs 5]
                         [--warm-up FRAMES] [--only WORKLOAD-NAME-PART]

Run it on an X display (tools/with-xvfb.sh does). LOVE is for benchmarking
only: the script installs the Debian package `love` when it is missing.
"""
import argparse
import functools
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib

WORKLOADS = [  # name, kind, count, measured frames
    ("sprites 1000", "sprites", 1000, 100),
    ("sprites 10000", "sprites", 10000, 30),
    ("sprites 50000", "sprites", 50000, 10),
    ("sprites 10000 moving", "moving", 10000, 30),
    ("tiles 40000", "tiles", 40000, 100),
    ("tiles 40000 in rows", "tilerows", 40000, 100),  # karvel: one layer per row of the map
    ("rects 10000", "rects", 10000, 30),
    ("3 images 10000", "images", 10000, 10),  # three textures interleaved
    ("labels 2000 print", "labels", 2000, 30),  # LOVE prints each string every frame
    ("labels 2000 Text", "textobjects", 2000, 30),  # LOVE draws Text objects made once
    ("label changing", "changing", 1, 300),
    ("lines 10000", "lines", 10000, 30),
    ("shader sprites 1000", "shader", 1000, 100),
    ("chains 100x20", "chains", 100, 10),  # 60 steps a frame
    ("presolve 1000", "presolve", 1000, 10),
]
PHYSICS_KINDS = ("chains", "presolve")
FONT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", "arcade", "DejaVuSans.ttf")
WARM_UP_FRAMES = 10

# The main thread's CPU clock ticks, the same reader karvel's own benchmark games import.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench", "support", "cputicks.lua")) as source:
    CPU_TICKS_LUA = "\nlocal cpu_ticks = (function()\n" + source.read() + "end)()\n"

# The frame counter both engines share: begin after the warm-up, end after
# the measured frames, then quit.
FRAMES_LUA = """
local frame = 0
local function count_frame(quit)
  frame = frame + 1
  if frame == WARM_UP then
    say("bench begin " .. cpu_ticks())
  elseif frame == WARM_UP + FRAMES then
    say("bench end " .. cpu_ticks())
    quit()
  end
end
"""

KARVEL_CONFIG = 'kr.config.short_name = "benchvslove"\nkr.config.vsync = false\n'

KARVEL_MAIN = """
local KIND, COUNT, FRAMES, WARM_UP = "@kind@", @count@, @frames@, @warm_up@
local function say(text) log(text) end
""" + CPU_TICKS_LUA + FRAMES_LUA + """
local TEXT = KIND == "labels" or KIND == "textobjects"
local TILES = math.floor(math.sqrt(COUNT) + 0.5)
local MAP = KIND == "tiles" or KIND == "tilerows"
if MAP then COUNT = 0 end
local sprites = {kr.LoadImages({"sprite"}).sprite}
if KIND == "images" then
  sprites[2], sprites[3] = kr.LoadImages({"sprite2"}).sprite2, kr.LoadImages({"sprite3"}).sprite3
end
local font = kr.LoadFont("DejaVuSans.ttf", KIND == "changing" and 24 or 16)
local scene = kr.Layer()
math.randomseed(7)
-- Segments 20 pixels long in random directions, in world units.
local pixel = kr.config.world_width / 960
local x1s, y1s, x2s, y2s = {}, {}, {}, {}
if KIND == "lines" then
  for i = 1, COUNT do
    local x = kr.config.world_left + math.random() * kr.config.world_width
    local y = kr.config.world_bottom + math.random() * kr.config.world_height
    local a = math.random() * 2 * math.pi
    x1s[i], y1s[i], x2s[i], y2s[i] = x, y, x + 20 * pixel * math.cos(a), y + 20 * pixel * math.sin(a)
  end
  COUNT = 0
end
for i = 1, COUNT do
  local x = kr.config.world_left + math.random() * kr.config.world_width
  local y = kr.config.world_bottom + math.random() * kr.config.world_height
  local node = sprites[i % #sprites + 1]
  if KIND == "rects" then
    node = kr.Tint(kr.Rect(0, 0, 0.1, 0.1), math.random(), math.random(), math.random(), 1)
  elseif TEXT then
    node = kr.Text(string.format("Label %04d abcdefghi", i), font)
  end
  if KIND ~= "changing" then kr.InsertLayerFront(scene, kr.Translate(node, x, y)) end
end
if KIND == "shader" then
  scene = kr.ShaderNode(scene, kr.Shader[[
void main() {
  vec4 c = kr_pixel();
  float v = dot(c.rgb, vec3(0.299, 0.587, 0.114));
  gl_FragColor = vec4(v, v, v, c.a);
}
]])
end
local draw_line, width = kr.DrawLine, 2 * pixel
local changing = kr.Text("", font, "center")
if KIND == "changing" then kr.InsertLayerFront(scene, changing) end
collectgarbage()
-- The map's tiles under one camera; the view's top left corner moves over
-- the map, in pixels from its top left, the same in both engines.
local function scroll(f) return (f * 7) % (TILES * 32 - 960), (f * 5) % (TILES * 32 - 640) end
local camera, moved = nil, {}
if MAP then
  local map = kr.Layer()
  for j = 0, TILES - 1 do
    local row = KIND == "tilerows" and kr.Layer() or map
    for i = 0, TILES - 1 do
      row:Insert(kr.Translate(sprites[1], kr.config.world_left + (i + 0.5) * 32 * pixel,
                              kr.config.world_top - (j + 0.5) * 32 * pixel))
    end
    if row ~= map then map:Insert(row) end
  end
  camera = kr.Translate(map, 0, 0)
  scene = camera
elseif KIND == "moving" then
  moved = kr.LayerNodes(scene)
end
local xs = {}
for i, node in ipairs(moved) do xs[i] = node.x end
local shown = 0
function kr.Render()
  if camera then
    shown = shown + 1
    local x, y = scroll(shown)
    camera.x, camera.y = -x * pixel, y * pixel
  elseif KIND == "moving" then
    shown = shown + 1
    local dx = (shown % 10) * pixel
    for i = 1, #moved do moved[i].x = xs[i] + dx end
  end
  if KIND == "changing" then
    shown = shown + 1
    changing:SetText(string.format("SCORE %08d  TIME %6.2f", shown * 37, shown / 60))
  end
  kr.DrawSceneNode(scene)
  for i = 1, #x1s do draw_line(x1s[i], y1s[i], x2s[i], y2s[i], width) end
  count_frame(kr.Quit)
end
"""

# The physics workloads, in physics units (karvel's scale 1, LOVE's meter
# 1). Links of one chain never collide (group -1), so the chains measure
# the joints; the pile's boxes never sleep, so the callback runs on every
# contact of every step.
KARVEL_PHYSICS_MAIN = """
local KIND, COUNT, FRAMES, WARM_UP = "@kind@", @count@, @frames@, @warm_up@
local function say(text) log(text) end
""" + CPU_TICKS_LUA + FRAMES_LUA + """
local world = box2d.World(0, -10, true, 1)
local calls = 0
local function box(type, x, y, hw, hh, attributes)
  local b = world:Body({type = type, x = x, y = y, can_sleep = KIND ~= "presolve"})
  b:Polygon({-hw, -hh, hw, -hh, hw, hh, -hw, hh}, attributes)
  return b
end
if KIND == "chains" then
  for c = 0, COUNT - 1 do
    local x0 = (c - COUNT / 2) * 0.6
    local above = world:Body({type = "static", x = x0, y = 10})
    for i = 1, 20 do
      local link = box("dynamic", x0 + (i - 0.5) * 0.25, 10, 0.125, 0.025, {group = -1})
      world:RevoluteJoint({a = above, b = link, x = x0 + (i - 1) * 0.25, y = 10})
      above = link
    end
  end
else
  box("static", 0, -0.5, 16, 0.5, {})
  box("static", -16.5, 20, 0.5, 20, {})
  box("static", 16.5, 20, 0.5, 20, {})
  for i = 0, COUNT - 1 do box("dynamic", (i % 40) * 0.7 - 13.65, 1 + math.floor(i / 40) * 0.7, 0.25, 0.25, {}) end
  world:PreSolve(function(contact) calls = calls + 1 end)
end
collectgarbage()
function kr.Render()
  if frame >= WARM_UP then
    for _ = 1, 60 do world:Step(1 / 60) end
  end
  if frame == WARM_UP + FRAMES - 1 then say("callbacks " .. calls) end
  count_frame(kr.Quit)
end
"""

LOVE_PHYSICS_MAIN = """
local KIND, COUNT, FRAMES, WARM_UP = "@kind@", @count@, @frames@, @warm_up@
local function say(text) io.stdout:write(text, "\\n") io.stdout:flush() end
""" + CPU_TICKS_LUA + FRAMES_LUA + """
local world
local calls = 0
local function box(type, x, y, hw, hh, group)
  local b = love.physics.newBody(world, x, y, type)
  b:setSleepingAllowed(KIND ~= "presolve")
  local f = love.physics.newFixture(b, love.physics.newRectangleShape(2 * hw, 2 * hh), 1)
  f:setFriction(0.2)
  if group then f:setGroupIndex(group) end
  return b
end
function love.load()
  love.physics.setMeter(1)
  world = love.physics.newWorld(0, -10, true)
  if KIND == "chains" then
    for c = 0, COUNT - 1 do
      local x0 = (c - COUNT / 2) * 0.6
      local above = love.physics.newBody(world, x0, 10, "static")
      for i = 1, 20 do
        local link = box("dynamic", x0 + (i - 0.5) * 0.25, 10, 0.125, 0.025, -1)
        love.physics.newRevoluteJoint(above, link, x0 + (i - 1) * 0.25, 10, false)
        above = link
      end
    end
  else
    box("static", 0, -0.5, 16, 0.5)
    box("static", -16.5, 20, 0.5, 20)
    box("static", 16.5, 20, 0.5, 20)
    for i = 0, COUNT - 1 do box("dynamic", (i % 40) * 0.7 - 13.65, 1 + math.floor(i / 40) * 0.7, 0.25, 0.25) end
    world:setCallbacks(nil, nil, function(a, b, contact) calls = calls + 1 end, nil)
  end
  collectgarbage()
end
function love.draw()
  if frame >= WARM_UP then
    for _ = 1, 60 do world:update(1 / 60) end
  end
  if frame == WARM_UP + FRAMES - 1 then say("callbacks " .. calls) end
  count_frame(love.event.quit)
end
"""

LOVE_CONF = """
function love.conf(t)
  t.window.width, t.window.height, t.window.vsync = 960, 640, 0
  t.modules.audio, t.modules.sound, t.modules.joystick = false, false, false
end
"""

LOVE_MAIN = """
local KIND, COUNT, FRAMES, WARM_UP = "@kind@", @count@, @frames@, @warm_up@
local function say(text) io.stdout:write(text, "\\n") io.stdout:flush() end
""" + CPU_TICKS_LUA + FRAMES_LUA + """
local sprites, xs, ys, rs, gs, bs, x2s, y2s, grey, font, strings, texts, changing
local shown = 0
function love.load()
  font = love.graphics.newFont("DejaVuSans.ttf", KIND == "changing" and 24 or 16)
  love.graphics.setFont(font)
  strings, texts = {}, {}
  for i = 1, COUNT do
    strings[i] = string.format("Label %04d abcdefghi", i)
    if KIND == "textobjects" then texts[i] = love.graphics.newText(font, strings[i]) end
  end
  changing = love.graphics.newText(font, "")
  sprites = {love.graphics.newImage("sprite.png")}
  if KIND == "images" then
    sprites[2], sprites[3] = love.graphics.newImage("sprite2.png"), love.graphics.newImage("sprite3.png")
  end
  xs, ys, rs, gs, bs, x2s, y2s = {}, {}, {}, {}, {}, {}, {}
  math.randomseed(7)
  for i = 1, COUNT do
    xs[i], ys[i] = math.random() * 960, math.random() * 640
    if KIND == "lines" then
      local a = math.random() * 2 * math.pi
      x2s[i], y2s[i] = xs[i] + 20 * math.cos(a), ys[i] + 20 * math.sin(a)
    else
      rs[i], gs[i], bs[i] = math.random(), math.random(), math.random()
    end
  end
  love.graphics.setLineWidth(2)
  grey = love.graphics.newShader[[
vec4 effect(vec4 color, Image tex, vec2 tc, vec2 sc) {
  vec4 c = Texel(tex, tc) * color;
  float v = dot(c.rgb, vec3(0.299, 0.587, 0.114));
  return vec4(v, v, v, c.a);
}
]]
end
function love.draw()
  if KIND == "rects" then
    for i = 1, COUNT do
      love.graphics.setColor(rs[i], gs[i], bs[i], 1)
      love.graphics.rectangle("fill", xs[i], ys[i], 32, 32)
    end
  elseif KIND == "labels" then
    for i = 1, COUNT do love.graphics.print(strings[i], xs[i], ys[i]) end
  elseif KIND == "textobjects" then
    for i = 1, COUNT do love.graphics.draw(texts[i], xs[i], ys[i]) end
  elseif KIND == "changing" then
    shown = shown + 1
    changing:set(string.format("SCORE %08d  TIME %6.2f", shown * 37, shown / 60))
    love.graphics.draw(changing, 480 - changing:getWidth() / 2, 320)
  elseif KIND == "lines" then
    local line = love.graphics.line
    for i = 1, COUNT do line(xs[i], ys[i], x2s[i], y2s[i]) end
  elseif KIND == "tiles" or KIND == "tilerows" then
    shown = shown + 1
    local tiles = math.floor(math.sqrt(COUNT) + 0.5)
    local ox, oy = (shown * 7) % (tiles * 32 - 960), (shown * 5) % (tiles * 32 - 640)
    local i1, i2 = math.floor(ox / 32), math.min(tiles - 1, math.floor((ox + 960) / 32))
    local j1, j2 = math.floor(oy / 32), math.min(tiles - 1, math.floor((oy + 640) / 32))
    local draw, sprite = love.graphics.draw, sprites[1]
    for j = j1, j2 do
      for i = i1, i2 do draw(sprite, i * 32 - ox, j * 32 - oy) end
    end
  elseif KIND == "moving" then
    shown = shown + 1
    local dx = shown % 10
    for i = 1, COUNT do love.graphics.draw(sprites[1], xs[i] + dx, ys[i]) end
  elseif KIND == "shader" then
    love.graphics.setShader(grey)
    for i = 1, COUNT do love.graphics.draw(sprites[1], xs[i], ys[i]) end
    love.graphics.setShader()
  else
    for i = 1, COUNT do love.graphics.draw(sprites[i % #sprites + 1], xs[i], ys[i]) end
  end
  count_frame(love.event.quit)
end
"""


def png(width, height, rgba_rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + row for row in rgba_rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def sprite_png():
    rows = []
    for y in range(32):
        row = bytearray()
        for x in range(32):
            edge = x in (0, 31) or y in (0, 31)
            row += bytes((x * 8, y * 8, 160, 128 if edge else 255))
        rows.append(bytes(row))
    return png(32, 32, rows)


def ensure_love():
    if shutil.which("love"):
        return
    print("installing the Debian package love (for this benchmark only)", file=sys.stderr)
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    subprocess.run(sudo + ["apt-get", "install", "-y", "love"], check=True)


def write_game(directory, files):
    os.makedirs(directory, exist_ok=True)
    for name, contents in files.items():
        with open(os.path.join(directory, name), "wb") as out:
            out.write(contents if isinstance(contents, bytes) else contents.encode())


def run(command, home):
    """Mean wall and main-thread CPU milliseconds per measured frame."""
    env = dict(os.environ, HOME=home)
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
    begin = end = None
    for line in process.stdout:
        now = time.monotonic()
        words = line.decode(errors="replace").split()
        if "bench" in words:
            at = words.index("bench")
            if at + 2 < len(words) and words[at + 1] in ("begin", "end"):
                mark = (now, int(words[at + 2]))
                if words[at + 1] == "begin":
                    begin = mark
                else:
                    end = mark
    process.wait()
    if begin is None or end is None:
        raise RuntimeError("no timings from " + " ".join(command))
    return begin, end


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--karvel", default="build/karvel")
    parser.add_argument("--before", help="another karvel binary to run alongside, e.g. an older build")
    parser.add_argument("--pairs", type=int, default=5)
    parser.add_argument("--warm-up", type=int, default=WARM_UP_FRAMES, help="frames before the measured ones")
    parser.add_argument("--only", help="run only the workloads whose name contains this text")
    args = parser.parse_args()
    workloads = [w for w in WORKLOADS if not args.only or args.only in w[0]]
    ensure_love()
    ticks = os.sysconf("SC_CLK_TCK")
    engines = [("karvel", args.karvel)] + ([("before", args.before)] if args.before else []) + [("love", "love")]
    results = {}
    with tempfile.TemporaryDirectory() as work:
        home = os.path.join(work, "home")
        os.makedirs(home)
        for name, kind, count, frames in workloads:
            values = {"kind": kind, "count": count, "frames": frames, "warm_up": args.warm_up}
            fill = lambda text: functools.reduce(lambda t, kv: t.replace("@%s@" % kv[0], str(kv[1])), values.items(), text)
            karvel_dir, love_dir = os.path.join(work, "k" + kind + str(count)), os.path.join(work, "l" + kind + str(count))
            images = {name + ".png": sprite_png() for name in ("sprite", "sprite2", "sprite3")}
            with open(FONT, "rb") as font:
                images["DejaVuSans.ttf"] = font.read()
            physics = kind in PHYSICS_KINDS
            karvel_main = fill(KARVEL_PHYSICS_MAIN if physics else KARVEL_MAIN)
            love_main = fill(LOVE_PHYSICS_MAIN if physics else LOVE_MAIN)
            write_game(karvel_dir, dict(images, **{"config.lua": KARVEL_CONFIG, "main.lua": karvel_main}))
            write_game(love_dir, dict(images, **{"conf.lua": LOVE_CONF, "main.lua": love_main}))
            for _ in range(args.pairs):
                for engine, binary in engines:
                    command = ["love", love_dir] if engine == "love" else [binary, karvel_dir]
                    (t0, c0), (t1, c1) = run(command, home)
                    wall = (t1 - t0) * 1000 / frames
                    cpu = (c1 - c0) * 1000 / ticks / frames
                    results.setdefault((name, engine), []).append((wall, cpu))
    print("per frame, medians of %d runs each, engines alternating, %d warm-up frames" % (args.pairs, args.warm_up))
    header = "%-18s" % "workload"
    for engine, _ in engines:
        header += " %18s" % (engine + " wall/cpu ms")
    header += "   karvel/love wall  cpu"
    if args.before:
        header += "   karvel/before wall  cpu"
    print(header)
    for name, _, _, _ in workloads:
        medians = {}
        line = "%-18s" % name
        for engine, _ in engines:
            runs = results[(name, engine)]
            medians[engine] = (statistics.median(r[0] for r in runs), statistics.median(r[1] for r in runs))
            line += " %10.2f / %5.2f" % medians[engine]
        k, l = medians["karvel"], medians["love"]
        line += "   %8.2fx %6.2fx" % (k[0] / l[0], k[1] / l[1] if l[1] else float("nan"))
        if args.before:
            b = medians["before"]
            line += "   %8.2fx %6.2fx" % (k[0] / b[0], k[1] / b[1] if b[1] else float("nan"))
        print(line)


if __name__ == "__main__":
    main()
