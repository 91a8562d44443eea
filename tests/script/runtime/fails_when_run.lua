-- Fails when it runs, two calls deep.
local function inner() error("boom in the imported file") end
local function outer() inner() end
outer()
