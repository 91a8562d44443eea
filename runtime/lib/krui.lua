-- Push buttons on pointer events, and nodes that filter pointer hits.

-- The input id of the pointer holding a button down; one at a time.
local button_input = nil

-- Touches are told apart by their number; the mouse is one pointer.
local function input_id(event)
  if event.touch ~= 0 then return event.touch end
  return "mouse"
end

-- Registers fn(input_id, x, y) as a pointer handler; a true result handles it.
local function pointer_handler(add_handler, node, fn, ...)
  add_handler(node, function(event)
    return fn(input_id(event), event.x, event.y) == true
  end, ...)
end

local function on_pointer_down(filter, fn)
  local box = filter.down_box
  pointer_handler(kr.AddPointerDownHandler, filter, fn, box[1], box[2], box[3], box[4])
end

local function on_pointer_up(filter, fn)
  pointer_handler(kr.AddPointerUpHandler, filter, fn)
end

-- A wrapper whose OnPointerDown handlers see pointer downs only inside the
-- rectangle; OnPointerUp handlers see every pointer up.
function kr.DownFilter(child, left, bottom, right, top)
  local filter = kr.Wrap(child)
  filter.down_box = {left, bottom, right, top}
  filter.OnPointerDown = on_pointer_down
  filter.OnPointerUp = on_pointer_up
  return filter
end

function kr.HitBarrier(child)
  local barrier = kr.HitFilter(child, 1, 1, -1, -1)
  return barrier
end

function kr.CancelButton(id)
  if id == button_input then button_input = nil end
end

function kr.Button(node, ...)
  local bbox, on_down, on_up
  local n = select("#", ...)
  if n == 3 then
    bbox, on_down, on_up = ...
  elseif n == 2 then
    bbox = node
    on_down, on_up = ...
  elseif n == 1 then
    bbox = node
    on_up = ...
  else
    error("wrong number of argument")
  end
  local button = kr.DownFilter(node, bbox.left, bbox.bottom, bbox.right, bbox.top)
  button:OnPointerDown(function(id, x, y)
    if button_input ~= nil then return false end
    button_input = id
    button.input_id = id
    if on_down then on_down(id, x, y) end
    return true
  end)
  button:OnPointerUp(function(id, x, y)
    if id ~= button_input or id ~= button.input_id then return false end
    if on_up then on_up(id, x, y) end
    button_input = nil
    button.input_id = nil
    return true
  end)
  return button
end
