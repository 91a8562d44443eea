-- Playback runs in real time on OpenAL's own thread: frames run until the
-- condition holds, or the test fails after a few seconds.
function wait_for(condition, what)
  local deadline = os.time() + 5
  while not condition() do
    if os.time() > deadline then error("timed out waiting for " .. what, 2) end
    runner.frames(1)
  end
end
