local M = {}
function M.fail()
  error("from pkg.mod")
end
return M
