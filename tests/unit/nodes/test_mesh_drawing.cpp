// Meshes drawn in a real OpenGL context: pixels read back, the packed
// buffer read back from the device, and the calls counted with the trace.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/krresource.h"
#include "nodes/krmesh.h"
#include "support/gl_frame.h"
#include "support/gl_trace.h"
#include "support/log_capture.h"
#include "support/lua_state.h"
#include "support/png_fixture.h"
#include "support/temp_dir.h"

namespace {

// A 480 x 320 window shows x -1.5..1.5 and y -1..1: 160 pixels per unit,
// the world origin at pixel (240, 160). The Lua state goes before the
// window, so meshes delete their buffers while the context lives.
class MeshDrawingTest : public GLFrameTest {
 protected:
  void SetUp() override { ASSERT_TRUE(start(480, 320)); }
  void TearDown() override {
    lua.reset();
    GLFrameTest::TearDown();
  }

  KRMesh* mesh(const std::string& expression) {
    EXPECT_TRUE(lua->push(expression)) << expression;
    KRMesh* m = kr_is_KRMesh(lua->L, -1) ? kr_expect_KRMesh(lua->L, -1) : nullptr;
    lua_pop(lua->L, 1);
    return m;
  }
  std::string run(const std::string& chunk) { return lua->run(chunk); }
  // Starts the frame again, as each window frame does.
  void new_frame() {
    krInitGraphics();
    krClear(true, true);
  }

  std::optional<LuaState> lua{std::in_place};
};

// The unit square 0..1 on both axes as two triangles, made by a script.
const char kSquare[] = "m = kr.Mesh(); m:SetXYs({0, 0, 1, 0, 1, 1, 0, 1}); m:SetIndices({1, 2, 3, 1, 3, 4})";

}  // namespace

TEST_F(MeshDrawingTest, VertexColoursReplaceTheTintWhichComesBackAfterwards) {
  ASSERT_EQ(run(std::string(kSquare) + "; m:SetRGBs({1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0})"), "");
  krPushTint(0, 0.5f, 1, 1);
  GLTrace trace;
  mesh("m")->draw();
  // Colour arrays leave the current colour undefined: it is issued again.
  std::vector<std::string> calls = trace.state_calls();
  auto drawn = std::find_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("glDraw", 0) == 0; });
  ASSERT_NE(drawn, calls.end());
  EXPECT_TRUE(std::any_of(drawn, calls.end(), [](const std::string& c) { return c.rfind("glColor4f", 0) == 0; }));
  EXPECT_TRUE(window->pixel_is(245, 165, kRed));
  EXPECT_TRUE(window->pixel_is(395, 315, kRed));
  EXPECT_TRUE(window->pixel_is(235, 165, kBlack));
  EXPECT_TRUE(window->pixel_is(245, 155, kBlack));
  KRColor color = current_color();
  EXPECT_FLOAT_EQ(color.r, 0);
  EXPECT_FLOAT_EQ(color.g, 0.5f);
  EXPECT_FLOAT_EQ(color.b, 1);
  EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
  // A mesh without colours takes the tint.
  ASSERT_EQ(run("p = kr.Mesh(); p:SetXYs({-1, -1, 0, -1, 0, 0})"), "");
  mesh("p")->draw();
  EXPECT_TRUE(window->pixel_is(200, 110, to_pixel(0, 0.5f, 1)));
}

TEST_F(MeshDrawingTest, ColoursBlendAcrossTheTriangle) {
  ASSERT_EQ(run("m = kr.Mesh(); m:SetXYs({-1, -1, 1, -1, 0, 1}); m:SetRGBs({1, 0, 0, 0, 1, 0, 0, 0, 1})"), "");
  mesh("m")->draw();
  EXPECT_TRUE(window->pixel_is(88, 5, kRed, 12));
  EXPECT_TRUE(window->pixel_is(391, 5, kGreen, 12));
  EXPECT_TRUE(window->pixel_is(240, 312, kBlue, 12));
  Pixel middle = window->pixel(240, 100);
  EXPECT_GT(middle.r, 40);
  EXPECT_GT(middle.g, 40);
  EXPECT_GT(middle.b, 40);
}

