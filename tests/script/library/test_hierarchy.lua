-- Node methods copied from kr functions into the class metatables.

local node_methods = {
  Tween = "Tween", CancelTween = "CancelTween", RemoveTweens = "RemoveTweens",
  Draw = "DrawSceneNode", Tint = "Tint", BlendMode = "BlendMode", TextureMode = "TextureMode", Translate = "Translate",
  Rotate = "Rotate", Scale = "Scale", Shear = "Shear", Transform = "Transform",
  Perspective = "Perspective", Pitch = "Pitch", HitFilter = "HitFilter",
  DownFilter = "DownFilter", HitBarrier = "HitBarrier", Wrap = "Wrap", TrackBody = "BodyTracker",
  Button = "Button", Fog = "Fog", DepthTest = "DepthTest", DepthMask = "DepthMask",
  ContainsPoint = "SceneNodeContainsPoint", Action = "AddAction", Lighting = "Lighting",
  Light = "Light", Material = "Material", CullFace = "CullFace", Hidden = "Hidden",
  RenderTarget = "RenderTarget", Shader = "ShaderNode",
  Event = "AddEventHandler", Mouse = "AddMouseHandler", MouseDown = "AddMouseDownHandler",
  MouseUp = "AddMouseUpHandler", MouseMove = "AddMouseMoveHandler",
  MouseEnter = "AddMouseEnterHandler", MouseExit = "AddMouseExitHandler",
  MouseWheel = "AddMouseWheelHandler",
  Touch = "AddTouchHandler", TouchDown = "AddTouchDownHandler", TouchUp = "AddTouchUpHandler",
  TouchMove = "AddTouchMoveHandler", TouchEnter = "AddTouchEnterHandler",
  TouchExit = "AddTouchExitHandler", Pointer = "AddPointerHandler",
  PointerDown = "AddPointerDownHandler", PointerUp = "AddPointerUpHandler",
  PointerMove = "AddPointerMoveHandler", PointerEnter = "AddPointerEnterHandler",
  PointerExit = "AddPointerExitHandler", Key = "AddKeyHandler", KeyDown = "AddKeyDownHandler",
  KeyUp = "AddKeyUpHandler", PropagateEvent = "PropagateEvent", Exclusive = "MakeSceneNodeExclusive",
}
local layer_methods = {
  Insert = "InsertLayerFront", InsertBack = "InsertLayerBack", InsertAbove = "InsertLayerAbove",
  InsertBelow = "InsertLayerBelow", Remove = "RemoveFromLayer", Size = "LayerSize",
  Clear = "ClearLayer", Nodes = "LayerNodes",
}

local function check_methods(mt, class, methods)
  for method, func in pairs(methods) do
    check(rawget(mt, method) == kr[func], class .. ":" .. method .. " is kr." .. func)
  end
end

test("every scene class has the node methods, and only layers the layer methods", function()
  local scene_classes = 0
  for class, mt in pairs(kr_metatables) do
    if mt.is["kr.SceneNode"] then
      scene_classes = scene_classes + 1
      check_methods(mt, class, node_methods)
      if mt.is["kr.Layer"] then
        check_methods(mt, class, layer_methods)
      else
        for method in pairs(layer_methods) do check(rawget(mt, method) == nil, class .. ":" .. method) end
      end
    else
      check(rawget(mt, "Translate") == nil, class .. " is no scene node")
    end
  end
  check(scene_classes >= 12, "the scene classes are registered")
end)

test("methods come from functions that exist, whatever their origin", function()
  local mt = kr_metatables["kr.SceneNode"]
  check(mt.Translate ~= nil and mt.Action ~= nil and mt.Tween ~= nil and mt.Button ~= nil)
  check(mt.HitFilter ~= nil and mt.DownFilter ~= nil and mt.HitBarrier ~= nil)
  check_eq(kr.BodyTracker, nil)
  check_eq(mt.TrackBody, nil, "no body tracker, no method")
  check(kr_metatables["kr.Random"].Int == kr.NextRandomInt)
end)

test("node methods take the node as their first argument", function()
  local leaf = kr.SceneNode()
  local moved = leaf:Translate(1, 2)
  check_eq(moved.type, "kr.Translate")
  check(moved.child == leaf)
  check_eq({moved.x, moved.y}, {1, 2})
  local layer = kr.Layer()
  layer:Insert(moved)
  layer:InsertBack(kr.SceneNode())
  check_eq(layer:Size(), 2)
  layer:Remove(moved)
  check_eq(layer:Size(), 1)
  check(moved:Action(function() end) == moved)
  check(moved:Tween({x = 3}) == moved)
  check(moved.ContainsPoint == kr.SceneNodeContainsPoint)
end)
