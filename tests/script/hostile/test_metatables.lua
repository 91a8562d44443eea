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
