-- A handler may pass the event it got on with kr.PropagateEvent once more;
-- relaying an already relayed event is an error, so handlers that relay to
-- each other cannot run without end.

local function key_event()
  return kr.Event(0, 0, 0, 0, 0, 0, "space", "key_down")
end

test("a relayed event reaches the other tree once and stops there", function()
  local calls = {}
  local menu, world = kr.Wrap(nil), kr.Wrap(nil)
  kr.AddKeyDownHandler(menu, function(event)
    calls[#calls + 1] = "menu"
    kr.PropagateEvent(world, event)
    return false
  end)
  kr.AddKeyDownHandler(world, function(event)
    calls[#calls + 1] = "world"
    return true
  end)
  kr.PropagateEvent(menu, key_event())
  check_eq(calls, {"menu", "world"})
end)

test("two handlers that relay what they get raise an error instead of a freeze", function()
  local a, b = kr.Wrap(nil), kr.Wrap(nil)
  local calls = 0
  kr.AddKeyDownHandler(a, function(event) calls = calls + 1 kr.PropagateEvent(b, event) return false end)
  kr.AddKeyDownHandler(b, function(event) calls = calls + 1 kr.PropagateEvent(a, event) return false end)
  check_error(function() kr.PropagateEvent(a, key_event()) end,
              "the event a handler gets can be propagated again only one level deep")
  check_eq(calls, 2)
  -- Nothing was left half queued: the next propagation runs as usual.
  local fresh = kr.Wrap(nil)
  local seen = false
  kr.AddKeyDownHandler(fresh, function() seen = true return true end)
  kr.PropagateEvent(fresh, key_event())
  check(seen, "a later propagation reaches its handler")
end)
