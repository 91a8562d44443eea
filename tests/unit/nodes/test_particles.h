// Particle systems in a real GL context with a Lua state: a 64 x 64 window
// showing the world -32..32 on both axes, one world unit per design pixel
// and per window pixel, and two loaded images: "dot", 4 x 4 white (its quad
// runs -2..2), and "quads", 8 x 8 with a red top-left, green top-right,
// blue bottom-left and white bottom-right quarter.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/krresource.h"
#include "gfx/krgraphics.h"
#include "gfx/kropengl.h"
#include "nodes/krparticles.h"
#include "support/gl_window.h"
#include "support/lua_state.h"
#include "support/png_fixture.h"
#include "support/temp_dir.h"

class ParticleTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.ok());
    krInitGLState();
    krResizeScreen(64, 64);
    krSetDesignScreenSize(64, 64);
    krSetViewPort(-32, -32, 32, 32);
    krAdjustViewportAspectRatio();
    krInitGraphics();
    krSetResourcePrefix(dir.path().c_str());
    ASSERT_TRUE(PngFixture::rgba(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFF)).write(dir.file("dot.png")));
    std::vector<uint32_t> quads(64);
    for (int row = 0; row < 8; ++row) {
      for (int col = 0; col < 8; ++col) {
        const uint32_t colours[2][2] = {{0xFFFF0000, 0xFF00FF00}, {0xFF0000FF, 0xFFFFFFFF}};
        quads[row * 8 + col] = colours[row / 4][col / 4];
      }
    }
    ASSERT_TRUE(PngFixture::rgba(8, 8, quads).write(dir.file("quads.png")));
    ASSERT_EQ(lua.run("images = kr.LoadImages({'dot', 'quads'}, 'nearest', 'nearest')"), "");
  }
  void TearDown() override { krSetResourcePrefix(""); }

  // Makes the global ps from fields written as a Lua table's contents,
  // with the dot image unless the fields name another; null on an error.
  KRParticleSystem* make(const std::string& fields) {
    std::string error = lua.run("ps = kr.ParticleSystem{img = images.dot, " + fields + "}");
    EXPECT_EQ(error, "") << fields;
    return error.empty() ? system("ps") : nullptr;
  }
  // The particle system a Lua expression names, or null.
  KRParticleSystem* system(const std::string& expression) {
    if (!lua.push(expression)) {
      lua_pop(lua.L, 1);
      return nullptr;
    }
    KRParticleSystem* found = kr_is_KRParticleSystem(lua.L, -1) ? kr_expect_KRParticleSystem(lua.L, -1) : nullptr;
    lua_pop(lua.L, 1);
    return found;
  }

  GLWindow window{64, 64};
  TempDir dir;
  LuaState lua;
};

// Lua errors raised by engine code carry the calling chunk's position.
inline testing::Matcher<std::string> error_is(const std::string& message) {
  return testing::EndsWith("]:1: " + message);
}