TEST_F(MeshDrawingTest, DrawsOnceUploadedUntilSomethingChanges) {
  ASSERT_EQ(run(kSquare), "");
  KRMesh* m = mesh("m");
  GLTrace trace;
  m->draw();
  EXPECT_EQ(trace.count("glGenBuffers"), 1);
  EXPECT_EQ(trace.count("glBufferData"), 1);
  EXPECT_EQ(trace.count("glDrawElements"), 1);
  EXPECT_EQ(trace.count("glDrawArrays"), 0);
  trace.clear();
  m->draw();
  EXPECT_EQ(trace.count("glGenBuffers"), 0);
  EXPECT_EQ(trace.count("glBufferData"), 0) << "nothing changed";
  EXPECT_EQ(trace.count("glDrawElements"), 1);
  ASSERT_EQ(run("m:Shift(-1, -1, 0)"), "");
  new_frame();
  trace.clear();
  m->draw();
  EXPECT_EQ(trace.count("glBufferData"), 1);
  EXPECT_TRUE(window->pixel_is(235, 155, {255, 255, 255}));
  EXPECT_TRUE(window->pixel_is(245, 165, kBlack)) << "drawn from the new positions";
}

TEST_F(MeshDrawingTest, UnindexedMeshesDrawTheirVerticesInOrder) {
  ASSERT_EQ(run("m = kr.Mesh(); m:SetXYs({0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1})"), "");
  GLTrace trace;
  mesh("m")->draw();
  EXPECT_EQ(trace.count("glDrawArrays"), 1);
  EXPECT_EQ(trace.count("glDrawElements"), 0);
  EXPECT_TRUE(window->pixel_is(245, 315, {255, 255, 255}));
  EXPECT_TRUE(window->pixel_is(395, 165, {255, 255, 255}));
  // Empty meshes make no buffer and draw nothing.
  trace.clear();
  ASSERT_EQ(run("e = kr.Mesh()"), "");
  mesh("e")->draw();
  EXPECT_EQ(trace.count("glGenBuffers"), 0);
  EXPECT_EQ(trace.count("glDraw"), 0);
}

TEST_F(MeshDrawingTest, ThreeDimensionalMeshesDrawTheirDepth) {
  // x, y as the square; z inside the frame's -1..1 depth range.
  ASSERT_EQ(run("m = kr.Mesh(); m:SetXYZs({0, 0, 0.5, 1, 0, 0.5, 1, 1, -0.5, 0, 1, -0.5})\n"
                "m:SetIndices({1, 2, 3, 1, 3, 4})"),
            "");
  mesh("m")->draw();
  GLint size = 0, stride = 0;
  glGetIntegerv(GL_VERTEX_ARRAY_SIZE, &size);
  glGetIntegerv(GL_VERTEX_ARRAY_STRIDE, &stride);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(stride, 12);
  EXPECT_TRUE(window->pixel_is(245, 165, {255, 255, 255}));
  // Beyond the far plane nothing is drawn.
  ASSERT_EQ(run("m:Shift(0, 0, 2)"), "");
  new_frame();
  mesh("m")->draw();
  EXPECT_TRUE(window->pixel_is(245, 165, kBlack));
}

