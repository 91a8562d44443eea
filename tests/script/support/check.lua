-- The assertion helper of the script tests.
--
--   test("name", function() check_eq(1 + 1, 2) end)
--
-- Every check raises an error naming what differed; the runner reports each
-- test as PASS or FAIL and fails the file when any test fails or none exist.

local tests = {}

function test(name, fn)
  tests[#tests + 1] = {name = name, fn = fn}
end

local function show(value)
  if type(value) == "string" then return string.format("%q", value) end
  if type(value) ~= "table" then return tostring(value) end
  local keys = {}
  for k in pairs(value) do keys[#keys + 1] = k end
  table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
  local parts = {}
  for _, k in ipairs(keys) do parts[#parts + 1] = "[" .. show(k) .. "]=" .. show(value[k]) end
  return "{" .. table.concat(parts, ", ") .. "}"
end

local function same(a, b)
  if type(a) ~= "table" or type(b) ~= "table" then return a == b end
  for k, v in pairs(a) do if not same(v, b[k]) then return false end end
  for k in pairs(b) do if a[k] == nil then return false end end
  return true
end

local function fail(message, detail)
  error((message and (message .. ": ") or "") .. detail, 3)
end

function check(condition, message)
  if not condition then fail(message, "check failed") end
end

function check_eq(actual, expected, message)
  if not same(actual, expected) then
    fail(message, "expected " .. show(expected) .. ", got " .. show(actual))
  end
end

function check_near(actual, expected, tolerance, message)
  if type(actual) ~= "number" or math.abs(actual - expected) > (tolerance or 1e-6) then
    fail(message, "expected " .. tostring(expected) .. " within " .. tostring(tolerance or 1e-6)
         .. ", got " .. tostring(actual))
  end
end

-- Calls fn and requires it to raise an error whose text contains expected.
function check_error(fn, expected, message)
  local ok, err = pcall(fn)
  if ok then fail(message, "expected an error containing " .. show(expected)) end
  if not string.find(tostring(err), expected, 1, true) then
    fail(message, "expected an error containing " .. show(expected) .. ", got " .. show(err))
  end
end

-- Requires a captured log line (runner.capture_log) containing text.
function check_logged(text, message)
  for _, line in ipairs(runner.log()) do
    if string.find(line, text, 1, true) then return end
  end
  fail(message, "no log line contains " .. show(text) .. "; log was " .. show(runner.log()))
end

function check_run_all()
  local failures = 0
  for _, t in ipairs(tests) do
    local ok, err = xpcall(t.fn, debug.traceback)
    if ok then
      io.stderr:write("PASS ", t.name, "\n")
    else
      failures = failures + 1
      io.stderr:write("FAIL ", t.name, ": ", tostring(err), "\n")
    end
  end
  if #tests == 0 then
    io.stderr:write("FAIL: the file registered no tests\n")
    return 1
  end
  return failures
end
