// A drawing frame in a real window (GLFrameTest) with a Lua state set up as
// the runtime's, for tests that build engine objects from scripts and look
// at what they draw. The state goes before the window, so objects collected
// at its close still find their GL context.
#pragma once

#include "support/gl_frame.h"
#include "support/lua_state.h"

class LuaFrameTest : public GLFrameTest {
 protected:
  LuaState lua;
};
