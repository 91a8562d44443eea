// kr.Mesh from scripts: building from numbers and from textured nodes,
// reshaping, normals, printing, the argument errors and the hit area.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nodes/krmesh.h"
#include "scene/krevent.h"
#include "support/lua_state.h"

namespace {

using testing::EndsWith;

// A textured node as an image node would be: corners (-1, -2), (3, -2),
// (3, 4), (-1, 4); texture coordinates 0..4096 across and 1024..2048 up.
const char kImageNode[] = "img = kr.TexturedNode()";

// The lua state comes from the base fixture. Scripts build meshes as Lua globals, and the helpers
// below fetch the C++ object behind such a global so that a test can read its fields directly.
class MeshTest : public LuaStateTest {
 protected:
  // The push leaves one value on the stack either way, the result or the error text, so both paths
  // pop one. The returned pointer does not own the mesh: it stays valid only while Lua still
  // refers to it, so pass an expression naming something a global keeps. A value of another type
  // gives nullptr without failing the test here.
  KRMesh* mesh(const std::string& expression) {
    if (!lua.push(expression)) {
      ADD_FAILURE() << lua_tostring(lua.L, -1);
      lua_pop(lua.L, 1);
      return nullptr;
    }
    KRMesh* m = kr_is_KRMesh(lua.L, -1) ? kr_expect_KRMesh(lua.L, -1) : nullptr;
    lua_pop(lua.L, 1);
    return m;
  }
  // A failed ASSERT in here returns from this helper only; the calling test carries on. The node
  // pointer is used after the pop because the global img still keeps the node alive.
  void make_image_node() {
    ASSERT_EQ(lua.run(kImageNode), "");
    ASSERT_TRUE(lua.push("img"));
    auto* node = kr_expect_KRTexturedNode(lua.L, -1);
    lua_pop(lua.L, 1);
    const float corners[8] = {-1, -2, 3, -2, 3, 4, -1, 4};
    // A stored step is 1/8192, so 4096 becomes u = 0.5, and 1024 and 2048 become v = 0.125 and
    // 0.25 in a mesh made from this node.
    const int16_t coords[8] = {0, 1024, 4096, 1024, 4096, 2048, 0, 2048};
    for (int i = 0; i < 8; ++i) {
      node->world_vertices[i] = corners[i];
      node->tex_coords[i] = coords[i];
    }
  }
  // "x,y,z" of every vertex, separated by spaces.
  static std::string positions(const KRMesh* m) {
    std::string out;
    for (const KRVertData& v : m->vertices) {
      char text[64];
      // %g drops trailing zeros, so whole coordinates print as plain integers and 3.5 stays 3.5.
      // The separator depends on whether out is still empty, which keeps a leading space out of
      // the result.
      snprintf(text, sizeof text, "%s%g,%g,%g", out.empty() ? "" : " ", v.x, v.y, v.z);
      out += text;
    }
    return out;
  }
  // Widened to int so that a failure prints plain numbers and the expected lists can be written as
  // ordinary int vectors.
  static std::vector<int> indices(const KRMesh* m) { return std::vector<int>(m->indices.begin(), m->indices.end()); }
};

std::string printed(const KRMesh* m) {
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  m->print(out);
  // The stream sets text and size when it is flushed or closed, so the string can be built only
  // after this. The buffer was allocated by the stream and is the caller's to free.
  fclose(out);
  std::string result(text, size);
  free(text);
  return result;
}

}  // namespace

TEST_F(MeshTest, NewMeshIsEmptyTwoDimensionalTriangles) {
  ASSERT_EQ(lua.run("m = kr.Mesh()"), "");
  KRMesh* m = mesh("m");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(lua.eval("m.type"), "kr.Mesh");
  EXPECT_EQ(m->dimensions, 2u);
  EXPECT_FALSE(m->has_colors || m->has_normals || m->has_tex_coords);
  EXPECT_EQ(m->texture.get(), nullptr);
  EXPECT_EQ(m->draw_mode, KR_DRAW_TRIANGLES);
  EXPECT_EQ(m->num_vertices(), 0);
  EXPECT_EQ(m->num_indices(), 0);
  // With no vertices there is nothing to upload or measure, so both flags start clear and the
  // first change raises them.
  EXPECT_FALSE(m->vb_dirty || m->bb_dirty);
  EXPECT_THAT(lua.run("kr.Mesh(1)"), EndsWith("Too many arguments to function 'kr.Mesh'"));
}

