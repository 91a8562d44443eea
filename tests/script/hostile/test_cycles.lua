-- Links that would make a scene node contain itself are refused where they
-- are made, by every kind of link, and the scene stays as it was.

local world = box2d.World(0, -10, true, 100)

-- Each case builds a small scene and returns the call that closes a loop,
-- and a check that the scene is unchanged after the refusal.
local cases = {
  {"a wrapper as its own child", function()
    local w = kr.Wrap(nil)
    return function() w.child = w end, function() check_eq(w.child, nil) end
  end},
  {"two wrappers", function()
    local a = kr.Wrap(nil)
    local b = kr.Wrap(a)
    return function() a.child = b end, function() check_eq(a.child, nil) check_eq(b.child, a) end
  end},
  {"a layer inserted into itself", function()
    local layer = kr.Layer()
    return function() kr.InsertLayerFront(layer, layer) end, function() check_eq(kr.LayerSize(layer), 0) end
  end},
  {"two layers", function()
    local outer, inner = kr.Layer(), kr.Layer()
    kr.InsertLayerFront(outer, inner)
    return function() kr.InsertLayerBack(inner, outer) end, function() check_eq(kr.LayerSize(inner), 0) end
  end},
  {"a wrapper around a layer that holds it", function()
    local w = kr.Wrap(nil)
    local layer = kr.Layer(w)
    return function() w.child = layer end, function() check_eq(w.child, nil) end
  end},
  {"kr.root under itself", function()
    local holder = kr.Translate(nil, 1, 2)
    local saved = kr.root.child
    kr.root.child = holder
    return function() holder.child = kr.root end,
           function() check_eq(holder.child, nil) check_eq(kr.root.child, holder) kr.root.child = saved end
  end},
  {"two bodies", function()
    local a, b = world:Body({}), world:Body({})
    a.child = b
    return function() b.child = a end, function() check_eq(b.child, nil) check_eq(a.child, b) end
  end},
  {"a render target as its own child", function()
    local target = kr.RenderTarget(kr.Rect(0, 0, 1, 1), 8, 8)
    local rect = target.child
    return function() target.child = kr.Wrap(target) end, function() check_eq(target.child, rect) end
  end},
}

for _, case in ipairs(cases) do
  test("refused: " .. case[1], function()
    local close, unchanged = case[2]()
    check_error(close, "test_cycles.lua:")
    check_error(close, "a scene node cannot contain itself")
    unchanged()
  end)
end

test("a node shared many times over is linked without a false cycle", function()
  local leaf = kr.Rect(0, 0, 1, 1)
  local node = leaf
  for _ = 1, 40 do node = kr.Layer(node, node) end
  local top = kr.Wrap(nil)
  top.child = node
  check_eq(top.child, node)
end)

test("a scene too deep to walk is a Lua error, not the end of the game", function()
  local node = kr.Rect(0, 0, 1, 1)
  for _ = 1, 6000 do node = kr.Wrap(node) end
  check_error(function() kr.DrawSceneNode(node) end, "Scene graph nested more than 5000 deep")
  -- The guard's count unwound: a shallow scene still draws.
  kr.DrawSceneNode(kr.Wrap(kr.Rect(0, 0, 1, 1)))
end)
