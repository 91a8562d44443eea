// A drawing frame in a real window (GLFrameTest) with a Lua state set up as
// the runtime's, for tests that build engine objects from scripts and look
// at what they draw. The state goes before the window, so objects collected
// at its close still find their GL context.
#pragma once

#include <string>

#include "binding/krobject.h"
#include "support/gl_frame.h"
#include "support/lua_state.h"

class LuaFrameTest : public GLFrameTest {
 protected:
  // The engine object of class C that a Lua expression gives, or null.
  template <class C>
  C* object(const std::string& expression) {
    if (!lua.push(expression)) {
      ADD_FAILURE() << expression << ": " << lua_tostring(lua.L, -1);
      lua_pop(lua.L, 1);
      return nullptr;
    }
    C* result = krLuaIsInstance(lua.L, -1, KRClassOf<C>::type())
                    ? static_cast<C*>(lua_touserdata(lua.L, -1))
                    : nullptr;
    lua_pop(lua.L, 1);
    return result;
  }

  LuaState lua;
};