TEST_F(MeshTest, SetXYsResizesExactlyWhileSetXYZsOnlyGrows) {
  // Thirty numbers make ten vertices in both meshes. The second call passes three vertices' worth
  // to a by SetXYs and two to b by SetXYZs, so a shrinks to three while b keeps its ten.
  ASSERT_EQ(lua.run("a = kr.Mesh(); b = kr.Mesh(); local t = {}\n"
                    "for i = 1, 30 do t[i] = i end\n"
                    "a:SetXYZs(t); b:SetXYZs(t)\n"
                    "a:SetXYs({-1, -2, -3, -4, -5, -6})\n"
                    "b:SetXYZs({-1, -2, -3, -4, -5, -6})"),
            "");
  KRMesh* a = mesh("a");
  KRMesh* b = mesh("b");
  EXPECT_EQ(positions(a), "-1,-2,3 -3,-4,6 -5,-6,9") << "z untouched";
  EXPECT_EQ(a->dimensions, 3u) << "SetXYs keeps the dimensions";
  ASSERT_EQ(b->num_vertices(), 10);
  // The first 32 characters cover four vertices: two overwritten, then two left from the first
  // fill.
  EXPECT_EQ(positions(b).substr(0, 32), "-1,-2,-3 -4,-5,-6 7,8,9 10,11,12");
  EXPECT_EQ(b->vertices[9].z, 30);
  ASSERT_EQ(lua.run("c = kr.Mesh(); c:SetXYs({1, 2, 3, 4})"), "");
  EXPECT_EQ(positions(mesh("c")), "1,2,0 3,4,0");
  EXPECT_EQ(mesh("c")->dimensions, 2u);
  EXPECT_TRUE(mesh("c")->vb_dirty && mesh("c")->bb_dirty);
}

TEST_F(MeshTest, SetRGBsColoursTheFirstVerticesAndKeepsAlpha) {
  // One colour for three vertices: only vertex 0 is written, and its alpha stays at the default 1
  // because the table carries no alpha.
  ASSERT_EQ(lua.run("m = kr.Mesh(); m:SetXYs({0, 0, 1, 1, 2, 2}); m:SetRGBs({0.5, 0.25, 0})"), "");
  KRMesh* m = mesh("m");
  EXPECT_TRUE(m->has_colors);
  EXPECT_EQ(m->num_vertices(), 3);
  EXPECT_FLOAT_EQ(m->vertices[0].r, 0.5f);
  EXPECT_FLOAT_EQ(m->vertices[0].g, 0.25f);
  EXPECT_FLOAT_EQ(m->vertices[0].b, 0);
  EXPECT_FLOAT_EQ(m->vertices[0].a, 1);
  EXPECT_FLOAT_EQ(m->vertices[1].r, 1) << "later vertices keep the default white";
  // Four colours for three vertices add a fourth vertex at the origin. Adding vertices may move
  // the vertex array, but m points at the mesh itself, which Lua does not move, so it can still be
  // used.
  ASSERT_EQ(lua.run("m:SetRGBs({1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0})"), "");
  EXPECT_EQ(m->num_vertices(), 4) << "grown by a default vertex";
  EXPECT_EQ(positions(m), "0,0,0 1,1,0 2,2,0 0,0,0");
}

TEST_F(MeshTest, ArgumentErrorsLeaveTheMeshUnchanged) {
  // Scripts count vertices from 1 and the mesh stores them from 0, so {1, 2} is kept as 0, 1.
  ASSERT_EQ(lua.run("m = kr.Mesh(); m:SetXYs({1, 2, 3, 4}); m:SetIndices({1, 2}); other = kr.SceneNode()"), "");
  struct Case {
    const char* chunk;
    const char* message;
  };
  // With a colon call the mesh itself is argument 1, so the table is argument 2 and m:Shift(1, 2)
  // counts as three arguments. Lua's own "bad argument" text leaves the mesh out of its numbering,
  // which is why the 'a' in Shift is #2 there. The dotted calls put a wrong object in the mesh's
  // place.
  const Case cases[] = {
      {"m:SetXYs(5)", "Expecting a table in argument 2"},
      {"m:SetXYs({1, 2, 3})", "table should have even length (in fact 3)"},
      {"m:SetXYZs({1, 2})", "table should have length divisible by 3 (in fact 2)"},
      {"m:SetRGBs({1, 2, 3, 4})", "table should have length divisible by 3 (in fact 4)"},
      {"m:SetRGBs(nil)", "Expecting a table in argument 2"},
      {"m:SetIndices('1 2 3')", "Expecting a table in argument 2"},
      {"m:SetXYs()", "Expecting at least 2 args, got 1."},
      {"m:Shift(1, 2)", "Expecting at least 4 args, got 3."},
      {"m:Stretch(0, 0, 0, 1, 1, 1, 1, 1)", "Expecting at least 10 args, got 9."},
      {"m:Merge()", "Expecting at least 2 args, got 1."},
      {"m:Grid(1)", "Expecting at least 3 args, got 2."},
      {"m.Clone()", "Expecting at least 1 args, got 0."},
      {"m.SetXYs(other, {})", "Expecting a value of type kr.Mesh at position 1"},
      {"m.Print(other)", "Expecting a value of type kr.Mesh at position 1"},
      {"m.ComputeNormals(other)", "Expecting a value of type kr.Mesh at position 1"},
      {"m:Merge(other)", "Expecting a value of type kr.Mesh at position 2"},
      {"m:Shift(1, 'a', 2)", "bad argument #2 to 'Shift' (number expected, got string)"},
      {"kr_metatables['kr.TexturedNode'].Mesh(other)", "Expecting a value of type kr.TexturedNode at position 1"},
  };
  KRMesh* m = mesh("m");
  // The cases share one mesh with no reset between them, so each is checked right after its call;
  // damage done by one would otherwise be blamed on a later one.
  for (const Case& c : cases) {
    EXPECT_THAT(lua.run(c.chunk), EndsWith(c.message)) << c.chunk;
    EXPECT_EQ(positions(m), "1,2,0 3,4,0") << c.chunk;
    EXPECT_EQ(indices(m), (std::vector<int>{0, 1})) << c.chunk;
    EXPECT_EQ(m->dimensions, 2u) << c.chunk;
    EXPECT_FALSE(m->has_colors) << c.chunk;
  }
}