TEST_F(MeshDrawingTest, PackedBufferHoldsTheDocumentedLayout) {
  ASSERT_EQ(run("m = kr.Mesh(); m:SetXYZs({1.5, -2, 3, 4, 5, 6}); m:SetRGBs({1, 0.5, 0, 2, -1, 0.999})\n"
                "m:ComputeNormals()"),
            "");
  KRMesh* m = mesh("m");
  m->has_tex_coords = true;
  m->vertices[0].nz = 1;
  m->vertices[0].nx = -0.5f;
  m->vertices[0].u = 0.25f;
  m->vertices[0].v = 1;
  m->vertices[1].ny = -2;
  m->vertices[1].u = 5;
  m->vertices[1].v = -0.5f;
  m->draw();
  ASSERT_EQ(m->stride(), 24);
  std::vector<unsigned char> bytes(48);
  krBindVertBuffer(m->vbo);
  glGetBufferSubData(GL_ARRAY_BUFFER, 0, 48, bytes.data());
  float position[6];
  memcpy(position, &bytes[0], 12);
  memcpy(position + 3, &bytes[24], 12);
  EXPECT_EQ(std::vector<float>(position, position + 6), (std::vector<float>{1.5f, -2, 3, 4, 5, 6}));
  // Colour bytes are the integer part of component x 255, held inside 0..255.
  EXPECT_EQ(std::vector<int>(bytes.begin() + 12, bytes.begin() + 16), (std::vector<int>{255, 127, 0, 255}));
  EXPECT_EQ(std::vector<int>(bytes.begin() + 36, bytes.begin() + 40), (std::vector<int>{255, 0, 254, 255}));
  // Normals: signed bytes of component x 127 and a spare byte.
  auto sbyte = [&](int i) { return static_cast<int>(static_cast<signed char>(bytes[i])); };
  EXPECT_EQ((std::vector<int>{sbyte(16), sbyte(17), sbyte(18), sbyte(19)}), (std::vector<int>{-63, 0, 127, 0}));
  EXPECT_EQ((std::vector<int>{sbyte(40), sbyte(41), sbyte(42)}), (std::vector<int>{0, -127, 0}));
  // Texture coordinates: int16 of u and v x 8192, held inside the type.
  int16_t coords[4];
  memcpy(coords, &bytes[20], 4);
  memcpy(coords + 2, &bytes[44], 4);
  EXPECT_EQ(std::vector<int>(coords, coords + 4), (std::vector<int>{2048, 8192, 32767, -4096}));
}

TEST_F(MeshDrawingTest, NormalsReachTheLighting) {
  // Lit from +z: a face whose normal points at the light is bright, the same
  // face with the normal turned away only gets the ambient light.
  ASSERT_EQ(run(std::string(kSquare) + "; m:ComputeNormals(); b = m:Clone(); b:SetIndices({1, 3, 2, 1, 4, 3})\n"
                                       "b:ComputeNormals(); b:SetIndices({1, 2, 3, 1, 3, 4}); b:Shift(-1, -1, 0)"),
            "");
  krEnableLighting();
  krEnableLight(0);
  krLightPosition(0, 0, 0, 1, 0);
  krLightDiffuse(0, 1, 1, 1);
  mesh("m")->draw();
  mesh("b")->draw();
  krDisableLight(0);
  krDisableLighting();
  Pixel lit = window->pixel(300, 200), unlit = window->pixel(180, 100);
  EXPECT_GT(lit.r, 180) << lit;
  EXPECT_LT(unlit.r, 60) << unlit;
  EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
}

TEST_F(MeshDrawingTest, MeshesWithoutATextureDrawUntextured) {
  ASSERT_EQ(run(kSquare), "");
  KRMesh* m = mesh("m");
  m->has_tex_coords = true;
  krEnableTexturing();
  krEnableTextureCoordArrays();
  m->draw();
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
  EXPECT_TRUE(window->pixel_is(245, 165, {255, 255, 255}));
}

TEST_F(MeshDrawingTest, IndicesLeftWithoutTheirVerticesAreNotDrawn) {
  ASSERT_EQ(run(std::string(kSquare) + "; m:SetXYs({0, 0, 1, 0, 1, 1})"), "");
  LogCapture log;
  GLTrace trace;
  mesh("m")->draw();
  mesh("m")->draw();
  EXPECT_EQ(trace.count("glDraw"), 0);
  EXPECT_EQ(log.captured(), (std::vector<std::string>{
                                "Warning: mesh index 4 names a vertex the mesh does not have (3 vertices); not drawn"}));
  ASSERT_EQ(run("m:SetIndices({1, 2, 3, 1, 2, 3})"), "");
  mesh("m")->draw();
  EXPECT_EQ(trace.count("glDrawElements"), 1) << "whole again";
}

