local function save_dir()
  return os.getenv("HOME") .. "/.gamefilestest/"
end

local function read_raw(path)
  local f = assert(io.open(path, "rb"))
  local bytes = f:read("*a")
  f:close()
  return bytes
end

test("kr.ReadFile reads a game file whole, whatever bytes it holds", function()
  check_eq(kr.ReadFile("levels/one.csv"), "wall,wall,door\n")
  check_eq(kr.ReadFile("levels/bytes.bin"), "A\0B\255")
  check_eq(kr.ReadFile("./levels/one.csv"), "wall,wall,door\n")
end)

test("kr.ReadFile of a missing file gives nil and the path", function()
  local bytes, err = kr.ReadFile("levels/two.csv")
  check_eq(bytes, nil)
  check(err:find("^.*gamefiles/levels/two%.csv does not exist$") and err:find("^File "), err)
end)

test("kr.ReadFile refuses names that leave the game", function()
  local cases = {
    {"../gamefiles/config.lua", "leads out of the game ('..')"},
    {"levels/../../x", "leads out of the game ('..')"},
    {"/etc/passwd", "is an absolute path"},
    {"", "is empty"},
    {"config.lua\0x", "holds a zero byte"},
  }
  for _, case in ipairs(cases) do
    local name, problem = case[1], case[2]
    local ok, err = pcall(kr.ReadFile, name)
    check(not ok, name)
    check(err:find(problem, 1, true) and err:find("Not a file of the game: '", 1, true), err)
  end
end)

test("save files are written whole, read back, listed and removed", function()
  check_eq(kr.ListSaveFiles(), {})
  check_eq(kr.WriteSaveFile("slot1", "first"), true)
  check_eq(kr.WriteSaveFile("level 2.txt", "A\0B\255"), true)
  check_eq(kr.ReadSaveFile("slot1"), "first")
  check_eq(read_raw(save_dir() .. "slot1"), "first")
  check_eq(kr.ReadSaveFile("level 2.txt"), "A\0B\255")
  check_eq(kr.WriteSaveFile("slot1", "second"), true)
  check_eq(kr.ReadSaveFile("slot1"), "second")
  check_eq(kr.ListSaveFiles(), {"level 2.txt", "slot1"})
  check_eq(kr.RemoveSaveFile("slot1"), true)
  check_eq(kr.RemoveSaveFile("slot1"), false)
  local bytes, err = kr.ReadSaveFile("slot1")
  check_eq(bytes, nil)
  check_eq(err, "No save file slot1")
  check_eq(kr.ListSaveFiles(), {"level 2.txt"})
  check(kr.RemoveSaveFile("level 2.txt"))
end)

test("the list leaves out the saved state, hidden files, temporaries and folders", function()
  kr.state = {level = 1}
  kr.SaveState()
  for _, name in ipairs({".hidden", "slot.tmp.12345.aB3dE5", "krstate.damaged"}) do
    local f = assert(io.open(save_dir() .. name, "wb"))
    f:write("x")
    f:close()
  end
  os.execute("mkdir '" .. save_dir() .. "folder'")
  kr.WriteSaveFile("kept", "x")
  check_eq(kr.ListSaveFiles(), {"kept"})
  kr.RemoveSaveFile("kept")
end)

test("save file names are plain file names", function()
  local cases = {
    {"../escape", "holds a '/'"},
    {"sub/file", "holds a '/'"},
    {"/tmp/x", "holds a '/'"},
    {"", "is empty"},
    {".", "starts with '.'"},
    {"..", "starts with '.'"},
    {".hidden", "starts with '.'"},
    {"tab\there", "holds a control character"},
    {"krstate", "is kept for kr.state"},
    {"krstate.damaged", "is kept for kr.state"},
    {"slot.tmp.12345.aB3dE5", "is the name of a temporary file"},
    {string.rep("n", 256), "is longer than 255 bytes"},
  }
  local functions = {
    WriteSaveFile = function(name) return kr.WriteSaveFile(name, "x") end,
    ReadSaveFile = kr.ReadSaveFile,
    RemoveSaveFile = kr.RemoveSaveFile,
    SaveScreenshot = kr.SaveScreenshot,
  }
  for fname, fn in pairs(functions) do
    for _, case in ipairs(cases) do
      local ok, err = pcall(fn, case[1])
      check(not ok, fname .. " " .. case[1])
      check(err:find("Not a save file name: '", 1, true) and err:find(case[2], 1, true), err)
    end
  end
  check_eq(kr.ListSaveFiles(), {})
  check(kr.ReadSaveFile(string.rep("n", 255)) == nil, "255 bytes is a name")
end)