TEST_F(MeshTest, ABadEntryStopsATableMethodAfterTheEarlierOnes) {
  ASSERT_EQ(lua.run("m = kr.Mesh()"), "");
  // The size is set from the table's length before the entries are read, so six entries give three
  // vertices. Entries 1 to 3 are stored, then 'x' stops the call with the second y still 0.
  EXPECT_THAT(lua.run("m:SetXYs({1, 2, 3, 'x', 5, 6})"), EndsWith("table entry 4 is not a number"));
  EXPECT_EQ(positions(mesh("m")), "1,2,0 3,0,0 0,0,0");
  // Twelve entries grow the mesh from three vertices to four. Entry 4 replaces the second x, 3
  // becoming 1, and entry 5 stops the rest.
  EXPECT_THAT(lua.run("m:SetXYZs({7, 8, 9, 1, {}, 1, 1, 1, 1, 1, 1, 1})"), EndsWith("table entry 5 is not a number"));
  EXPECT_EQ(positions(mesh("m")), "7,8,9 1,0,0 0,0,0 0,0,0");
  // The change to three dimensions stays although the call failed.
  EXPECT_EQ(mesh("m")->dimensions, 3u);
  // Numeric strings count as numbers, as everywhere in Lua.
  EXPECT_EQ(lua.run("m:SetXYs({'0.5', 2})"), "");
  // One pair cuts the four vertices down to one, whose z of 9 remains from the SetXYZs call.
  EXPECT_EQ(positions(mesh("m")), "0.5,2,9");
}

TEST_F(MeshTest, SetIndicesGrowsOrOverwritesTheFirstEntries) {
  ASSERT_EQ(lua.run("m = kr.Mesh(); m:SetXYs({0, 0, 1, 0, 1, 1, 0, 1})"), "");
  KRMesh* m = mesh("m");
  ASSERT_EQ(lua.run("m:SetIndices({1, 2, 3, 1, 3, 4})"), "");
  EXPECT_EQ(indices(m), (std::vector<int>{0, 1, 2, 0, 2, 3}));
  // A shorter table replaces only the first two entries; the list is not cut to its length.
  ASSERT_EQ(lua.run("m:SetIndices({4, 4})"), "");
  EXPECT_EQ(indices(m), (std::vector<int>{3, 3, 2, 0, 2, 3}));
  ASSERT_EQ(lua.run("m:SetIndices({})"), "");
  EXPECT_EQ(m->num_indices(), 6);
}

