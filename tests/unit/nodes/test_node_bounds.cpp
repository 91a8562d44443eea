// The boxes that layers cull shapes, meshes, vectors and shader nodes by:
// what they draw, in their own space, or unbounded where the engine cannot
// tell where the vertices go.
#include <gtest/gtest.h>

#include <string>

#include "scene/krscene.h"
#include "support/lua_frame.h"

namespace {

class NodeBoundsTest : public LuaFrameTest {
 protected:
  void SetUp() override { ASSERT_TRUE(start(160, 160)); }
};

TEST_F(NodeBoundsTest, BoxesOfWhatTheNodesDraw) {
  ASSERT_EQ(lua.run("function mesh(xys) local m = kr.Mesh(); m:SetXYs(xys); return m end\n"
                    "function vector_node(vector, dims) return kr.DrawVector{vector = vector, mode = 'points',"
                    " dimensions = dims or 2} end\n"
                    "fill = kr.Shader('void main() { gl_FragColor = vec4(1.0); }')\n"
                    "moved = kr.Shader('void main() { gl_FragColor = vec4(1.0); }',"
                    " 'void main() { gl_Position = kr_transform * (kr_position + vec4(1.0)); }')"),
            "");
  const auto rect = KRBounds::rect;
  const KRBounds empty = KRBounds::empty(), unbounded = KRBounds::unbounded();
  struct Case {
    std::string node;
    KRBounds box;
  } cases[] = {
      {"kr.Shape('line', 0, 0, 10, 0, 4)", rect(0, -2, 10, 2)},
      {"kr.Shape('polyline', {0, 0, 10, 0, 10, 5}, 2, 'miter')", rect(0, -1, 11, 5)},
      {"kr.Shape('rect_outline', 1, 2, 5, 6, 2)", rect(0, 1, 6, 7)},
      {"kr.Shape('circle', 5, 5, 2)", rect(3, 3, 7, 7)},
      {"kr.Shape('circle_outline', 0, 0, 10, 2)", rect(-11, -11, 11, 11)},
      {"kr.Shape('points', {1, 2, 5, 6}, 2)", rect(0, 1, 6, 7)},
      {"mesh({0, 0, 4, 0, 4, 3})", rect(0, 0, 4, 3)},
      {"mesh({0, 0, 4, 0, 4, 3}):Shift(1, -1, 7)", rect(1, -1, 5, 2)},
      {"kr.Mesh()", empty},
      {"mesh({0, 0, 4, 0, 0 / 0, 3})", unbounded},
      {"(function() local m = kr.Mesh(); m:SetXYZs({0, 0, 0, 1, 0, 0, 1, 1, 0}); return m end)()", unbounded},
      {"vector_node(kr.Vector({{1, 2, 9}, {-3, 5, 9}}))", rect(-3, 2, 1, 5)},
      {"vector_node(kr.Vector({{1, 2, 9}, {-3, 5, 9}}), 3)", unbounded},
      {"vector_node(kr.Vector(0, 2))", empty},
      {"kr.ShaderNode(kr.Rect(0, 0, 2, 3), fill)", rect(0, 0, 2, 3)},
      {"kr.ShaderNode(kr.Rect(0, 0, 2, 3), moved)", unbounded},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(lua.run("node = " + c.node), "") << c.node;
    KRSceneNode* node = lua.object<KRSceneNode>("node");
    ASSERT_NE(node, nullptr) << c.node;
    const KRBounds box = node->bounds();
    EXPECT_EQ(box.kind, c.box.kind) << c.node;
    if (!box.is_rect() || !c.box.is_rect()) continue;
    EXPECT_NEAR(box.x1, c.box.x1, 1e-3) << c.node;
    EXPECT_NEAR(box.y1, c.box.y1, 1e-3) << c.node;
    EXPECT_NEAR(box.x2, c.box.x2, 1e-3) << c.node;
    EXPECT_NEAR(box.y2, c.box.y2, 1e-3) << c.node;
  }
}

}  // namespace

namespace {

// A vector knows the nodes drawing it, to mark them when its rows change: a
// node that took another vector is no longer marked by the first, and the
// two go in one collection in whichever order the collector takes them.
TEST_F(NodeBoundsTest, VectorsAndTheirNodesComeAndGoInAnyOrder) {
  ASSERT_EQ(lua.run("a = kr.Vector({{0, 0}, {1, 1}})\n"
                    "b = kr.Vector({{5, 5}, {6, 7}})\n"
                    "node = kr.DrawVector{vector = a, mode = 'points'}\n"
                    "layer = kr.Layer(node, kr.Rect(0, 0, 1, 1))"),
            "");
  // A layer's box only grows until it is rebuilt: each step reaches further.
  auto* layer = lua.object<KRSceneNode>("layer");
  ASSERT_NE(layer, nullptr);
  EXPECT_FLOAT_EQ(layer->bounds().x2, 1);
  ASSERT_EQ(lua.run("node.vector = b"), "");
  EXPECT_FLOAT_EQ(layer->bounds().x2, 6);
  ASSERT_EQ(lua.run("kr.GenerateVectorColumn(b, 1, 9)"), "");
  EXPECT_FLOAT_EQ(layer->bounds().x2, 9);
  ASSERT_EQ(lua.run("kr.GenerateVectorColumn(a, 1, 20); a = nil"), "");
  EXPECT_FLOAT_EQ(layer->bounds().x2, 9) << "the old vector still marks the node";
  lua.collect();
  ASSERT_EQ(lua.run("kr.GenerateVectorColumn(b, 1, 12)"), "");
  EXPECT_FLOAT_EQ(layer->bounds().x2, 12);
  // Made in both orders, so that the collector finalizes pairs each way
  // (the address sanitizer build catches a node reaching a vector gone).
  ASSERT_EQ(lua.run("layer = nil; node = nil; b = nil\n"
                    "for i = 1, 50 do\n"
                    "  local first = kr.Vector({{i, i}})\n"
                    "  local drawer = kr.DrawVector{vector = first, mode = 'points'}\n"
                    "  local later = kr.DrawVector{vector = kr.Vector({{0, 0}}), mode = 'points'}\n"
                    "  later.vector = kr.Vector({{i, i}})\n"
                    "end"),
            "");
  lua.collect();
}

}  // namespace
