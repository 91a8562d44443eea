-- What engine objects hold alive. Each case builds an owner holding a
-- target, keeps the target only in a weak table, works the owner through
-- full collections (the engine alone keeps the target then), makes the owner
-- let go, and expects the target collected. Under make asan a target freed
-- while the engine still reached it would be reported.

local function collect()
  for _ = 1, 4 do collectgarbage("collect") end
end

-- One frame of the node; the render hook lets go of it afterwards.
local function draw(node)
  function kr.Render() kr.DrawSceneNode(node) end
  runner.frames(1)
  function kr.Render() end
end

local function rect()
  return kr.Rect(-0.1, -0.1, 0.1, 0.1)
end

local function image(name)
  return kr.LoadImages({name})[name]
end

local function pointer_down()
  return kr.Event(0, 0, 0, 0, 0, 0, "space", "mouse_down")
end

local function falling_body(world)
  local body = world:Body({x = 30, y = 100})
  body:Circle(20, 0, 0)
  return body
end

-- Each case puts its target in weak.target and returns use (what the engine
-- does with the owner, giving an answer that must not change) and release
-- (the owner lets go). Neither keeps the target itself.
local cases = {
  ["a wrapper's child, set to nil"] = function(weak)
    local wrapper = kr.Translate(rect(), 0.5, 0)
    weak.target = wrapper.child
    return function() draw(wrapper) return wrapper.child.x2 end,
           function() wrapper.child = nil end
  end,
  ["a wrapper's child, replaced"] = function(weak)
    local wrapper = kr.Translate(rect(), 0.5, 0)
    weak.target = wrapper.child
    return function() draw(wrapper) return wrapper.child.x2 end,
           function() wrapper.child = rect() end
  end,
  ["a render target's child"] = function(weak)
    local target = kr.RenderTarget(rect(), 16, 16)
    weak.target = target.child
    return function() draw(target) return target.child.x2 end,
           function() target.child = nil end
  end,
  ["a draw vector's image"] = function(weak)
    local quads = kr.Vector(4, 4)
    local red = image("red8")
    quads:FillWithImage(1, red, kr.Vector({{0, 0}}), 1)
    local vector = kr.DrawVector(quads, "quads", 2, 0, 3, red)
    weak.target, red = red, nil
    return function() draw(vector) return vector.image.width end,
           function() vector.image = image("white16") end
  end,
  ["a layer's entry, removed"] = function(weak)
    local layer = kr.Layer(rect(), rect())
    weak.target = kr.LayerNodes(layer)[1]
    return function() draw(layer) return kr.LayerSize(layer) end,
           function() kr.RemoveFromLayer(layer, weak.target) end
  end,
  ["a layer's entries, cleared"] = function(weak)
    local layer = kr.Layer(rect())
    kr.InsertLayerFront(layer, kr.LayerNodes(layer)[1])
    weak.target = kr.LayerNodes(layer)[1]
    return function() draw(layer) return kr.LayerSize(layer) end,
           function() kr.ClearLayer(layer) end
  end,
  ["a tween set's object"] = function(weak)
    local set = kr.TweenSet()
    local probe = kr.Translate(rect())
    kr.AddTween(set, probe, "x", 1, 1)
    weak.target, probe = probe, nil
    return function() set:Advance(0) return true end,
           function() set:Advance(2) set:Advance(2) end
  end,
  ["a world's body, destroyed"] = function(weak)
    local world = box2d.World(0, -10, true, 100)
    weak.target = falling_body(world)
    return function() world:Step(1 / 60) return #world:FixturesIn(-1000, -1000, 1000, 1000) end,
           function() weak.target:Destroy() end
  end,
  ["a body's fixture, destroyed"] = function(weak)
    local world = box2d.World(0, -10, true, 100)
    local body = world:Body({x = 30, y = 100})
    weak.target = body:Circle(20, 0, 0)
    body:Circle(10, 0, 0)
    return function() world:Step(1 / 60) return #world:FixturesIn(-1000, -1000, 1000, 1000) end,
           function() weak.target:Destroy() end
  end,
  ["a world's joint, destroyed"] = function(weak)
    local world = box2d.World(0, -10, true, 100)
    local hook = world:Body({type = "static"})
    local bob = falling_body(world)
    weak.target = world:RevoluteJoint({a = hook, b = bob, x = 0, y = 0})
    return function() world:Step(1 / 60) return rawequal(weak.target.b, bob) end,
           function() weak.target:Destroy() end
  end,
  ["a body's world, once the body goes"] = function(weak)
    local world = box2d.World(0, -10, true, 100)
    local body = falling_body(world)
    weak.target, world = world, nil
    return function() body.world:Step(1 / 60) return rawequal(body.world, weak.target) end,
           function() body = nil end
  end,
  ["a track's queued sample, once the track goes"] = function(weak)
    local track = kr.Track()
    local sample = kr.LoadSamples({"blip"}).blip
    track:Queue(sample, 2)
    weak.target, sample = sample, nil
    return function() return track:NumQueued() end,
           function() track = nil end
  end,
  ["a label's font"] = function(weak)
    local font = setmetatable({}, {__index = kr.DefaultFont()})
    local label = kr.Label("held", font)
    weak.target, font = font, nil
    return function() label:SetText("still held") draw(label) return label.width end,
           function() label:SetFont(kr.DefaultFont()) end
  end,
  ["a mesh's image, once the mesh goes"] = function(weak)
    local red = image("red8")
    local mesh = red:Mesh()
    local clone = mesh:Clone()
    weak.target, red = red, nil
    return function() draw(mesh) draw(clone) return true end,
           function() mesh, clone = nil, nil end
  end,
  ["a shader's sampled image"] = function(weak)
    local shader = kr.Shader("uniform sampler2D tex;\nvoid main() { gl_FragColor = texture2D(tex, vec2(0.5)); }\n")
    local red = image("red8")
    shader:Set("tex", red)
    weak.target, red = red, nil
    local node = kr.ShaderNode(rect(), shader)
    return function() draw(node) return true end,
           function() shader:Set("tex", image("white16")) end
  end,
  ["a node with an event handler and an action, once its layer lets go"] = function(weak)
    local layer = kr.Layer()
    local calls = 0
    local node = kr.Rect(-10, -10, 10, 10)
    kr.AddMouseDownHandler(node, function() calls = calls + 1 end)
    kr.AddAction(node, function() calls = calls + 1 end)
    kr.InsertLayerFront(layer, node)
    layer:Activate()
    weak.target, node = node, nil
    return function() kr.PropagateEvent(layer, pointer_down()) kr.ExecuteActions(1 / 60) return calls > 0 end,
           function() kr.ClearLayer(layer) end
  end,
}

