-- Press Q or Esc to quit.
function kr.HandleEvent(event)
  if event.code == 0x801 and (event.key == 56 or event.key == 27) then
    log("bye")
    kr.Quit()
  end
end
