-- An engine class's metatable cannot be moved onto a value that is not that
-- class's object, nor an engine object's own metatable taken away: field
-- reads would read one class's memory as another's.

test("debug.setmetatable refuses to dress or undress engine objects", function()
  local translate = kr.Translate(nil, 1, 2)
  local mt = getmetatable(translate)
  local rotate = kr.Rotate(nil, 30)
  local file = io.tmpfile()
  local cases = {
    {"another class's object", function() debug.setmetatable(rotate, mt) end, "an engine object keeps the metatable"},
    {"an engine object undressed", function() debug.setmetatable(rotate, nil) end, "an engine object keeps the metatable"},
    {"a userdata of no class", function() debug.setmetatable(newproxy(false), mt) end,
     "an engine class's metatable is for that class's own objects"},
    {"a file of the io library", function() debug.setmetatable(file, mt) end,
     "an engine class's metatable is for that class's own objects"},
    {"a number", function() debug.setmetatable(1, getmetatable(kr.Layer())) end,
     "an engine class's metatable is for that class's own objects"},
  }
  for _, case in ipairs(cases) do check_error(case[2], case[3], case[1]) end
  check_eq(rotate.angle, 30)
  check(io.type(file) == "file", "the file is still a file")
  file:close()
  -- Everything else debug.setmetatable does still works.
  local proxy = newproxy(false)
  debug.setmetatable(proxy, {__index = function() return 7 end})
  check_eq(proxy.anything, 7)
end)

test("a plain table wearing a class's metatable reads nothing and is no argument", function()
  local fake = setmetatable({}, getmetatable(kr.Translate(nil, 1, 2)))
  check_error(function() return fake.x end, "index_func: obj == NULL")
  check_error(function() fake.x = 1 end, "newindex_func: obj == NULL")
  check_error(function() kr.InsertLayerFront(kr.Layer(), fake) end, "Expecting a value of type kr.SceneNode at position 2")
end)

test("a field record copied into another class's metatable reads and writes nothing", function()
  local rect_mt = kr_metatables["kr.Rect"]
  local copies = {
    {name = "x", from = "kr.Translate"},
    {name = "end_spin", from = "kr.ParticleSystem"},
    {name = "pwidth", from = "kr.RenderTarget"},
    {name = "mode", from = "kr.BlendMode"},
  }
  for _, copy in ipairs(copies) do rawset(rect_mt, copy.name, rawget(kr_metatables[copy.from], copy.name)) end
  local rect = kr.Rect(0, 0, 1, 1)
  for _, copy in ipairs(copies) do
    local message = "Field '" .. copy.name .. "' is not a field of kr.Rect"
    check_error(function() return rect[copy.name] end, message, "read " .. copy.from .. "'s " .. copy.name)
    check_error(function() rect[copy.name] = 1 end, message, "write " .. copy.from .. "'s " .. copy.name)
    check_error(function() kr.Rect({[copy.name] = 1}) end, message, "construct with " .. copy.name)
  end
  -- A record of a class the object derives from reads the object's own memory.
  rawset(rect_mt, "speed", rawget(kr_metatables["kr.SceneNode"], "action_speed"))
  rect.action_speed = 0.5
  check_eq(rect.speed, 0.5)
  for _, copy in ipairs(copies) do rawset(rect_mt, copy.name, nil) end
  rawset(rect_mt, "speed", nil)
  check_eq({rect.x1, rect.x2}, {0, 1})
end)
