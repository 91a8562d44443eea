# The Lua that runs game scripts, chosen with -DKARVEL_LUA=...: luajit
# (LuaJIT 2.1, the default) or puc (PUC Lua 5.1; lua5.1, its pkg-config
# name, is accepted too). Same language and C API. Every library that calls
# Lua links karvel_lua.
set(KARVEL_LUA "luajit" CACHE STRING "The Lua that runs game scripts: luajit or puc")
set_property(CACHE KARVEL_LUA PROPERTY STRINGS luajit puc)
if(KARVEL_LUA STREQUAL "luajit")
  set(lua_package luajit)
elseif(KARVEL_LUA MATCHES "^(puc|lua5\\.1)$")
  set(lua_package lua5.1)
else()
  message(FATAL_ERROR "KARVEL_LUA must be luajit or puc, not '${KARVEL_LUA}'")
endif()
pkg_check_modules(KARVEL_LUA_PACKAGE REQUIRED IMPORTED_TARGET ${lua_package})
message(STATUS "Game scripts run on ${lua_package} ${KARVEL_LUA_PACKAGE_VERSION}")
add_library(karvel_lua INTERFACE)
target_link_libraries(karvel_lua INTERFACE PkgConfig::KARVEL_LUA_PACKAGE)
