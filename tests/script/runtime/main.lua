start_script_frames = (start_script_frames or 0) + 1
start_script_saw_viewport = kr.width ~= nil and kr.height ~= nil
