/*
 * Checks that collecting quads and shapes into batches leaves the picture the same but for
 * rounding and saves draw calls. draw() runs a Lua chunk with batching on or off, reads the pixels
 * back and records the OpenGL state, and compare_scenes() compares two such frames. Other tests
 * count OpenGL calls with GLTrace, feed quads straight to KRBatch or read the KARVEL_BATCH
 * variable. Tests that use spread() must start a window, call load() and then run kSpread, in that
 * order, because kSpread's last line collects the images load() made.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/krresource.h"
#include "gfx/krbatch.h"
#include "gfx/kropengl.h"
#include "support/gl_frame.h"
#include "support/gl_trace.h"
#include "support/lua_state.h"
#include "support/png_fixture.h"
#include "support/temp_dir.h"

// Frames drawn with batching on and off must come out the same. A 480 x 320
// window shows x -1.5..1.5 and y -1..1 (160 pixels per unit).

namespace {

// A 16 x 16 picture: a half-transparent border and a pattern per seed.
PngFixture picture(int seed) {
  std::vector<uint32_t> pixels(16 * 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const bool border = x == 0 || y == 0 || x == 15 || y == 15;
      // The seed shifts the whole pattern, so a sprite drawn with the wrong texture shows. The
      // mask keeps a carry out of the alpha byte.
      const uint32_t rgb = (seed * 0x3F2A17u + x * 0x0F0301u + y * 0x010F07u) & 0xFFFFFF;
      pixels[y * 16 + x] = (border ? 0x80000000u : 0xFF000000u) | rgb;
    }
  }
  return PngFixture::rgba(16, 16, pixels);
}

// Three glyphs 4 pixels wide, each followed by an empty column.
PngFixture font() {
  std::vector<uint32_t> pixels(15 * 6, 0);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 15; ++x) {
      // Columns 4, 9 and 14 stay empty and separate the glyphs. The diagonal holes cannot empty
      // another column, since six rows hold each remainder of 3 twice and only one of the three is
      // left out.
      if (x % 5 != 4 && (x + y) % 3 != 0) pixels[y * 15 + x] = 0xFFFFFFFFu;
    }
  }
  return PngFixture::rgba(15, 6, pixels);
}

struct Frame {
  std::vector<unsigned char> pixels;
  std::vector<int> state;  // what the device left set after the frame
};

class BatchTest : public GLFrameTest {
 protected:
  void SetUp() override {
    for (int i = 1; i <= 3; ++i) picture(i).write(dir.file("img" + std::to_string(i) + ".png"));
    font().write(dir.file("font.png"));
    // Scripts name the pictures without a path; the prefix leads them to this directory.
    krSetResourcePrefix(dir.path().c_str());
  }
  void TearDown() override {
    // Batching and the prefix are global, so both are set back before the next test.
    krSetBatching(true);
    krSetResourcePrefix("");
    GLFrameTest::TearDown();
  }
  // Each atlas its own kr.LoadImages call, so a, b and c are three textures.
  void load() {
    // Image c is loaded with 'nearest' and the others without it, so the scenes mix texture
    // settings as well as textures.
    ASSERT_EQ(lua.run("a = kr.LoadImages({'img1'}).img1; b = kr.LoadImages({'img2'}).img2;"
                      "c = kr.LoadImages({'img3'}, 'nearest', 'nearest').img3;"
                      "g = kr.LoadImages({{font = 'font', glyphs = 'xyz'}}).font"),
              "");
  }
  // before_read runs between the chunk and the read, which draws the batch.
  Frame draw(const std::string& chunk, bool batching, void (*before_read)() = nullptr) {
    krSetBatching(batching);
    krInitGraphics();
    // The fixed seed puts the sprites in the same random places in both frames; without it they
    // could not be compared.
    EXPECT_EQ(lua.run("math.randomseed(3) " + chunk), "") << chunk;
    if (before_read) before_read();
    Frame frame;
    frame.pixels.resize(static_cast<size_t>(window->width()) * window->height() * 4);
    krReadPixels(0, 0, window->width(), window->height(), frame.pixels.data());
    // The state is asked for only after the read, since drawing the batch may itself change it.
    GLint texture = 0, mode = 0, source = 0, destination = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    glGetIntegerv(GL_BLEND_SRC, &source);
    glGetIntegerv(GL_BLEND_DST, &destination);
    float color[4];
    glGetFloatv(GL_CURRENT_COLOR, color);
    // Colours go in as whole thousandths, 0.5 as 500, so that the state is a single list of
    // integers.
    frame.state = {texture, mode, source, destination, glIsEnabled(GL_TEXTURE_2D), glIsEnabled(GL_BLEND),
                   glIsEnabled(GL_TEXTURE_COORD_ARRAY), glIsEnabled(GL_COLOR_ARRAY), krModelviewDepth(),
                   static_cast<int>(color[0] * 1000), static_cast<int>(color[1] * 1000),
                   static_cast<int>(color[2] * 1000), static_cast<int>(color[3] * 1000)};
    return frame;
  }

  // Draws every scene of the table both ways in a window 480 pixels wide.
  void compare_scenes(int height, bool letterbox);

  TempDir dir;
  LuaState lua;
};

struct SceneCase {
  const char* name;
  const char* chunk;
};

// Sprites at random places, as games put them.
const char kSpread[] =
    "function spread(n, make)\n"
    "  local layer = kr.Layer()\n"
    "  for i = 1, n do\n"
    "    kr.InsertLayerFront(layer, kr.Translate(make(i), math.random() * 3 - 1.5, math.random() * 2 - 1))\n"
    "  end\n"
    "  return layer\n"
    "end\n"
    "imgs = {a, b, c}\n";

// Many scenes change texture, tint, blend mode, shader or kind of shape on the way, which is where
// a batch has to end or carry the change along. A chunk runs twice in one window, so it must pop
// what it pushes. Lua lists count from 1, so imgs[i % 3 + 1] gives b, c, a for i = 1, 2, 3.
const SceneCase kScenes[] = {
    {"one atlas", "kr.DrawSceneNode(spread(300, function() return a end))"},
    {"three atlases interleaved", "kr.DrawSceneNode(spread(300, function(i) return imgs[i % 3 + 1] end))"},
    {"tints and nested tints",
     "kr.DrawSceneNode(spread(200, function(i)\n"
     "  return kr.Tint(kr.Layer(kr.Tint(imgs[i % 3 + 1], 1, 0.5, 0.25, 0.75), kr.Rect(-0.1, -0.1, 0, 0)),\n"
     "                 i / 200, 1 - i / 400, 0.5, 0.9)\n"
     "end))"},
    {"every blend mode",
     "local modes = {'normal', 'invert', 'add', 'subtract', 'color', 'multiply', 'off'}\n"
     "kr.DrawSceneNode(kr.Rect(-1.5, -1, 1.5, 0))\n"
     "kr.DrawSceneNode(spread(210, function(i)\n"
     "  local node = i % 2 == 0 and imgs[i % 3 + 1] or kr.Tint(kr.Rect(0, 0, 0.2, 0.1), 0.2, 0.6, 0.9, 0.5)\n"
     "  return kr.BlendMode(node, modes[i % 7 + 1])\n"
     "end))"},
    {"texture modes",
     "local modes = {'modulate', 'add', 'decal', 'blend', 'replace'}\n"
     "kr.DrawSceneNode(spread(150, function(i)\n"
     "  return kr.Tint(kr.TextureMode(imgs[i % 3 + 1], modes[i % 5 + 1]), 0.5, 1, 0.5, 0.8)\n"
     "end))"},
    {"transforms of every kind",
     "kr.DrawSceneNode(spread(200, function(i)\n"
     "  local k, node = i % 5, imgs[i % 3 + 1]\n"
     "  if k == 0 then return kr.Rotate(node, i * 7, 0.01, -0.02) end\n"
     "  if k == 1 then return kr.Scale(node, 1 + i / 100, 0.5 + i / 300) end\n"
     "  if k == 2 then return kr.Shear(node, 0.3, 0, -0.2) end\n"
     "  if k == 3 then return kr.Transform(node, 1.2, 0.1, 0, 0.05, -0.1, 0.9, 0, 0.02) end\n"
     "  return kr.Translate(kr.Rect(0, 0, 0.05, 0.03), 0.01, 0.01)\n"
     "end))"},
    {"glyphs", "kr.DrawSceneNode(spread(300, function(i) return g[({'x', 'y', 'z'})[i % 3 + 1]] end))"},
    {"rects, circles and script primitives",
     "kr.DrawSceneNode(spread(100, function(i) return kr.Rect(0, 0, 0.07, 0.04) end))\n"
     "for i = 1, 40 do\n"
     "  kr.PushTint(i / 40, 0.5, 1 - i / 40)\n"
     "  kr.DrawEllipse(i / 20 - 1, math.sin(i) * 0.8, 0.1, 0.05)\n"
     "  kr.DrawRect(i / 20 - 1.2, -0.9, i / 20 - 1.15, 0.9)\n"
     "  kr.PushMatrix() kr.DrawSceneNode(kr.Translate(a, 0, 0.02 * i)) kr.DrawUnitSquare() kr.PopMatrix()\n"
     "  kr.DrawUnitCircle()\n"
     "  kr.PopTint()\n"
     "end"},
    {"render targets and meshes in between",
     "local target = kr.RenderTarget(spread(50, function(i) return imgs[i % 3 + 1] end), 64, 64)\n"
     "local mesh = a:Mesh()\n"
     "kr.DrawSceneNode(spread(100, function(i) return b end))\n"
     "kr.DrawSceneNode(spread(30, function(i) return c end), target, 0, 0, 0.2, 1)\n"
     "kr.DrawSceneNode(spread(100, function(i) return i % 10 == 0 and kr.Scale(mesh, 3) or a end))\n"
     "kr.DrawSceneNode(kr.Scale(target, 2))\n"
     "kr.DrawSceneNode(spread(100, function(i) return i % 2 == 0 and kr.Rect(0, 0, 0.05, 0.05) or c end))"},
    {"lines, outlines, polygons, arcs and points between images",
     "for i = 1, 40 do\n"
     "  kr.PushTint(i / 40, 1 - i / 40, 0.5, 0.6)\n"
     "  kr.DrawLine(-1.6, i / 25 - 0.9, 1.6, i / 20 - 1, 0.004 * (i % 4))\n"
     "  local join = ({'miter', 'bevel', 'none', 'round'})[i % 4 + 1]\n"
     "  kr.DrawPolyline({-1, -0.5, i / 40, 0.3, 0.6, -0.4 - i / 80}, 0.03, join)\n"
     "  kr.DrawPolygon({-0.2, -0.2, 0.2, -0.2, 0, 0, 0.2, 0.2, -0.2, 0.2})\n"
     "  kr.DrawCircleOutline(i / 30 - 0.7, 0.1, 0.2, 0.01)\n"
     "  kr.DrawArc(0, 0, 0.5, i * 9, i * 9 + 60, 0.02)\n"
     "  kr.DrawPie(0.8, 0.5, 0.3, i * 9, i * 9 + 20)\n"
     "  kr.DrawRectOutline(-1.4, -0.9, -1.4 + i / 30, -0.9 + i / 50, 0.01)\n"
     "  kr.DrawPoints({i / 20 - 1, 0.8, i / 20 - 1, 0.85}, 0.02)\n"
     "  if i % 8 == 0 then kr.DrawSceneNode(kr.Translate(imgs[i % 3 + 1], 0, 0)) end\n"
     "  kr.PopTint()\n"
     "end"},
    {"images, rects and shapes through a shader, and without one around it",
     "local s = kr.Shader('void main() { vec4 c = kr_pixel(); gl_FragColor = vec4(c.g, c.b, c.r, c.a); }')\n"
     "kr.DrawSceneNode(spread(100, function(i) return imgs[i % 3 + 1] end))\n"
     "kr.DrawSceneNode(kr.ShaderNode(spread(200, function(i)\n"
     "  return i % 4 == 0 and kr.Tint(kr.Rect(0, 0, 0.1, 0.05), 0.3, 0.6, 0.9, 0.8) or imgs[i % 3 + 1]\n"
     "end), s))\n"
     "kr.PushShader(s) kr.DrawCircleOutline(0, 0, 0.5, 0.02) kr.PopShader()\n"
     "kr.DrawSceneNode(spread(100, function(i) return imgs[i % 3 + 1] end))"},
    {"sprites and rects cut by the sides of the view",
     "local layer = kr.Layer()\n"
     "for i = 1, 120 do\n"
     "  local node = i % 4 == 0 and kr.Tint(kr.Rect(-0.2, -0.1, 0.2, 0.1), 0.3, 0.9, 0.6, 0.7) or imgs[i % 3 + 1]\n"
     "  node = kr.Rotate(kr.Scale(node, (i % 2 == 0 and -4 or 4) * (1 + i / 97), 3), 90 * (i % 4))\n"
     "  local x, y = math.random() * 3.4 - 1.7, (i % 3 - 1) * (1 + math.random() * 0.1)\n"
     "  kr.InsertLayerFront(layer, kr.Translate(node, x, y))\n"
     "end\n"
     "kr.DrawSceneNode(layer)"},
};
}  // namespace

// Rounding of the positions differs where the modelview is applied on the
// CPU rather than by OpenGL, which moves texture coordinates by a tiny part
// of a texel: a linearly filtered colour may then differ by one level, and
// where such a texel is half transparent and blended its alpha may too, so
// a pixel differs by at most two levels, and few pixels do.
void BatchTest::compare_scenes(int height, bool letterbox) {
  ASSERT_TRUE(start(480, height, letterbox));
  load();
  ASSERT_EQ(lua.run(kSpread), "");
  for (const SceneCase& scene : kScenes) {
    const Frame off = draw(scene.chunk, false);
    const Frame on = draw(scene.chunk, true);
    int different = 0, worst = 0;
    for (size_t i = 0; i < off.pixels.size(); ++i) {
      const int difference = std::abs(int(on.pixels[i]) - int(off.pixels[i]));
      different += difference != 0;
      if (difference > worst) worst = difference;
    }
    EXPECT_LE(worst, 2) << scene.name;
    // The count is of colour bytes, four to a pixel: 480 x 320 x 4 = 614400 bytes allow 614 to
    // differ.
    EXPECT_LE(different, static_cast<int>(off.pixels.size() / 1000)) << scene.name;
    EXPECT_EQ(on.state, off.state) << scene.name << ": the device state after the frame";
  }
}

TEST_F(BatchTest, FramesAreTheSameWithBatchingOnAndOff) { compare_scenes(320, false); }
// 480 x 400 is taller than the 3 to 2 shape of the view, which takes 480 x 320 and leaves 80 rows
// over.
TEST_F(BatchTest, LetterboxedFramesAreTheSameWithBatchingOnAndOff) { compare_scenes(400, true); }

// The calls that gfx/krdevice.h lets skip the flush leave what the batch
// holds as it was collected: nothing is drawn at the call, and the picture
// comes out as without it.
TEST_F(BatchTest, CallsThatKeepTheBatchLeaveItsPictureAlone) {
  ASSERT_TRUE(start(480, 320, false));
  load();
  ASSERT_EQ(lua.run(kSpread), "");
  const char chunk[] = "kr.DrawSceneNode(spread(200, function(i) return imgs[i % 3 + 1] end))";
  struct Case {
    const char* name;
    void (*call)();
  };
  const Case cases[] = {
      {"colour", [] { krColor(0.2f, 0.9f, 0.1f, 0.5f); }},
      {"light",
       [] {
         krEnableLight(0);
         krLightAmbient(0, 1, 0, 0);
         krLightDiffuse(0, 0, 1, 0);
         krLightSpecular(0, 0, 0, 1);
         krLightPosition(0, 1, 2, 3, 0);
         krLightAttenuation(0, 0.5f, 0.25f, 1);
         krDisableLight(0);
       }},
      {"material",
       [] {
         krMaterialAmbient(1, 0, 0);
         krMaterialDiffuse(0, 1, 0, 0.5f);
         krMaterialSpecular(0, 0, 1);
         krMaterialEmission(1, 1, 1);
         krMaterialShininess(40);
       }},
  };
  const Frame plain = draw(chunk, true);
  for (const Case& c : cases) {
    // draw() takes a plain function pointer, which a capturing lambda cannot become, so the case
    // and the count go through static variables.
    static const Case* current;
    current = &c;
    static int drawn_at_call;
    const Frame frame = draw(chunk, true, [] {
      // The trace covers the call alone. The batch is still waiting at this point, and a flush
      // would show as a quad draw here instead of at the later read.
      GLTrace trace;
      current->call();
      drawn_at_call = trace.count("glDrawArrays(GL_QUADS");
    });
    EXPECT_EQ(drawn_at_call, 0) << c.name;
    // Both frames are batched, so they round alike and the pixels must match exactly. Comparing
    // with == keeps a failure from printing 614400 bytes.
    EXPECT_TRUE(frame.pixels == plain.pixels) << c.name;
    // Undoes the colour case, so that the next frame does not start with its colour.
    krColor(1, 1, 1, 1);
  }
}

TEST_F(BatchTest, TenThousandImageNodesOfOneAtlasTakeOneDrawCall) {
  ASSERT_TRUE(start(480, 320));
  load();
  // The nodes are built outside the trace and once for both runs, so both counts are for the same
  // scene.
  ASSERT_EQ(lua.run(std::string(kSpread) + "crowd = spread(10000, function() return a end)"), "");
  for (bool batching : {true, false}) {
    GLTrace trace;
    draw("kr.DrawSceneNode(crowd)", batching);
    if (batching) {
      EXPECT_LE(trace.count("glDraw"), 2);
    } else {
      // The unbatched run also shows that the trace sees the calls, without which a low count
      // would mean nothing.
      EXPECT_EQ(trace.count("glDraw"), 10000) << "one by one";
    }
  }
}

TEST_F(BatchTest, AThousandImageNodesThroughOneShaderTakeOneDrawCall) {
  ASSERT_TRUE(start(480, 320));
  load();
  ASSERT_EQ(lua.run(std::string(kSpread) +
                    "shaded = kr.ShaderNode(spread(1000, function() return a end),"
                    "  kr.Shader('void main() { gl_FragColor = kr_pixel().bgra; }'))"),
            "");
  GLTrace trace;
  draw("kr.DrawSceneNode(shaded)", true);
  EXPECT_EQ(trace.count("glDraw"), 1);
  EXPECT_EQ(trace.count("glUseProgram"), 2) << "in, and out at the end of the node";
  // Counting starts anew here, so the two program switches of the first frame are not in it. The
  // child is the layer of images without the shader node around it.
  GLTrace plain;
  draw("kr.DrawSceneNode(shaded.child)", true);
  EXPECT_EQ(plain.count("glUseProgram"), 0) << "without a shader, drawing is fixed-function";
}

TEST_F(BatchTest, ThousandsOfShapesInOneStateTakeOneDrawCall) {
  ASSERT_TRUE(start(480, 320));
  GLTrace trace;
  // The loop sets 2000 tints and draws 6000 shapes. A single call is possible only if the colour
  // travels with the vertices rather than as a state set between calls.
  draw("for i = 1, 2000 do\n"
       "  kr.PushTint(i / 2000, 0.5, 0.5)\n"
       "  kr.DrawLine(-1, i / 1000 - 1, 1, i / 2000, 0.01)\n"
       "  kr.DrawCircleOutline(0, 0, i / 2000, 0.005)\n"
       "  kr.DrawPolygon({-0.1, 0, 0.1, 0, 0, 0.05, 0.1, 0.1, -0.1, 0.1})\n"
       "  kr.PopTint()\n"
       "end",
       true);
  EXPECT_EQ(trace.count("glDraw"), 1);
}

// Quads drawn under the identity into a clip of the square -1..1 (depth
// -1..1), texture coordinates in whole units.
struct ClipCase {
  const char* name;
  // Corners in order round the quad, as x, y pairs; st holds the matching texture pairs.
  float xy[8];
  int16_t st[8];
  // Moves the quad in depth through the modelview; 1.5 lies beyond the clip.
  float z;
  std::vector<float> expected;  // x, y, s, t of each vertex drawn
};

// A quad is cut only if its sides are upright, its texture coordinates follow its position evenly
// and it lies within the depth range; otherwise it is passed on whole. It is dropped when its
// corners all lie on or beyond one side of the view: the tilted quad whose highest corner is at y
// = -1 goes, the one reaching -0.9 stays whole.
TEST(BatchClip, UprightQuadsAreCutToTheViewOthersLeftWholeAndThoseOutsideDropped) {
  const KRBatchClip clip = {-1, 1, -1, 1, -1, 1};
  // Texture coordinates are cut in proportion. Half out on the right, x runs from 0 to 2 while s
  // runs from 0 to 100, so the edge at x = 1 gets s = 50. In the quad turned a quarter s follows
  // y, 30 over 3 units, so the edge at y = -1 gets 10, and t follows x, 20 over 2 units, so the
  // edge at x = -1 gets 10 too. The uneven texture rules out a cut because its opposite corners
  // add up to (9, 8) and (8, 8).
  const ClipCase cases[] = {
      {"inside", {0, 0, 1, 0, 1, 1, 0, 1}, {0, 0, 8, 0, 8, 8, 0, 8}, 0,
       {0, 0, 0, 0, 1, 0, 8, 0, 1, 1, 8, 8, 0, 1, 0, 8}},
      {"outside", {1, 0, 2, 0, 2, 1, 1, 1}, {0, 0, 8, 0, 8, 8, 0, 8}, 0, {}},
      {"half out on the right", {0, 0, 2, 0, 2, 1, 0, 1}, {0, 0, 100, 0, 100, 50, 0, 50}, 0,
       {0, 0, 0, 0, 1, 0, 50, 0, 1, 1, 50, 50, 0, 1, 0, 50}},
      {"turned a quarter, out at the bottom and left",
       {-2, 0, -2, -3, 0, -3, 0, 0}, {0, 0, 30, 0, 30, 20, 0, 20}, 0,
       {-1, 0, 0, 10, -1, -1, 10, 10, 0, -1, 10, 20, 0, 0, 0, 20}},
      {"tilted", {0, 0, 2, 0.5f, 1.5f, 2.5f, -0.5f, 2}, {0, 0, 8, 0, 8, 8, 0, 8}, 0,
       {0, 0, 0, 0, 2, 0.5f, 8, 0, 1.5f, 2.5f, 8, 8, -0.5f, 2, 0, 8}},
      {"texture not an affine map of it", {0, 0, 2, 0, 2, 1, 0, 1}, {0, 0, 8, 0, 9, 8, 0, 8}, 0,
       {0, 0, 0, 0, 2, 0, 8, 0, 2, 1, 9, 8, 0, 1, 0, 8}},
      {"beyond the depth range", {0, 0, 2, 0, 2, 1, 0, 1}, {0, 0, 8, 0, 8, 8, 0, 8}, 1.5f,
       {0, 0, 0, 0, 2, 0, 8, 0, 2, 1, 8, 8, 0, 1, 0, 8}},
      {"tilted, wholly out on the right", {1.1f, 0, 2, 0.5f, 1.5f, 2.5f, 1, 2}, {0, 0, 8, 0, 8, 8, 0, 8}, 0, {}},
      {"tilted, wholly out at the bottom", {0, -1.5f, 0.5f, -2, 1, -1.5f, 0.5f, -1}, {0, 0, 8, 0, 8, 8, 0, 8}, 0,
       {}},
      {"tilted, its corner just inside", {0, -1.5f, 0.5f, -2, 1, -1.5f, 0.5f, -0.9f}, {0, 0, 8, 0, 8, 8, 0, 8}, 0,
       {0, -1.5f, 0, 0, 0.5f, -2, 8, 0, 1, -1.5f, 8, 8, 0.5f, -0.9f, 0, 8}},
      {"beyond the depth range, wholly outside", {2, 0, 3, 0, 3, 1, 2, 1}, {0, 0, 8, 0, 8, 8, 0, 8}, 1.5f, {}},
  };
  for (const ClipCase& c : cases) {
    KRBatch batch;
    KRMatrix modelview = KRMatrix::identity();
    // Only the depth moves, so drawn x and y can be compared directly with the corners given.
    modelview.translate(0, 0, c.z);
    batch.append_fan(modelview, {1, 1, 1, 1}, c.xy, 4, c.st, &clip);
    std::vector<float> drawn;
    for (size_t i = 0; i < batch.vertex_count; ++i) {
      const KRBatchVertex& v = batch.vertices[i];
      drawn.insert(drawn.end(), {v.x, v.y, v.s, v.t});
    }
    EXPECT_EQ(drawn, c.expected) << c.name;
  }
}

TEST(BatchSwitch, TheEnvironmentTurnsBatchingOffAndOn) {
  const char* saved = getenv("KARVEL_BATCH");
  // The value is copied because setenv() may overwrite what getenv() points to; saved is
  // afterwards only a sign that the variable was set.
  const std::string previous = saved ? saved : "";
  const struct {
    const char* value;
    bool batching;
  } cases[] = {{"0", false}, {"1", true}, {"yes", true}, {"", true}};
  for (const auto& c : cases) {
    setenv("KARVEL_BATCH", c.value, 1);
    EXPECT_EQ(krBatchingFromEnvironment(), c.batching) << "KARVEL_BATCH=" << c.value;
  }
  unsetenv("KARVEL_BATCH");
  // With no variable the build's default decides, so this expects one with batching on.
  EXPECT_TRUE(krBatchingFromEnvironment()) << "the build's default";
  if (saved) setenv("KARVEL_BATCH", previous.c_str(), 1);
}
