-- A weak table for scripts' own use; the engine does not read it.
kr.wrefs = setmetatable({}, {__mode = "kv"})
