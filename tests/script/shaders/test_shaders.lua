-- Shaders in real frames: drawn through shader nodes and kr.PushShader,
-- pixels read back from the window.

local CX, CY = 480, 320  -- window pixel of world (0, 0), from the top left
local stock_render = kr.Render  -- draws kr.root

-- One frame drawn by draw instead of kr.root.
local function render(draw)
  kr.Render = draw
  runner.snapshot()
  kr.Render = stock_render
end

local function at(x, y)
  local r, g, b = runner.pixel(CX + x, CY - y)
  return {r, g, b}
end

local function show(node)
  kr.root.child = node
  runner.snapshot()
  kr.root.child = nil
end

local function box(r, g, b, x1, y1, x2, y2)
  return kr.Tint(kr.Rect(x1, y1, x2, y2), r, g, b, 1)
end

local INVERT = [[
void main() {
  vec4 c = kr_pixel();
  gl_FragColor = vec4(1.0 - c.rgb, c.a);
}
]]

test("a shader that inverts colours, on shapes and on images", function()
  local invert = kr.Shader{fragment = INVERT}
  check_eq(invert.type, "kr.Shader")
  check_eq(invert.fragment, INVERT)
  check_eq(invert.vertex, "")
  local image = kr.Translate(kr.Scale(kr.Tint(images.white16, 1, 0.5, 0, 1), 4), 100, 0)
  show(kr.Layer(kr.ShaderNode(kr.Layer(box(1, 0, 0, -100, -50, 0, 50), image), invert), box(0, 1, 0, 0, 100, 50, 150)))
  check_eq(at(-50, 0), {0, 255, 255}, "red becomes cyan")
  local r, g, b = unpack(at(100, 0))
  check(r == 0 and math.abs(g - 127) <= 1 and b == 255, "the tinted image inverted: " .. r .. " " .. g .. " " .. b)
  check_eq(at(25, 125), {0, 255, 0}, "outside the node the drawing is fixed-function again")
  check_eq(at(-200, 0), {0, 0, 0}, "the background is untouched")
end)

test("kr_textured tells images from untextured shapes", function()
  local which = kr.Shader[[void main() { gl_FragColor = vec4(kr_textured, 1.0 - kr_textured, 0.0, 1.0); }]]
  show(kr.ShaderNode(kr.Layer(box(1, 1, 1, -100, -50, 0, 50), kr.Translate(kr.Scale(images.white16, 4), 100, 0)), which))
  check_eq(at(-50, 0), {0, 255, 0}, "a rectangle")
  check_eq(at(100, 0), {255, 0, 0}, "an image")
end)

test("uniforms keep their values and a change shows in the next frame", function()
  local fill = kr.Shader{fragment = "uniform vec4 colour;\nvoid main() { gl_FragColor = colour; }"}
  fill:Set("colour", 1, 0, 0, 1)
  local node = kr.ShaderNode(box(1, 1, 1, -50, -50, 50, 50), fill)
  show(node)
  check_eq(at(0, 0), {255, 0, 0})
  fill:Set("colour", {0, 0, 1, 1})
  show(node)
  check_eq(at(0, 0), {0, 0, 255}, "the new value")
  show(node)
  check_eq(at(0, 0), {0, 0, 255}, "kept without being set again")
end)

test("a uniform set between draws under the same shader shows from there on", function()
  local fill = kr.Shader{fragment = "uniform float level;\nvoid main() { gl_FragColor = vec4(level, level, level, 1.0); }"}
  render(function()
    kr.PushShader(fill)
    fill:Set("level", 1)
    kr.DrawRect(-100, -50, 0, 50)
    fill:Set("level", 0.5)
    kr.DrawRect(0, -50, 100, 50)
    kr.PopShader()
    kr.DrawRect(100, -50, 200, 50)
  end)
  check_eq(at(-50, 0), {255, 255, 255})
  local r = at(50, 0)[1]
  check(math.abs(r - 128) <= 1, "the second rectangle at half: " .. r)
  check_eq(at(150, 0), {255, 255, 255}, "after the pop, fixed-function white")
end)

test("a render target drawn through a shader is a full-screen pass", function()
  local scene = kr.Layer(box(1, 0, 0, -1, -1, 0, 1), box(0, 0, 1, 0, -1, 1, 1))
  local target = kr.RenderTarget(scene, 64, 64)
  local swap = kr.Shader[[void main() { vec4 c = kr_pixel(); gl_FragColor = vec4(c.b, c.g, c.r, c.a); }]]
  kr.root.child = kr.ShaderNode(target, swap)
  runner.advance(1 / 60)
  runner.snapshot()
  kr.root.child = nil
  check_eq(at(-16, 0), {0, 0, 255}, "red through the pass")
  check_eq(at(16, 0), {255, 0, 0}, "blue through the pass")
end)