TEST_F(MeshTest, IndicesOutsideTheVerticesAreRefused) {
  struct Case {
    const char* entries;
    const char* message;
  };
  // The mesh has two vertices, so 1 and 2 are the valid entries. Fractions are refused, not
  // rounded, and 2^40 must be reported whole: cut to 32 bits it would read as 0. An entry that is
  // not a number is named by its text, or by its type if it is a table.
  const Case cases[] = {
      {"{1, 2, 3}", "Invalid index: 3"},   {"{0}", "Invalid index: 0"},
      {"{2, -1}", "Invalid index: -1"},    {"{1.5}", "Invalid index: 1.5"},
      {"{'a'}", "Invalid index: a"},       {"{1, {}}", "Invalid index: table"},
      {"{2^40}", "Invalid index: 1099511627776"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(lua.run("m = kr.Mesh(); m:SetXYs({0, 0, 1, 1})"), "");
    EXPECT_THAT(lua.run(std::string("m:SetIndices(") + c.entries + ")"), EndsWith(c.message)) << c.entries;
  }
  // The list grew to the table's length before the bad entry stopped it.
  ASSERT_EQ(lua.run("m = kr.Mesh(); m:SetXYs({0, 0, 1, 1})"), "");
  EXPECT_THAT(lua.run("m:SetIndices({2, 2, 9, 1})"), EndsWith("Invalid index: 9"));
  // Both 2s were stored as 1 before the 9 stopped the call; the last two entries are the zeros the
  // list grew by.
  EXPECT_EQ(indices(mesh("m")), (std::vector<int>{1, 1, 0, 0}));
}

TEST_F(MeshTest, IndicesStopAt65000) {
  // One vertex more than the limit, so index 65001 names a vertex that exists and can be refused
  // only because of the limit, not because it is out of range.
  ASSERT_EQ(lua.run("m = kr.Mesh(); local t = {}\n"
                    "for i = 1, 2 * 65001 do t[i] = i end\n"
                    "m:SetXYs(t)"),
            "");
  EXPECT_EQ(mesh("m")->num_vertices(), 65001);
  EXPECT_EQ(lua.run("m:SetIndices({65000})"), "");
  EXPECT_EQ(indices(mesh("m")), std::vector<int>{64999});
  EXPECT_THAT(lua.run("m:SetIndices({65001})"), EndsWith("Invalid index: 65001"));
}

TEST_F(MeshTest, ShiftAndStretchMoveEveryVertexAndReturnTheMesh) {
  ASSERT_EQ(lua.run("m = kr.Mesh(); m:SetXYZs({0, 0, 0, -2, 3, 0.5, 1, -1, -4})"), "");
  EXPECT_EQ(lua.eval("m:Shift(1, 2, 3) == m"), "true");
  EXPECT_EQ(positions(mesh("m")), "1,2,3 -1,5,3.5 2,1,-1");
  // Undoes the first shift, so the stretch below starts from the original positions with one
  // vertex exactly at the origin.
  ASSERT_EQ(lua.run("m:Shift(-1, -2, -3)"), "");
  // A vertex exactly on a split moves the positive way.
  EXPECT_EQ(lua.eval("m:Stretch(0, 0, 0, 1, 1, 1, 1, 1, 1) == m"), "true");
  EXPECT_EQ(positions(mesh("m")), "1,1,1 -3,4,1.5 2,-2,-5");
  // The first three numbers are the split on x, y and z; then come the distances for the lower and
  // upper side of each axis in turn. Vertex (1, 1, 1) has x past 0, so +20; y below 2, so -30; z
  // exactly on 1, so +60. That gives (21, -29, 61).
  ASSERT_EQ(lua.run("m:Stretch(0, 2, 1, 10, 20, 30, 40, 50, 60)"), "");
  EXPECT_EQ(positions(mesh("m")), "21,-29,61 -13,44,61.5 22,-32,-55");
  EXPECT_TRUE(mesh("m")->bb_dirty && mesh("m")->vb_dirty);
}

TEST_F(MeshTest, MergeAppendsVerticesAndRaisedIndices) {
  // Setting three indices on the clone overwrites the first half of its six, leaving 3, 2, 1, 0,
  // 2, 3 in storage.
  ASSERT_EQ(lua.run("a = kr.Mesh(); a:SetXYs({0, 0, 1, 0, 1, 1, 0, 1}); a:SetIndices({1, 2, 3, 1, 3, 4})\n"
                    "b = a:Clone(); b:Shift(5, 0, 0); b:SetIndices({4, 3, 2})\n"
                    "r = a:Merge(b)"),
            "");
  EXPECT_EQ(lua.eval("r == a"), "true");
  KRMesh* a = mesh("a");
  EXPECT_EQ(a->num_vertices(), 8);
  EXPECT_EQ(positions(a), "0,0,0 1,0,0 1,1,0 0,1,0 5,0,0 6,0,0 6,1,0 5,1,0");
  // The appended half is b's list raised by the four vertices a had before: 3, 2, 1, 0, 2, 3
  // becomes 7, 6, 5, 4, 6, 7.
  EXPECT_EQ(indices(a), (std::vector<int>{0, 1, 2, 0, 2, 3, 7, 6, 5, 4, 6, 7}));
  EXPECT_EQ(mesh("b")->num_vertices(), 4) << "the other mesh is left alone";
  // Merging a mesh into itself doubles it.
  ASSERT_EQ(lua.run("b:Merge(b)"), "");
  EXPECT_EQ(mesh("b")->num_vertices(), 8);
  // Here source and target are the same arrays, which grow during the merge. The exact doubling
  // shows that the old lengths set both how much is copied and how far the indices are raised.
  EXPECT_EQ(indices(mesh("b")), (std::vector<int>{3, 2, 1, 0, 2, 3, 7, 6, 5, 4, 6, 7}));
  // Unindexed meshes merge as well.
  ASSERT_EQ(lua.run("c = kr.Mesh(); c:SetXYs({1, 2}); c:Merge(c); c:Merge(c)"), "");
  EXPECT_EQ(positions(mesh("c")), "1,2,0 1,2,0 1,2,0 1,2,0");
  EXPECT_EQ(mesh("c")->num_indices(), 0);
}

TEST_F(MeshTest, MergeRefusesMeshesThatDoNotMatch) {
  make_image_node();
  // Calling a setter with an empty table is enough to switch a property on: SetXYZs({}) makes the
  // mesh 3-D and SetRGBs({}) gives it colours, while the vertices stay as they were.
  struct Case {
    const char* other;
    const char* message;
  };
  // The mesh merged into is 2-D with texture coordinates and indices.
  const Case cases[] = {
      {"o = img:Mesh(); o:SetXYZs({})", "Mesh merge error: incompatible dimensions"},
      {"o = img:Mesh(); o:SetRGBs({})", "Mesh merge error: one has colors, the other doesn't"},
      {"o = img:Mesh(); o:ComputeNormals()", "Mesh merge error: one has normals, the other doesn't"},
      {"o = kr.Mesh(); o:SetXYs({0, 0}); o:SetIndices({1})",
       "Mesh merge error: one has texture coords, the other doesn't"},
  };
  for (const Case& c : cases) {
    // Both globals are set afresh for each case, so a setup that failed early could not pass by
    // using the mesh of the case before.
    ASSERT_EQ(lua.run("m = img:Mesh(); o = nil"), "");
    EXPECT_THAT(lua.run(std::string(c.other) + "; m:Merge(o)"), EndsWith(c.message)) << c.other;
    EXPECT_EQ(mesh("m")->num_vertices(), 4) << c.other;
  }
  // The clone is taken before the indices are set, so the two differ in nothing else, and the
  // refusal is checked in both directions.
  ASSERT_EQ(lua.run("m = kr.Mesh(); m:SetXYs({0, 0}); o = m:Clone(); m:SetIndices({1})"), "");
  EXPECT_THAT(lua.run("m:Merge(o)"), EndsWith("Mesh merge error: either both or none should have indices"));
  EXPECT_THAT(lua.run("o:Merge(m)"), EndsWith("Mesh merge error: either both or none should have indices"));
  // The draw mode is set straight on the object. Merging o with itself makes every comparison
  // between the two meshes match, which leaves the draw mode as the reason to refuse.
  mesh("o")->draw_mode = KR_DRAW_TRIANGLE_STRIP;
  EXPECT_THAT(lua.run("o:Merge(o)"), EndsWith("Mesh merge error: sorry, only triangle meshes can be merged"));
}

TEST_F(MeshTest, MergedIndicesMustFitSixteenBits) {
  // Index 40000 is stored as 39999; raised by another 40000 vertices it would be 79999, beyond the
  // 65535 that sixteen bits can hold.
  ASSERT_EQ(lua.run("m = kr.Mesh(); local t = {}\n"
                    "for i = 1, 2 * 40000 do t[i] = i end\n"
                    "m:SetXYs(t); m:SetIndices({40000, 1, 2})\n"
                    "u = kr.Mesh(); u:SetXYs(t)"),
            "");
  EXPECT_THAT(lua.run("m:Merge(m)"), EndsWith("Mesh merge error: too many vertices for 16-bit indices"));
  EXPECT_EQ(mesh("m")->num_vertices(), 40000);
  EXPECT_EQ(lua.run("u:Merge(u)"), "") << "unindexed meshes are drawn without indices";
  EXPECT_EQ(mesh("u")->num_vertices(), 80000);
}

TEST_F(MeshTest, MeshFromATexturedNodeTakesItsQuad) {
  make_image_node();
  ASSERT_EQ(lua.run("m = img:Mesh()"), "");
  KRMesh* m = mesh("m");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(positions(m), "-1,-2,0 3,-2,0 3,4,0 -1,4,0");
  const float u[4] = {0, 0.5f, 0.5f, 0}, v[4] = {0.125f, 0.125f, 0.25f, 0.25f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(m->vertices[i].u, u[i]) << i;
    EXPECT_FLOAT_EQ(m->vertices[i].v, v[i]) << i;
  }
  EXPECT_EQ(indices(m), (std::vector<int>{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(m->dimensions, 2u);
  EXPECT_TRUE(m->has_tex_coords);
  EXPECT_FALSE(m->has_colors || m->has_normals);
  // The box is already filled in when the mesh is made from the node, so it can be read below
  // without calling ensure_bb_uptodate first.
  EXPECT_FALSE(m->bb_dirty);
  EXPECT_EQ(m->bb_left, -1);
  EXPECT_EQ(m->bb_right, 3);
  EXPECT_EQ(m->bb_bottom, -2);
  EXPECT_EQ(m->bb_top, 4);
  EXPECT_EQ(m->bb_min_z, 0);
  EXPECT_EQ(m->bb_max_z, 0);
  ASSERT_TRUE(lua.push("img"));
  // The mesh refers to the very node the script holds, not to a copy, so the addresses must be
  // equal.
  EXPECT_EQ(m->texture.get(), lua_touserdata(lua.L, -1));
  lua_pop(lua.L, 1);
}

TEST_F(MeshTest, MeshesAndTheirClonesKeepTheTexturedNodeAlive) {
  make_image_node();
  // Values in a table with mode 'v' do not keep their objects alive. Once img is cleared, only the
  // mesh can hold the node, and seen[1] tells whether it does.
  ASSERT_EQ(lua.run("m = img:Mesh(); seen = setmetatable({img}, {__mode = 'v'}); img = nil"), "");
  lua.collect();
  EXPECT_EQ(lua.eval("seen[1] ~= nil"), "true");
  // Now the clone is the only holder left, so it needs a reference of its own and cannot rely on
  // the one m had.
  ASSERT_EQ(lua.run("c = m:Clone(); m = nil"), "");
  lua.collect();
  EXPECT_EQ(lua.eval("seen[1] ~= nil"), "true");
  KRMesh* c = mesh("c");
  ASSERT_TRUE(lua.push("seen[1]"));
  EXPECT_EQ(c->texture.get(), lua_touserdata(lua.L, -1));
  lua_pop(lua.L, 1);
  ASSERT_EQ(lua.run("c = nil"), "");
  lua.collect();
  EXPECT_EQ(lua.eval("seen[1]"), "nil");
}

TEST_F(MeshTest, CloneCopiesEverythingIntoAnIndependentMesh) {
  ASSERT_EQ(lua.run("m = kr.Mesh(); m:SetXYZs({1, 2, 3, 4, 5, 6, 7, 8, 9}); m:SetRGBs({0.5, 0.5, 0.5})\n"
                    "m:SetIndices({3, 2, 1}); m:ComputeNormals(); c = m:Clone()"),
            "");
  KRMesh* m = mesh("m");
  KRMesh* c = mesh("c");
  ASSERT_NE(m, c);
  EXPECT_EQ(positions(c), positions(m));
  EXPECT_EQ(indices(c), indices(m));
  // The printed tables also compare colours and normals, which positions() leaves out.
  EXPECT_EQ(printed(c), printed(m));
  EXPECT_TRUE(c->has_colors && c->has_normals);
  EXPECT_EQ(c->dimensions, 3u);
  // The clone starts without a device buffer and marked for upload, so two meshes do not end up
  // sharing one buffer.
  EXPECT_EQ(c->vbo, 0u);
  EXPECT_TRUE(c->vb_dirty);
  ASSERT_EQ(lua.run("c:Shift(1, 1, 1)"), "");
  EXPECT_EQ(positions(m), "1,2,3 4,5,6 7,8,9");
}

TEST_F(MeshTest, GridOfOneCellKeepsTheImageCorners) {
  make_image_node();
  ASSERT_EQ(lua.run("m = img:Mesh(); r = m:Grid(1, 1)"), "");
  EXPECT_EQ(lua.eval("r == m"), "true");
  KRMesh* m = mesh("m");
  EXPECT_EQ(positions(m), "-1,-2,0 3,-2,0 -1,4,0 3,4,0");
  // Grid vertices run row by row, so the two upper corners swap places compared with the quad: 2
  // is now top left and 3 top right. Each cell is split along the diagonal from its top left to
  // its bottom right.
  EXPECT_EQ(indices(m), (std::vector<int>{0, 2, 1, 1, 2, 3}));
  const float u[4] = {0, 0.5f, 0, 0.5f}, v[4] = {0.125f, 0.125f, 0.25f, 0.25f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(m->vertices[i].u, u[i]) << i;
    EXPECT_FLOAT_EQ(m->vertices[i].v, v[i]) << i;
  }
}

TEST_F(MeshTest, GridRowsRunBottomToTopAndEndExactlyOnTheEdges) {
  make_image_node();
  // Three rows and seven columns need 4 x 8 vertices, since neighbouring cells share theirs, and
  // two triangles for each of the 21 cells. Vertex k of row j is at j * 8 + k.
  ASSERT_EQ(lua.run("m = img:Mesh(); m:Grid(3, 7)"), "");
  KRMesh* m = mesh("m");
  ASSERT_EQ(m->num_vertices(), 4 * 8);
  ASSERT_EQ(m->num_indices(), 6 * 3 * 7);
  for (int j = 0; j <= 3; ++j) {
    for (int k = 0; k <= 7; ++k) {
      const KRVertData& v = m->vertices[j * 8 + k];
      EXPECT_NEAR(v.x, -1 + 4.0f * k / 7, 1e-5f) << j << "," << k;
      EXPECT_NEAR(v.y, -2 + 2.0f * j, 1e-5f) << j << "," << k;
      EXPECT_NEAR(v.u, 0.5f * k / 7, 1e-6f) << j << "," << k;
    }
  }
  // Exact comparisons on purpose: inner vertices may carry rounding errors, but the last column
  // and row must meet the image's edge without a gap.
  EXPECT_EQ(m->vertices[7].x, 3);
  EXPECT_EQ(m->vertices[31].y, 4);
  EXPECT_EQ(m->vertices[31].u, 0.5f);
  EXPECT_EQ(m->vertices[31].v, 0.25f);
  // The last cell: A = 2 * 8 + 6.
  std::vector<int> last(m->indices.end() - 6, m->indices.end());
  // A is the cell's lower left corner, 22; the one above it is a row of 8 further on, 30, and
  // their right-hand neighbours are 23 and 31.
  EXPECT_EQ(last, (std::vector<int>{22, 30, 23, 23, 30, 31}));
  EXPECT_TRUE(m->vb_dirty && m->bb_dirty);
}

TEST_F(MeshTest, GridNeedsATexturedPlainTwoDimensionalMesh) {
  make_image_node();
  struct Case {
    const char* setup;
    const char* message;
  };
  // Tested in this order: a mesh failing several checks names the first.
  const Case cases[] = {
      {"m = img:Mesh(); m:SetXYZs({}); m:SetRGBs({})", "Mesh must be 2D"},
      {"m = img:Mesh(); m:SetRGBs({}); m:ComputeNormals()", "Mesh may not have colors"},
      {"m = img:Mesh(); m:ComputeNormals()", "Mesh may not have normals"},
      {"m = kr.Mesh(); m:SetXYs({0, 0, 1, 1})", "Mesh must have a texture"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(lua.run(c.setup), "") << c.setup;
    EXPECT_THAT(lua.run("m:Grid(2, 2)"), EndsWith(c.message)) << c.setup;
  }
  const char* sizes[] = {"0, 1", "1, 0", "-2, 3"};
  for (const char* size : sizes) {
    ASSERT_EQ(lua.run("m = img:Mesh()"), "");
    EXPECT_THAT(lua.run(std::string("m:Grid(") + size + ")"), EndsWith("Grid needs at least one row and one column"))
        << size;
    EXPECT_EQ(mesh("m")->num_vertices(), 4) << size;
  }
  // 256 cells a side need 257 x 257 = 66049 vertices, too many; 255 a side need 256 x 256 = 65536,
  // whose last index is exactly 65535. Grid thus goes past the 65000 at which SetIndices stops.
  EXPECT_THAT(lua.run("m:Grid(256, 256)"), EndsWith("Grid has too many vertices for 16-bit indices"));
  EXPECT_EQ(lua.run("m:Grid(255, 255)"), "");
  EXPECT_EQ(mesh("m")->num_vertices(), 65536);
  EXPECT_EQ(mesh("m")->indices.back(), 65535);
}

TEST_F(MeshTest, NormalsAverageTheFacesAroundEachVertex) {
  // Two triangles sharing the edge 2-3: one in the plane z = 0, counter-
  // clockwise, the other standing up in the plane x = 1.
  ASSERT_EQ(lua.run("m = kr.Mesh(); m:SetXYZs({0, 0, 0, 1, 0, 0, 1, 1, 0, 1, 0, 1})\n"
                    "m:SetIndices({1, 2, 3, 2, 3, 4}); m:ComputeNormals()"),
            "");
  KRMesh* m = mesh("m");
  EXPECT_TRUE(m->has_normals);
  EXPECT_TRUE(m->vb_dirty);
  auto expect_normal = [&](int i, float x, float y, float z) {
    EXPECT_NEAR(m->vertices[i].nx, x, 1e-6f) << i;
    EXPECT_NEAR(m->vertices[i].ny, y, 1e-6f) << i;
    EXPECT_NEAR(m->vertices[i].nz, z, 1e-6f) << i;
  };
  // Vertices 1 and 2 belong to both triangles, whose normals are (0, 0, 1) and (1, 0, 0). Their
  // sum (1, 0, 1) scaled to length 1 has 0.7071 in x and z. Vertices 0 and 3 each keep the normal
  // of their single face.
  const float h = 0.70710678f;
  expect_normal(0, 0, 0, 1);
  expect_normal(1, h, 0, h);
  expect_normal(2, h, 0, h);
  expect_normal(3, 1, 0, 0);
}

TEST_F(MeshTest, NormalsOfUnindexedOrDegenerateMeshesAreZero) {
  ASSERT_EQ(lua.run("m = kr.Mesh(); m:SetXYZs({0, 0, 0, 1, 0, 0, 0, 1, 0}); m:ComputeNormals()"), "");
  for (const KRVertData& v : mesh("m")->vertices) EXPECT_TRUE(v.nx == 0 && v.ny == 0 && v.nz == 0);
  // The three points lie on one line, so the face has no direction and its normal has length 0.
  // Dividing by that length would give NaN, which fails the comparison with 0.
  ASSERT_EQ(lua.run("d = kr.Mesh(); d:SetXYZs({0, 0, 0, 1, 1, 1, 2, 2, 2}); d:SetIndices({1, 2, 3})\n"
                    "d:ComputeNormals()"),
            "");
  for (const KRVertData& v : mesh("d")->vertices) EXPECT_TRUE(v.nx == 0 && v.ny == 0 && v.nz == 0);
  // With no vertices nothing happens at all.
  ASSERT_EQ(lua.run("e = kr.Mesh(); e:ComputeNormals()"), "");
  EXPECT_FALSE(mesh("e")->has_normals);
}

TEST_F(MeshTest, NormalsNeedWholeTrianglesOfExistingVertices) {
  ASSERT_EQ(lua.run("m = kr.Mesh(); m:SetXYs({0, 0, 1, 0, 1, 1, 0, 1}); m:SetIndices({1, 2, 3, 4})"), "");
  EXPECT_THAT(lua.run("m:ComputeNormals()"), EndsWith("index list should have length divisible by 3 (in fact 4)"));
  // The indices are valid when they are set, but SetXYs then cuts the mesh to two vertices.
  // ComputeNormals therefore has to check them again before it reads the vertices, and it reports
  // the entry as the script counts it, 4 for a stored 3.
  ASSERT_EQ(lua.run("m = kr.Mesh(); m:SetXYs({0, 0, 1, 0, 1, 1, 0, 1}); m:SetIndices({1, 2, 4})\n"
                    "m:SetXYs({0, 0, 1, 0})"),
            "");
  EXPECT_THAT(lua.run("m:ComputeNormals()"), EndsWith("Invalid index: 4"));
  EXPECT_FALSE(mesh("m")->has_normals);
}

TEST_F(MeshTest, PrintShowsTheImageMeshAsATable) {
  make_image_node();
  ASSERT_EQ(lua.run("m = img:Mesh()"), "");
  // Two decimals turn 0.125 into 0.12, because the exact half is rounded to the even digit.
  // Indices are printed as stored, from 0.
  EXPECT_EQ(printed(mesh("m")),
            "     X     Y     U     V\n"
            " -1.00 -2.00  0.00  0.12\n"
            "  3.00 -2.00  0.50  0.12\n"
            "  3.00  4.00  0.50  0.25\n"
            " -1.00  4.00  0.00  0.25\n"
            "indices = [0, 1, 2, 0, 2, 3, ]\n");
  testing::internal::CaptureStdout();
  ASSERT_EQ(lua.run("m:Print()"), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), printed(mesh("m"))) << "the method prints to standard output";
}

TEST_F(MeshTest, PrintNamesEveryPartAndMissingArrays) {
  ASSERT_EQ(lua.run("e = kr.Mesh(); m = kr.Mesh(); m:SetXYZs({1, 2, 3}); m:SetRGBs({1, 0.5, 0})\n"
                    "m:ComputeNormals()"),
            "");
  EXPECT_EQ(printed(mesh("e")), "     X     Y\nNO DATA\nNO INDICES\n");
  // The normal columns appear once normals have been computed, even though this mesh has no
  // indices and so no faces to give them a value. Alpha shows its default of 1.
  EXPECT_EQ(printed(mesh("m")),
            "     X     Y     Z  R  G  B  A    NX    NY    NZ\n"
            "  1.00  2.00  3.00 1.00 0.50 0.00 1.00  0.00  0.00  0.00\n"
            "NO INDICES\n");
}

TEST_F(MeshTest, BoundingBoxFollowsThePositionsWhenAsked) {
  ASSERT_EQ(lua.run("m = kr.Mesh(); m:SetXYZs({1, -2, 3, -4, 5, -6, 0.5, 0, 7})"), "");
  KRMesh* m = mesh("m");
  EXPECT_TRUE(m->bb_dirty);
  // Changing positions only marks the box as out of date; the limits are worked out here, on
  // request.
  m->ensure_bb_uptodate();
  EXPECT_FALSE(m->bb_dirty);
  EXPECT_EQ(m->bb_left, -4);
  EXPECT_EQ(m->bb_right, 1);
  EXPECT_EQ(m->bb_bottom, -2);
  EXPECT_EQ(m->bb_top, 5);
  EXPECT_EQ(m->bb_min_z, -6);
  EXPECT_EQ(m->bb_max_z, 7);
  // An empty table leaves SetXYs with no vertices. The box must then fall back to zeros and not
  // keep the old limits or the starting values of a minimum search.
  ASSERT_EQ(lua.run("m:SetXYs({})"), "");
  m->ensure_bb_uptodate();
  EXPECT_TRUE(m->bb_left == 0 && m->bb_right == 0 && m->bb_bottom == 0 && m->bb_top == 0 && m->bb_min_z == 0 &&
              m->bb_max_z == 0);
}

TEST_F(MeshTest, PointerHandlersTakeTheMeshBoxUpToDate) {
  // The order matters: the first handler is added before the shift and the second after it. Each
  // has to bring the box up to date first, as SetXYs and Shift only mark it.
  ASSERT_EQ(lua.run("m = kr.Mesh(); m:SetXYs({0, 0, 2, 0, 2, 1})\n"
                    "kr.AddPointerDownHandler(m, print); m:Shift(1, 1, 0)\n"
                    "kr.AddMouseEnterHandler(m, print, 0.5)\n"
                    "kr.AddMouseUpHandler(m, print)"),
            "");
  KRMesh* m = mesh("m");
  ASSERT_EQ(m->event_handlers->size(), 3u);
  const auto& down = (*m->event_handlers)[0]->box;
  ASSERT_TRUE(down);
  // The handler keeps the box as it was when added, so the later shift does not move it.
  EXPECT_TRUE(down->x1 == 0 && down->y1 == 0 && down->x2 == 2 && down->y2 == 1);
  const auto& enter = (*m->event_handlers)[1]->box;
  ASSERT_TRUE(enter);
  // The shifted mesh spans x 1..3 and y 1..2; the margin of 0.5 widens each side, giving 0.5..3.5
  // and 0.5..2.5.
  EXPECT_TRUE(enter->x1 == 0.5f && enter->y1 == 0.5f && enter->x2 == 3.5f && enter->y2 == 2.5f);
  EXPECT_FALSE((*m->event_handlers)[2]->box) << "releases take no box of their own";
}
