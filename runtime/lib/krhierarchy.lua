-- Node methods: copies engine functions into the metatables of each class
-- and its descendants, so that node:Translate(x, y) is kr.Translate(node, x, y).

-- For each class name, the metatables of that class and of all classes below it.
local descendants = {}
for _, mt in pairs(kr_metatables) do
  for name in pairs(mt.is) do
    local list = descendants[name]
    if not list then
      list = {}
      descendants[name] = list
    end
    list[#list + 1] = mt
  end
end

local methods = {
  ["kr.SceneNode"] = {
    Tween = kr.Tween, CancelTween = kr.CancelTween, RemoveTweens = kr.RemoveTweens,
    Draw = kr.DrawSceneNode,
    Tint = kr.Tint, BlendMode = kr.BlendMode, TextureMode = kr.TextureMode,
    Translate = kr.Translate, Rotate = kr.Rotate, Scale = kr.Scale, Shear = kr.Shear,
    Transform = kr.Transform, Perspective = kr.Perspective, Pitch = kr.Pitch,
    HitFilter = kr.HitFilter, DownFilter = kr.DownFilter, HitBarrier = kr.HitBarrier,
    Wrap = kr.Wrap, TrackBody = kr.BodyTracker, Button = kr.Button, Fog = kr.Fog,
    DepthTest = kr.DepthTest, DepthMask = kr.DepthMask,
    ContainsPoint = kr.SceneNodeContainsPoint, Action = kr.AddAction,
    Lighting = kr.Lighting, Light = kr.Light, Material = kr.Material,
    CullFace = kr.CullFace, Hidden = kr.Hidden, RenderTarget = kr.RenderTarget,
    Shader = kr.ShaderNode,

    Event = kr.AddEventHandler, Mouse = kr.AddMouseHandler,
    MouseDown = kr.AddMouseDownHandler, MouseUp = kr.AddMouseUpHandler,
    MouseMove = kr.AddMouseMoveHandler, MouseEnter = kr.AddMouseEnterHandler,
    MouseExit = kr.AddMouseExitHandler, MouseWheel = kr.AddMouseWheelHandler,
    Touch = kr.AddTouchHandler,
    TouchDown = kr.AddTouchDownHandler, TouchUp = kr.AddTouchUpHandler,
    TouchMove = kr.AddTouchMoveHandler, TouchEnter = kr.AddTouchEnterHandler,
    TouchExit = kr.AddTouchExitHandler, Pointer = kr.AddPointerHandler,
    PointerDown = kr.AddPointerDownHandler, PointerUp = kr.AddPointerUpHandler,
    PointerMove = kr.AddPointerMoveHandler, PointerEnter = kr.AddPointerEnterHandler,
    PointerExit = kr.AddPointerExitHandler, Key = kr.AddKeyHandler,
    KeyDown = kr.AddKeyDownHandler, KeyUp = kr.AddKeyUpHandler, TextInput = kr.AddTextInputHandler,
    PropagateEvent = kr.PropagateEvent, Exclusive = kr.MakeSceneNodeExclusive,
  },
  ["kr.Layer"] = {
    Insert = kr.InsertLayerFront, InsertBack = kr.InsertLayerBack,
    InsertAbove = kr.InsertLayerAbove, InsertBelow = kr.InsertLayerBelow,
    Remove = kr.RemoveFromLayer, Size = kr.LayerSize,
    Clear = kr.ClearLayer, Nodes = kr.LayerNodes,
  },
  ["kr.VectorImpl"] = {
    GenerateColumn = kr.GenerateVectorColumn,
    FillWithImage = kr.FillVectorColumnsWithImageQuads,
  },
  ["kr.Sample"] = {Play = kr.PlaySampleOnce, Length = kr.SampleLength},
  ["kr.Track"] = {
    Play = kr.PlayTrack, Pause = kr.PauseTrack, Stop = kr.StopTrack,
    Rewind = kr.RewindTrack, Queue = kr.QueueSampleInTrack, SetLoop = kr.SetTrackLoop,
    NumQueued = kr.TrackQueueSize, NumPending = kr.TrackNumPending,
    NumPlayed = kr.TrackNumPlayed, Dequeue = kr.TrackDequeuePlayed,
  },
  ["kr.Random"] = {Int = kr.NextRandomInt, Num = kr.NextRandomNumber, Bool = kr.NextRandomBool},
}

-- A function missing from kr leaves its method unset (the nil is skipped).
for class, class_methods in pairs(methods) do
  for _, mt in ipairs(descendants[class] or {}) do
    for name, func in pairs(class_methods) do mt[name] = func end
  end
end