test("a shader samples a render target given as a uniform", function()
  local target = kr.RenderTarget(kr.Layer(box(1, 0, 0, -1, -1, 0, 1), box(0, 0, 1, 0, -1, 1, 1)), 64, 64)
  kr.root.child = kr.Hidden(target)
  runner.advance(1 / 60)
  local sample = kr.Shader[[
uniform sampler2D picture;
uniform vec2 corner;
void main() { gl_FragColor = texture2D(picture, (gl_FragCoord.xy - corner) / 64.0); }
]]
  sample:Set("picture", target)
  sample:Set("corner", CX - 32, 320 - 32)
  show(kr.ShaderNode(box(1, 1, 1, -32, -32, 32, 32), sample))
  check_eq(at(-16, 0), {255, 0, 0}, "the target's left half")
  check_eq(at(16, 0), {0, 0, 255}, "the target's right half")
end)

test("a vertex shader moves what it draws", function()
  local shift = kr.Shader{fragment = "void main() { gl_FragColor = kr_pixel(); }", vertex = [[
void main() {
  kr_texcoord = kr_vertex_texcoord;
  kr_color = kr_vertex_color;
  gl_Position = kr_transform * (kr_position + vec4(100.0, 0.0, 0.0, 0.0));
}
]]}
  show(kr.ShaderNode(box(1, 1, 0, 0, 0, 20, 20), shift))
  check_eq(at(110, 10), {255, 255, 0})
  check_eq(at(10, 10), {0, 0, 0})
end)

test("compile and link errors are script errors with the driver's line numbers", function()
  local ok, err = pcall(kr.Shader, "void main() {\n  vec4 c = kr_pixel();\n  gl_FragColor = c +;\n}\n")
  check(not ok)
  check(string.find(err, "Fragment shader does not compile: ", 1, true), err)
  check(string.find(err, "0:3%("), "the error names line 3: " .. err)
  check(not string.find(err, "\n"), "one line: " .. err)
  ok, err = pcall(kr.Shader, {fragment = "void main() { gl_FragColor = kr_pixel(); }", vertex = "void main() {\n  oops\n}"})
  check(string.find(err, "Vertex shader does not compile: ", 1, true), err)
  check(string.find(err, "0:2%(") or string.find(err, "0:3%("), err)
  check_error(function() kr.Shader("varying vec3 lost;\nvoid main() { gl_FragColor = vec4(lost, 1.0); }") end,
              "Shader program does not link: ")
  check_error(function() kr.Shader{vertex = "void main() {}"} end, "kr.Shader needs a fragment source")
end)

test("uniforms are set by name and kind", function()
  local s = kr.Shader[[
uniform float f;
uniform vec3 v;
uniform mat2 m;
uniform int n;
uniform bool on;
uniform sampler2D tex;
uniform float unused;
void main() {
  vec2 t = m * vec2(f, float(n));
  gl_FragColor = texture2D(tex, t) + vec4(v, on ? 1.0 : 0.0);
}
]]
  s:Set("f", 0.5)
  s:Set("v", {1, 2, 3})
  s:Set("m", 1, 0, 0, 1)
  s:Set("n", 3)
  s:Set("on", true)
  s:Set("tex", images.white16)
  local cases = {
    {function() s:Set("g", 1) end, "Shader has no uniform g"},
    {function() s:Set("unused", 1) end, "Shader has no uniform unused"},
    {function() s:Set("v", 1, 2) end, "Uniform v is a vec3: expecting 3 numbers, got 2"},
    {function() s:Set("m", {1, 2, 3}) end, "Uniform m is a mat2: expecting 4 numbers, got 3"},
    {function() s:Set("tex", 5) end, "Uniform tex is a sampler2D: expecting an image or a render target"},
    {function() s:Set("kr_texture", images.white16) end, "Uniform kr_texture is set by the engine"},
    {function() s:Set("f") end, "Expecting at least 3 args, got 2."},
    {function() s:Set("f", "x") end, "number expected"},
    {function() kr.PushShader(images.white16) end, "Expecting a value of type kr.Shader at position 1"},
  }
  for _, case in ipairs(cases) do check_error(case[1], case[2]) end
end)

test("a shader node without a shader draws its child as it is, and pops are safe", function()
  show(kr.ShaderNode(box(0, 1, 0, -10, -10, 10, 10)))
  check_eq(at(0, 0), {0, 255, 0})
  render(function()
    kr.PopShader()
    kr.PushShader(kr.Shader(INVERT))
    collectgarbage()
    kr.DrawRect(-10, -10, 10, 10)
  end)
  check_eq(at(0, 0), {255, 255, 255}, "a collected shader leaves the stack")
end)
