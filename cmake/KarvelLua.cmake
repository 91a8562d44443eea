# The Lua that runs game scripts, chosen with -DKARVEL_LUA=<pkg-config name>:
# lua5.1 (PUC Lua 5.1, the default) or luajit (LuaJIT 2.1, same language and
# C API). Every library that calls Lua links karvel_lua.
set(KARVEL_LUA "lua5.1" CACHE STRING "The Lua that runs game scripts: lua5.1 or luajit")
set_property(CACHE KARVEL_LUA PROPERTY STRINGS lua5.1 luajit)
if(NOT KARVEL_LUA MATCHES "^(lua5\\.1|luajit)$")
  message(FATAL_ERROR "KARVEL_LUA must be lua5.1 or luajit, not '${KARVEL_LUA}'")
endif()
pkg_check_modules(KARVEL_LUA_PACKAGE REQUIRED IMPORTED_TARGET ${KARVEL_LUA})
message(STATUS "Game scripts run on ${KARVEL_LUA} ${KARVEL_LUA_PACKAGE_VERSION}")
add_library(karvel_lua INTERFACE)
target_link_libraries(karvel_lua INTERFACE PkgConfig::KARVEL_LUA_PACKAGE)
