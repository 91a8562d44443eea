-- Render targets in the real runtime: refreshed by the stock kr.Advance,
-- shown by kr.root in real frames, pixels read from the window.

local CX, CY = 480, 320  -- window pixel of world (0, 0), from the top left

local function at(x, y)
  local r, g, b = runner.pixel(x, y)
  return {r, g, b}
end

local function box(r, g, b, x1, y1, x2, y2)
  return kr.Tint(kr.Rect(x1, y1, x2, y2), r, g, b, 1)
end

-- The stock hooks: kr.root drawn in kr.Render, one action pass per step.
local function show(node)
  kr.root.child = node
  runner.advance(1 / 60)
  runner.snapshot()
end

local function finish()
  kr.root.child = nil
end

test("a target under kr.root is refreshed in the step and drawn in the frame", function()
  -- The default view -1..1 over 200 x 100 pixels: a box covering x -1..0
  -- and y 0..1 fills the top left quarter.
  local target = kr.RenderTarget(box(1, 0, 0, -1, 0, 0, 1), 200, 100)
  check_eq({target.left, target.bottom, target.right, target.top}, {-100, -50, 100, 50})
  show(target)
  check_eq(at(CX - 90, CY - 40), {255, 0, 0}, "top left quarter")
  check_eq(at(CX - 10, CY - 5), {255, 0, 0}, "top left quarter")
  check_eq(at(CX + 10, CY - 40), {0, 0, 0}, "top right quarter")
  check_eq(at(CX - 90, CY + 10), {0, 0, 0}, "bottom left quarter")
  check_eq(at(CX - 102, CY - 40), {0, 0, 0}, "left of the quad")
  finish()
end)

test("node:RenderTarget renders the node and the target can be moved and shown twice", function()
  local target = box(0, 1, 0, -1, -1, 1, 1):RenderTarget(32, 32)
  check_eq(target.type, "kr.RenderTarget")
  show(kr.Layer(kr.Translate(target, -200, 0), kr.Translate(target, 200, 100)))
  check_eq(at(CX - 200, CY), {0, 255, 0})
  check_eq(at(CX + 200, CY - 100), {0, 255, 0})
  check_eq(at(CX, CY), {0, 0, 0})
  finish()
end)

test("a paused target keeps its picture, a resumed one follows its child", function()
  local tint = box(1, 1, 1, -1, -1, 1, 1)
  local target = kr.RenderTarget(tint, 40, 40)
  show(target)
  check_eq(at(CX, CY), {255, 255, 255})
  target:Pause()
  tint.green = 0
  show(target)
  check_eq(at(CX, CY), {255, 255, 255}, "paused")
  target:Resume()
  show(target)
  check_eq(at(CX, CY), {255, 0, 255}, "resumed")
  finish()
end)

test("targets inside targets are refreshed in the same pass", function()
  local inner = kr.RenderTarget(box(0, 0, 1, -1, -1, 1, 1), 50, 50)
  -- The outer view runs -100..100 over 100 pixels: the inner quad, 50
  -- units wide, shows 25 pixels wide in the middle of the outer one.
  local outer = kr.RenderTarget(inner, 100, 100, -100, -100, 100, 100)
  show(outer)
  check_eq(at(CX, CY), {0, 0, 255})
  check_eq(at(CX - 10, CY + 10), {0, 0, 255})
  check_eq(at(CX - 14, CY), {0, 0, 0})
  check_eq(at(CX + 14, CY), {0, 0, 0})
  finish()
end)

test("kr.DrawSceneNode into a target during kr.Render keeps the frame in the window", function()
  local target = kr.RenderTarget(nil, 64, 64)
  local saved = kr.Render
  function kr.Render()
    kr.DrawSceneNode(box(1, 1, 0, -1, -1, 0, 1), target, 0, 0, 1, 1)
    kr.root:Draw()
    kr.DrawRect(300, 200, 400, 300)
  end
  kr.root.child = target
  runner.snapshot()
  kr.Render = saved
  -- Yellow left half, blue right half from the clear colour.
  check_eq(at(CX - 16, CY), {255, 255, 0})
  check_eq(at(CX + 16, CY), {0, 0, 255})
  check_eq(at(CX + 350, CY - 250), {255, 255, 255}, "drawn after the pass, in the window")
  finish()
end)

test("keys reach the child through its target; the child's actions run while the target is active", function()
  local seen, steps = {}, 0
  local child = kr.SceneNode()
  child:KeyDown(function(event) seen[#seen + 1] = event.key end)
  child:Action(function() steps = steps + 1 end)
  local target = kr.RenderTarget(child, 16, 16)
  kr.root.child = target
  runner.key_down(37)
  runner.advance(1 / 60)
  check_eq(seen, {"space"})
  check_eq(steps, 1)
  finish()
  runner.advance(1 / 60)
  check_eq(steps, 1, "inactive once off the root")
end)

test("bad sizes are script errors", function()
  check_error(function() kr.RenderTarget(nil, 0, 10) end, "Render target size must be positive (0x10)")
  check_error(function() kr.RenderTarget(nil, 10, -10) end, "Render target size must be positive (10x-10)")
  check_error(function() kr.RenderTarget(nil, 1000000, 10) end, "Render target size 1000000x10 exceeds the largest texture")
  check_error(function() kr.DrawSceneNode(kr.SceneNode(), kr.SceneNode()) end,
              "Expecting a value of type kr.RenderTarget at position 2")
  runner.capture_log()
  local target = kr.RenderTarget(nil, 100, 10)
  target.pwidth = 1000
  check_eq(target.pwidth, 100)
  check_logged("Render target width 1000 does not fit its texture (1 to 128); it stays 100")
end)
