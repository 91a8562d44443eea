-- Samples loaded, measured and played by the real runtime.
import("support")

local function sorted_keys(t)
  local keys = {}
  for k in pairs(t) do keys[#keys + 1] = k end
  table.sort(keys)
  return keys
end

test("kr.LoadSamples maps the names that loaded to their samples", function()
  runner.capture_log()
  local s = kr.LoadSamples{"tone", "stereo", "both", "blip", "missing", "cut", "noise", "three"}
  check_eq(sorted_keys(s), {"blip", "both", "stereo", "tone"})
  for _, sample in pairs(s) do check_eq(sample.type, "kr.Sample") end
  check_logged("Unable to open resource ")
  check_logged("/missing.wav")
  check_logged("Unable to read all bytes in ")
  check_logged("/cut.wav: end of file reached")
  check_logged("Unable to decode vorbis file ")
  check_logged("/three.ogg")
  check_eq(#runner.log(), 4, "one line for each file that did not load")
end)

test("samples know their length and rate", function()
  local s = kr.LoadSamples{"tone", "stereo", "both", "blip"}
  check_eq(kr.SampleNumDataPoints(s.tone), 2000)
  check_eq(kr.SampleFrequency(s.tone), 8000)
  check_eq(kr.SampleLength(s.tone), 0.25)
  check_eq(s.tone:Length(), 0.25)
  check_eq(s.stereo:Length(), 0.5)
  check_eq(kr.SampleNumDataPoints(s.stereo), 11025, "frames, not channel values")
  check_eq(kr.SampleFrequency(s.both), 16000, "the Ogg file wins over the WAV file")
  check_eq(kr.SampleLength(s.blip), 0.05)
end)

test("names may be numbers and arrays may be proxies", function()
  check_eq(next(kr.LoadSamples{}), nil)
  local proxy = setmetatable({}, {__index = function(_, i) return ({"tone", "blip"})[i] end})
  check_eq(sorted_keys(kr.LoadSamples(proxy)), {"blip", "tone"})
  runner.capture_log()
  check_eq(next(kr.LoadSamples{42}), nil)
  check_logged("/42.wav")
end)

test("wrong arguments are script errors", function()
  local s = kr.LoadSamples{"tone"}
  check_error(function() kr.LoadSamples{"tone", {}} end, "Expecting an array of strings.")
  check_error(function() kr.LoadSamples() end, "Expecting at least 1 args, got 0.")
  check_error(function() kr.PlaySampleOnce(kr.Track()) end, "Expecting a value of type kr.Sample at position 1")
  check_error(function() s.tone:Play("loud") end, "number expected, got string")
  check_error(function() kr.SampleLength(s) end, "Expecting a value of type kr.Sample at position 1")
end)

test("one-shots play as methods and as functions, any number at once", function()
  local s = kr.LoadSamples{"tone", "blip"}
  runner.capture_log()
  s.tone:Play()
  s.tone:Play(2, 0.5)
  kr.PlaySampleOnce(s.blip, 1.5)
  for _ = 1, 3 do kr.PlaySampleOnce(s.blip) end
  s = nil
  collectgarbage()
  runner.frames(30)
  check_eq(runner.log(), {}, "no OpenAL errors, also for samples collected while they sound")
end)

test("sample:Play returns the sound it plays, which runs to its end or until stopped", function()
  local s = kr.LoadSamples{"blip", "tone"}
  local blip, tone = s.blip:Play(), s.tone:Play(1, 0.5, 0.25)
  check_eq({blip.type, tone.gain, tone.pan, tone.playing}, {"kr.Sound", 0.5, 0.25, true})
  runner.frames(1)
  tone:Stop()
  check_eq(tone.playing, false, "stopped at once")
  wait_for(function() return not blip.playing end, "the blip to end")
  tone:Resume()
  check_eq(tone.playing, false, "a stopped sound stays stopped")
end)