for name, build in pairs(cases) do
  test(name .. " lives while held and is collected once let go", function()
    local weak = setmetatable({}, {__mode = "v"})
    local use, release = build(weak)
    collect()
    check(weak.target ~= nil, "held by the engine alone")
    local answer = use()
    collect()
    check_eq(use(), answer, "used after the collections")
    release()
    collect()
    check(weak.target == nil, "collected once let go")
  end)
end

-- --- what scripts can reach ---

test("a script's own keys on an object never replace what the engine holds", function()
  local label = kr.Label("one", kr.DefaultFont())
  label.font = 5
  label:SetText("two")
  check_eq({label.text, label.font}, {"two", 5})

  local world = box2d.World(0, -10, true, 100)
  world.contact, world.pre_solve = 5, 6
  world:Body({type = "static"}):Circle(20, 0, 0)
  falling_body(world)
  local seen
  world:PreSolve(function(contact) seen = contact.type end)
  for _ = 1, 120 do world:Step(1 / 60) end
  check_eq(seen, "box2d.Contact")
  check_eq({world.contact, world.pre_solve}, {5, 6})
end)

test("the engine's numbered entries cannot be written by scripts", function()
  local layer = kr.Layer(rect())
  local ok, err = pcall(function() layer[1] = 5 end)
  check(not ok and err:find("Field not a string"), err)
  check_eq(kr.LayerNodes(layer)[1].type, "kr.Rect")
end)

test("handlers and actions find their nodes whatever a script does to kr.wrefs", function()
  local layer = kr.Layer()
  local calls = {}
  for i = 1, 20 do
    local node = kr.Rect(-10, -10, 10, 10)
    kr.AddMouseDownHandler(node, function() calls[#calls + 1] = "handler" end)
    kr.AddAction(node, function() calls[#calls + 1] = "action" return true end)
    kr.InsertLayerFront(layer, node)
  end
  local decoy = kr.Rect(0, 0, 1, 1)
  for i = 1, 1000 do kr.wrefs[i] = decoy end
  kr.wrefs = nil
  layer:Activate()
  kr.PropagateEvent(layer, pointer_down())
  kr.ExecuteActions(1 / 60)
  layer:Deactivate()
  kr.wrefs = setmetatable({}, {__mode = "kv"})
  check_eq(#calls, 21, "the front-most handler took the event, and every action ran")
end)
