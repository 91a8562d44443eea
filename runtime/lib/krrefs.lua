-- Weak references from engine structures back to the objects that own them.
kr.wrefs = setmetatable({}, {__mode = "kv"})
