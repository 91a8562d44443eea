local function here()
  log("from lib")
end
return here
