-- Every class's __gc is reachable through kr_metatables. Called by hand on
-- an object that another object still points at, it leaves the object
-- whole: only the collector finalizes. Under make asan a destroyed object
-- still in use would be reported as a use after free.

local function hand_gc(object)
  kr_metatables[object.type].__gc(object)
end

local function draw(node)
  function kr.Render() kr.DrawSceneNode(node) end
  runner.frames(1)
end

-- Each case has images of its own: two sharing one atlas.
local function load_images()
  return kr.LoadImages({"red8", "white16"})
end

local function rect()
  return kr.Rect(-0.1, -0.1, 0.1, 0.1)
end

-- Each case gives the object the script destroys by hand, and a use of what
-- points at it, whose answer must not change.
local cases = {
  ["a wrapper's child"] = function()
    local child = rect()
    local wrapper = kr.Translate(child, 0.5, 0)
    return child, function() draw(wrapper) return wrapper.child.x2 end
  end,
  ["a layer's node"] = function()
    local node = rect()
    local layer = kr.Layer(node)
    return node, function() draw(layer) return node.x2 end
  end,
  ["a vector's image"] = function()
    local images = load_images()
    local quads = kr.Vector(4, 4)
    quads:FillWithImage(1, images.red8, kr.Vector({{0, 0}}), 1)
    local vector = kr.DrawVector(quads, "quads", 2, 0, 3, images.red8)
    return images.red8, function() draw(vector) return vector.image.width end
  end,
  ["an image sharing its atlas"] = function()
    local images = load_images()
    return images.white16, function() draw(images.red8) draw(images.white16) return images.white16.width end
  end,
  ["a mesh's image"] = function()
    local images = load_images()
    local mesh = images.red8:Mesh()
    return images.red8, function() draw(mesh) return images.red8.height end
  end,
  ["a body's world"] = function()
    local world = box2d.World(0, -10, true, 100)
    local body = world:Body({x = 30, y = 100})
    body:Circle(20, 0, 0)
    return world, function() world:Step(1 / 60) return body.x end
  end,
  ["a fixture's body"] = function()
    local world = box2d.World(0, -10, true, 100)
    local body = world:Body({x = 30, y = 100})
    local fixture = body:Circle(20, 0, 0)
    return body, function() world:Step(1 / 60) return fixture.body.x end
  end,
}

-- A pendulum whose pin's answers hold while it swings.
local function pendulum()
  local world = box2d.World(0, -10, true, 100)
  local hook = world:Body({type = "static"})
  local bob = world:Body({x = 100, angle = 30})
  bob:Circle(10, 0, 0)
  local pin = world:RevoluteJoint({a = hook, b = bob, x = 0, y = 0})
  local function use()
    world:Step(1 / 60)
    return {pin.destroyed, pin.reference_angle, pin.anchor_ax, rawequal(pin.b, bob)}
  end
  return world, bob, pin, use
end
for name, pick in pairs({["a joint's world"] = 1, ["a joint's body"] = 2, ["a joint"] = 3}) do
  cases[name] = function()
    local parts = {pendulum()}
    return parts[pick], parts[4]
  end
end

for name, build in pairs(cases) do
  test("a hand call of __gc leaves " .. name .. " whole", function()
    local victim, use = build()
    local class, answer = victim.type, use()
    hand_gc(victim)
    check_eq(use(), answer)
    check_eq(victim.type, class, "still an engine object")
    collectgarbage("collect")
    check_eq(use(), answer, "after a collection")
  end)
end

test("a hand call of __gc on a value that is not an engine object does nothing", function()
  local gc = kr_metatables["kr.Rect"].__gc
  gc({})
  gc(newproxy(true))
  gc(setmetatable({}, kr_metatables["kr.Rect"]))
  check_eq(kr.Rect(0, 0, 1, 1).x2, 1)
end)
