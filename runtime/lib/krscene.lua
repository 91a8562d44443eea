-- The root node and the default frame, step and event hooks.

kr.root = kr.Wrap(nil)
kr.root:Activate()

function kr.Render()
  kr.root:Draw()
end

function kr.Advance(dt)
  kr.ExecuteActions(dt)
end

function kr.HandleEvent(event)
  kr.root:PropagateEvent(event)
end
