-- A script's mistake in drawing state is an error at its line; what reaches
-- OpenGL and fails anyway is logged once, not every frame.

test("an unbalanced kr.PopMatrix or a stack overflow is refused at the call", function()
  check_error(kr.PopMatrix, "kr.PopMatrix: no matrix was pushed")
  local pushed = 0
  local ok, err = pcall(function()
    for _ = 1, 100 do
      kr.PushMatrix()
      pushed = pushed + 1
    end
  end)
  check(not ok and err:find("test_gl_errors.lua:%d+: kr.PushMatrix: the matrix stack is full %(32 deep%)"), err)
  check_eq(pushed, 31)
  for _ = 1, pushed do kr.PopMatrix() end
  check_error(kr.PopMatrix, "a PopMatrix without its PushMatrix?")
end)

test("a view with no width is refused", function()
  check_error(function() kr.SetViewPort(1, -1, 1, 1) end, "kr.SetViewPort: the view must have a finite width and height")
  check_error(function() kr.SetViewPort(-1, -1, 1 / 0, 1) end, "kr.SetViewPort: the view must have a finite width and height")
end)

test("a projection OpenGL refuses is logged once, however many frames draw it", function()
  local flat = kr.Perspective(kr.Rect(0, 0, 1, 1), {near = 1, far = 1})
  local saved = kr.root.child
  kr.root.child = flat
  runner.capture_log()
  runner.frames(10)
  kr.root.child = saved
  local errors = 0
  for _, line in ipairs(runner.log()) do
    if line:find("OpenGL error", 1, true) then errors = errors + 1 end
  end
  check_eq(errors, 1, table.concat(runner.log(), "\n"))
end)