TEST_F(MeshDrawingTest, CollectedMeshesDeleteTheirBuffer) {
  ASSERT_EQ(run(std::string(kSquare) + "; c = m:Clone()"), "");
  mesh("m")->draw();
  mesh("c")->draw();
  unsigned vbo = mesh("m")->vbo;
  EXPECT_NE(vbo, 0u);
  EXPECT_NE(mesh("c")->vbo, vbo) << "a clone has a buffer of its own";
  GLTrace trace;
  ASSERT_EQ(run("m = nil"), "");
  lua->collect();
  EXPECT_EQ(trace.count("glDeleteBuffers"), 1);
  EXPECT_FALSE(glIsBuffer(vbo));
}

// --- textured meshes ---

namespace {

// One world unit per design pixel and per window pixel: the window is the
// 96 x 64 design, world x -48..48 and y -32..32, origin at pixel (48, 32).
class TexturedMeshTest : public GLFrameTest {
 protected:
  void SetUp() override {
    window.emplace(96, 64);
    ASSERT_TRUE(window->ok());
    krInitGLState();
    krResizeScreen(96, 64);
    krSetDesignScreenSize(96, 64);
    krSetViewPort(-48, -32, 48, 32);
    krAdjustViewportAspectRatio();
    krInitGraphics();
    krSetResourcePrefix(dir.path().c_str());
    // A 16 x 8 picture: red left half, blue right half.
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 16; ++x) pixels.push_back(x < 8 ? 0xFFFF0000u : 0xFF0000FFu);
    }
    ASSERT_TRUE(PngFixture::rgba(16, 8, pixels).write(dir.file("pic.png")));
    ASSERT_EQ(lua->run("img = kr.LoadImages({'pic'}).pic"), "");
  }
  void TearDown() override {
    lua.reset();
    krSetResourcePrefix("");
    GLFrameTest::TearDown();
  }
  void draw(const std::string& expression) {
    krInitGraphics();
    ASSERT_EQ(lua->run("kr.DrawSceneNode(" + expression + ")"), "");
  }
  // The picture covers x -8..8 and y -4..4: pixels 40..55 and 28..35.
  void expect_picture(const std::string& what) {
    EXPECT_TRUE(window->pixel_is(41, 29, kRed)) << what;
    EXPECT_TRUE(window->pixel_is(47, 34, kRed)) << what;
    EXPECT_TRUE(window->pixel_is(48, 29, kBlue)) << what;
    EXPECT_TRUE(window->pixel_is(54, 34, kBlue)) << what;
    EXPECT_TRUE(window->pixel_is(39, 32, kBlack)) << what;
    EXPECT_TRUE(window->pixel_is(56, 32, kBlack)) << what;
    EXPECT_TRUE(window->pixel_is(48, 27, kBlack)) << what;
    EXPECT_TRUE(window->pixel_is(48, 36, kBlack)) << what;
  }

  TempDir dir;
  std::optional<LuaState> lua{std::in_place};
};

}  // namespace

TEST_F(TexturedMeshTest, MeshOfAnImageDrawsTheImage) {
  draw("img");
  expect_picture("the image itself");
  ASSERT_EQ(lua->run("m = img:Mesh()"), "");
  draw("m");
  expect_picture("its mesh");
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  ASSERT_EQ(lua->run("g = img:Mesh(); g:Grid(3, 5)"), "");
  draw("g");
  expect_picture("a grid of it");
  // Stretching the grid's right half moves the blue part only.
  ASSERT_EQ(lua->run("g:Stretch(0, 0, 0, 0, 8, 0, 0, 0, 0)"), "");
  draw("g");
  EXPECT_TRUE(window->pixel_is(41, 29, kRed));
  EXPECT_TRUE(window->pixel_is(62, 32, kBlue));
  EXPECT_TRUE(window->pixel_is(65, 32, kBlack));
}

TEST_F(TexturedMeshTest, ATintColoursATexturedMesh) {
  ASSERT_EQ(lua->run("m = img:Mesh()"), "");
  draw("kr.Tint(m, 0.5, 1, 1, 1)");
  EXPECT_TRUE(window->pixel_is(41, 29, to_pixel(0.5f, 0, 0)));
  EXPECT_TRUE(window->pixel_is(54, 34, kBlue));
}
