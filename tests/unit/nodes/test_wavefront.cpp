// The OBJ reader on good, bad and random text, and kr.LoadModels on files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/krresource.h"
#include "nodes/krloadmodels.h"
#include "support/log_capture.h"
#include "support/lua_state.h"
#include "support/temp_dir.h"

namespace {

using testing::EndsWith;
using Lines = std::vector<std::string>;

// Pairs the reader's result with the log lines it wrote, so a test can require silence as well as
// a particular message.
struct Parsed {
  bool ok;
  Lines log;
};

// Parses a copy of the text in a block of exactly its size, so that a read
// past the end is a read past the allocation.
Parsed parse(const std::string& text, KRMesh* mesh) {
  LogCapture capture;
  // The block has no terminating zero, so the reader has to stop by the size it is given. Empty
  // text gives a block of length 0, which is still a valid pointer to pass.
  std::unique_ptr<char[]> block(new char[text.size()]);
  std::copy(text.begin(), text.end(), block.get());
  bool ok = krParseWavefrontMesh("m.obj", block.get(), text.size(), mesh);
  return {ok, capture.captured()};
}

const char kTriangle[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";

std::string positions(const KRMesh& mesh) {
  std::string out;
  for (const KRVertData& v : mesh.vertices) {
    char text[64];
    // Three %g floats take at most about a dozen characters each, so 64 bytes hold them with their
    // commas and the leading space.
    snprintf(text, sizeof text, "%s%g,%g,%g", out.empty() ? "" : " ", v.x, v.y, v.z);
    out += text;
  }
  return out;
}

// The state a failed read must leave behind: no vertices or indices, but also dimensions back at 0
// and none of the flags set.
void expect_empty(const KRMesh& mesh, const std::string& what) {
  EXPECT_EQ(mesh.dimensions, 0u) << what;
  EXPECT_EQ(mesh.num_vertices(), 0) << what;
  EXPECT_EQ(mesh.num_indices(), 0) << what;
  EXPECT_FALSE(mesh.has_normals || mesh.has_tex_coords || mesh.has_colors) << what;
}

}  // namespace

TEST(Wavefront, TrianglesBecomeUnindexedThreeDimensionalVertices) {
  KRMesh mesh;
  // The second face mixes the late vertex 4, whose -5.5e1 reads as -55, with an index written +1.
  // Corners are copied out for each face, so vertices 1 and 3 appear twice in the result and there
  // are no indices.
  Parsed p = parse(std::string("# a comment\n") + kTriangle + "v 5 5 -5.5e1\ns 1\nf 1 2 3\nf 4 3 +1\n", &mesh);
  ASSERT_TRUE(p.ok) << testing::PrintToString(p.log);
  EXPECT_EQ(p.log, Lines{});
  EXPECT_EQ(mesh.dimensions, 3u);
  EXPECT_FALSE(mesh.has_colors || mesh.has_normals || mesh.has_tex_coords);
  EXPECT_EQ(mesh.texture.get(), nullptr);
  EXPECT_EQ(mesh.draw_mode, KR_DRAW_TRIANGLES);
  EXPECT_EQ(mesh.num_indices(), 0);
  EXPECT_EQ(positions(mesh), "0,0,0 1,0,0 0,1,0 5,5,-55 0,1,0 0,0,0");
  EXPECT_TRUE(mesh.vb_dirty && mesh.bb_dirty);
}

TEST(Wavefront, TheFirstCornerDecidesOnNormalsAndTextureCoordinates) {
  const std::string lists = std::string(kTriangle) + "vn 0 0 1\nvn 0 1 0\nvt 0.25 0.75\nvt 1 0.5 0\n";
  struct Case {
    // A corner is written position/texture/normal, with the middle left empty in 1//2. In the last
    // case the first corner is a bare 1, so the texture coordinate and normal of the other corners
    // are dropped without an error.
    const char* faces;
    bool normals, tex_coords;
  };
  const Case cases[] = {
      {"f 1/2/1 2/1/2 3/2/1\n", true, true},
      {"f 1//2 2//1 3//2\n", true, false},
      {"f 1/2 2/1 3/1\n", false, true},
      {"f 1 2/1 3//1\n", false, false},
  };
  for (const Case& c : cases) {
    KRMesh mesh;
    Parsed p = parse(lists + c.faces, &mesh);
    ASSERT_TRUE(p.ok) << c.faces << testing::PrintToString(p.log);
    EXPECT_EQ(mesh.has_normals, c.normals) << c.faces;
    EXPECT_EQ(mesh.has_tex_coords, c.tex_coords) << c.faces;
    EXPECT_EQ(positions(mesh), "0,0,0 1,0,0 0,1,0") << c.faces;
  }
  KRMesh mesh;
  ASSERT_TRUE(parse(lists + "f 1/2/1 2/1/2 3/2/1\n", &mesh).ok);
  // Corner 1/2/1 takes texture coordinate 2 and normal 1, and corner 2/1/2 the other way round, so
  // swapping the two index fields would show. The third number of "vt 1 0.5 0" is dropped.
  const KRVertData& a = mesh.vertices[0];
  const KRVertData& b = mesh.vertices[1];
  EXPECT_TRUE(a.nx == 0 && a.ny == 0 && a.nz == 1);
  EXPECT_TRUE(b.nx == 0 && b.ny == 1 && b.nz == 0);
  EXPECT_TRUE(a.u == 1 && a.v == 0.5f);
  EXPECT_TRUE(b.u == 0.25f && b.v == 0.75f);
}

// Names, groups, smoothing and materials are skipped without a word; lines,
// points and other statements a model cannot hold get one warning per file.
TEST(Wavefront, OtherStatementsAreSkippedWithOneWarningAtMost) {
  KRMesh mesh;
  Parsed p = parse(std::string("mtllib scene.mtl\no thing\ng body\n") + kTriangle +
                       "\nvp 0.5\nusemtl stone\ns off\nl 1 2\nl 2 3\np 1\ncstype bezier\nf 1 2 3",
                   &mesh);
  ASSERT_TRUE(p.ok);
  // The warning lists keywords by name, not in file order: vp comes first in the text and last
  // here. Each has its own count, such as 2 for the two l lines.
  EXPECT_EQ(p.log, Lines{"m.obj: Warning: ignored what models cannot hold: 1 'cstype', 2 'l', 1 'p', 1 'vp'"});
  EXPECT_EQ(mesh.num_vertices(), 3) << "the last line needs no newline";
  Parsed quiet = parse(std::string("o a\ng b\ns 1\nusemtl m\nmtllib m.mtl\n\n   \n\t\n") + kTriangle + "f 1 2 3\n",
                       &mesh);
  ASSERT_TRUE(quiet.ok);
  EXPECT_EQ(quiet.log, Lines{});
}

TEST(Wavefront, CarriageReturnsEndLines) {
  KRMesh mesh;
  // Covers a blank line that holds just a carriage return and a space before one; neither may
  // count as a statement or as an extra corner.
  Parsed p = parse("v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\n\r\nf 1 2 3\r\nf 3 2 1 \r\n", &mesh);
  ASSERT_TRUE(p.ok) << testing::PrintToString(p.log);
  EXPECT_EQ(p.log, Lines{});
  EXPECT_EQ(positions(mesh), "0,0,0 1,0,0 0,1,0 0,1,0 1,0,0 0,0,0");
}

// Faces of four and more corners become fans of triangles around their
// first corner, in order, each triangle turning as the face does.
TEST(Wavefront, PolygonsAreTriangulatedAsFans) {
  const std::string square = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0.5 1.5 0\n";
  // A face of n corners gives n - 2 triangles, each made of the first corner and two neighbours.
  // "f 1 2 3 5 4" becomes 1 2 3, then 1 3 5, then 1 5 4. The last case spells out the square's fan
  // as two faces and must give the same positions as the first.
  struct Case {
    const char* faces;
    const char* positions;
  } cases[] = {
      {"f 1 2 3 4\n", "0,0,0 1,0,0 1,1,0 0,0,0 1,1,0 0,1,0"},
      {"f 1 2 3 5 4\n", "0,0,0 1,0,0 1,1,0 0,0,0 1,1,0 0.5,1.5,0 0,0,0 0.5,1.5,0 0,1,0"},
      {"f 1 2 3\nf 1 3 4\n", "0,0,0 1,0,0 1,1,0 0,0,0 1,1,0 0,1,0"},
  };
  for (const Case& c : cases) {
    KRMesh mesh;
    Parsed p = parse(square + c.faces, &mesh);
    ASSERT_TRUE(p.ok) << c.faces << testing::PrintToString(p.log);
    EXPECT_EQ(positions(mesh), c.positions) << c.faces;
  }
  KRMesh mesh;
  ASSERT_TRUE(parse(square + "vn 0 0 1\nvt 0 0\nvt 1 1\nf 1/1/1 2/2/1 3/1/1 4/2/1\n", &mesh).ok);
  ASSERT_EQ(mesh.num_vertices(), 6);
  EXPECT_TRUE(mesh.has_normals && mesh.has_tex_coords);
  // The six vertices are corners 1, 2, 3, 1, 3, 4 of the face. Vertex 4 is thus corner 3 with
  // texture coordinate 1 (u = 0), and vertex 5 is corner 4 with coordinate 2 (u = 1).
  EXPECT_EQ(mesh.vertices[4].u, 0);
  EXPECT_EQ(mesh.vertices[5].u, 1);
}

// A negative number counts back from the last element read so far.
TEST(Wavefront, NegativeIndicesCountBackFromTheLastRead) {
  KRMesh mesh;
  // The count that matters is the one at the face's own line. With three vertices read, -3 is
  // vertex 1; after "v 7 7 7" makes four, -4 is vertex 1, -1 the new vertex and -2 vertex 3.
  // Positive and negative numbers may share a face.
  Parsed p = parse(std::string(kTriangle) + "vt 0.5 0.25\nvn 0 0 1\nf -3/-1/-1 -2/-1/-1 -1/-1/-1\n"
                                            "v 7 7 7\nf -4/1/1 -1/1/1 -2/-1/-1\nf 1/1/1 -1/1/1 2/1/1\n",
                   &mesh);
  ASSERT_TRUE(p.ok) << testing::PrintToString(p.log);
  EXPECT_EQ(positions(mesh), "0,0,0 1,0,0 0,1,0 0,0,0 7,7,7 0,1,0 0,0,0 7,7,7 1,0,0");
  EXPECT_EQ(mesh.vertices[0].u, 0.5f);
  EXPECT_EQ(mesh.vertices[0].nz, 1);
}

// Any run of spaces and tabs separates, before the keyword too; a comment
// may follow a statement; vt takes one number or three.
TEST(Wavefront, SpacingAndCommentsAsExportersWriteThem) {
  KRMesh mesh;
  // The third vertex carries three numbers beyond its position, and they are passed over without a
  // log line. A comment may touch the last corner, as in "1/2#".
  Parsed p = parse("  v\t0 0 0\n\tv  1\t0   0 \nv 0 1 0 0.5 0.5 0.5\nvt 0.5\nvt 0.25 0.75 0\n"
                   "f\t1/1  2/2\t\t3/1   # a triangle\n   f 3/2 2/2 1/2#\n",
                   &mesh);
  ASSERT_TRUE(p.ok) << testing::PrintToString(p.log);
  EXPECT_EQ(p.log, Lines{});
  EXPECT_EQ(positions(mesh), "0,0,0 1,0,0 0,1,0 0,1,0 1,0,0 0,0,0");
  // A vt with one number gets 0 for v.
  EXPECT_TRUE(mesh.vertices[0].u == 0.5f && mesh.vertices[0].v == 0);
  EXPECT_TRUE(mesh.vertices[1].u == 0.25f && mesh.vertices[1].v == 0.75f);
}

TEST(Wavefront, BadFilesFailWithOneMessageAndLeaveAnEmptyMesh) {
  const std::string tri = kTriangle;
  struct Case {
    std::string text;
    Lines log;
  };
  // 4294967297 is 2^32 + 1 and would pass as vertex 1 if it were cut to 32 bits. An index that is
  // given must exist even if the first corner did without that kind, as in "f 1 2//1 3//7"; a
  // corner that lacks what the first one had fails as well. Infinities, NaN and hexadecimal are
  // not accepted as numbers.
  const Case cases[] = {
      {"", {"m.obj: Error: no faces"}},
      {"# nothing but comments\n# and more\n", {"m.obj: Error: no faces"}},
      {tri + "f 1 2 3\nf 1 2\n", {"m.obj:5: Error: a face needs three corners or more"}},
      {tri + "f\n", {"m.obj:4: Error: a face needs three corners or more"}},
      {"f 1 2 3", {"m.obj:1: Error: missing vertex in face 0, vertex 0"}},
      {"v 0 0 0\nf 1 2 3\n", {"m.obj:2: Error: missing vertex in face 0, vertex 1"}},
      {tri + "f 1 2 3\nf 0 1 2\n", {"m.obj:5: Error: missing vertex in face 1, vertex 0"}},
      {tri + "f 1 -4 2\n", {"m.obj:4: Error: missing vertex in face 0, vertex 1"}},
      {"f -1 -1 -1\n" + tri, {"m.obj:1: Error: missing vertex in face 0, vertex 0"}},
      {tri + "f 1 2 4\n", {"m.obj:4: Error: missing vertex in face 0, vertex 2"}},
      {tri + "f 1 2 3 9\n", {"m.obj:4: Error: missing vertex in face 0, vertex 3"}},
      {tri + "f 1 2 99999999999999999999999999\n", {"m.obj:4: Error: missing vertex in face 0, vertex 2"}},
      {tri + "f 1 2 -99999999999999999999999999\n", {"m.obj:4: Error: missing vertex in face 0, vertex 2"}},
      {tri + "f 1 2 4294967297\n", {"m.obj:4: Error: missing vertex in face 0, vertex 2"}},
      {tri + "f /1/1 2 3\n", {"m.obj:4: Error: missing vertex in face 0, vertex 0"}},
      {tri + "vn 0 0 1\nf 1//2 2//1 3//1\n", {"m.obj:5: Error: missing normal in face 0, t_vertex 0"}},
      {tri + "vn 0 0 1\nf 1//1 2//1 3\n", {"m.obj:5: Error: missing normal in face 0, t_vertex 2"}},
      {tri + "vn 0 0 1\nf 1 2//1 3//7\n", {"m.obj:5: Error: missing normal in face 0, t_vertex 2"}},
      {tri + "vt 0 0\nf 1/1 2/1 3/1\nf 3 2 1\n", {"m.obj:6: Error: missing texture coords in face 1, vertex 0"}},
      {tri + "vt 0 0\nf 1/1 2/-3 3/1\n", {"m.obj:5: Error: missing texture coords in face 0, vertex 1"}},
      {tri + "vt 0 0\nf 1 2/2 3\n", {"m.obj:5: Error: missing texture coords in face 0, vertex 1"}},
      {"v\n", {"m.obj:1: Error: a position needs three numbers"}},
      {"v\tx\n", {"m.obj:1: Error: a position needs three numbers"}},
      {"v 1 2\n", {"m.obj:1: Error: a position needs three numbers"}},
      {"v 1 2 x\n", {"m.obj:1: Error: a position needs three numbers"}},
      {"v 1,2,3\n", {"m.obj:1: Error: a position needs three numbers"}},
      {"v 1 2 nan\n", {"m.obj:1: Error: a position needs three numbers"}},
      {"v 1e999 2 3\n", {"m.obj:1: Error: a position needs three numbers"}},
      {"v 0x10 2 3\n", {"m.obj:1: Error: a position needs three numbers"}},
      {"v 1 2 3\nvn 0 1\n", {"m.obj:2: Error: a normal needs three numbers"}},
      {"vt\n", {"m.obj:1: Error: a texture coordinate needs a number"}},
      {"vt u\n", {"m.obj:1: Error: a texture coordinate needs a number"}},
      {tri + "f 1 2 x\n", {"m.obj:4: Error: malformed face corner"}},
      {tri + "f 1.5 2 3\n", {"m.obj:4: Error: malformed face corner"}},
      {tri + "f 1/2/3/4 2 3\n", {"m.obj:4: Error: malformed face corner"}},
      {tri + "f 1 - 3\n", {"m.obj:4: Error: malformed face corner"}},
      {tri + "f 1 2 3\x01\n", {"m.obj:4: Error: malformed face corner"}},
      // A line error ends the read before the faces are looked at.
      {tri + "f 1 2 9\nv 1\n", {"m.obj:5: Error: a position needs three numbers"}},
  };
  for (const Case& c : cases) {
    KRMesh mesh;
    // Starts with vertices already in the mesh, so an empty result shows that the failed read
    // cleared it and did not just leave it alone.
    mesh.vertices.resize(5);
    Parsed p = parse(c.text, &mesh);
    EXPECT_FALSE(p.ok) << c.text;
    EXPECT_EQ(p.log, c.log) << c.text;
    expect_empty(mesh, c.text);
  }
}

// Random damage to good files and random bytes: every result is either a
// whole model or a failure that logged why and left an empty mesh. Run under
// AddressSanitizer, any read outside the text is caught as well.
TEST(Wavefront, DamagedTextNeverBreaksTheReader) {
  // Good texts that between them use normals, texture coordinates, negative indices, quads,
  // comments, carriage returns and number forms such as ".5", "5." and "1E-3", so small edits land
  // near many of the reader's branches.
  const std::string seeds[] = {
      std::string(kTriangle) + "vn 0 0 1\nvt 0.5 0.5\nf 1/1/1 2/1/1 3/1/1\nf 3//1 2//1 1//1\n",
      std::string(kTriangle) + "vt 0 0\nvt 1 1\nf 1/1 2/2 3/1\r\nf -1/2 2/1 3/2\r\n",
      "# model\no x\nv 1.5 -2e3 +7\nv .5 5. 1E-3\nv 2 2 2\ns off\nf 3 2 1\nvp 1 2\n",
      "v 0 0 0\nv 1 0 0\n\tv 1 1 0\nv 0 1 0\nf 1 2 3 4 # quad\nf -4 -3 -2\nl 1 2\n",
  };
  // Characters that matter to the format, plus a zero byte and 0xff. The size has to come from
  // sizeof, because a string length would stop at the embedded zero; the - 1 used below drops just
  // the terminator.
  const char alphabet[] = "0123456789 /-+.eE\n\r\tvftnps#x\x00\xff";
  // The fixed seed makes each run damage the texts in the same way, so a failure can be repeated.
  std::mt19937 random(20240601);
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  int successes = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text = seeds[pick(4)];
    // Every tenth round throws the seed text away for 0 to 63 random bytes, and the edits below
    // then apply to those.
    if (round % 10 == 0) {
      text.assign(pick(64), '\0');
      for (char& ch : text) ch = static_cast<char>(random());
    }
    for (int edits = 1 + static_cast<int>(pick(4)); edits > 0; --edits) {
      // The position may equal the length, which lets an insertion append. Replacing and erasing
      // skip that position, and cutting there changes nothing.
      size_t at = text.empty() ? 0 : pick(text.size() + 1);
      // One time in four the character is an arbitrary byte, otherwise one from the alphabet.
      char ch = pick(4) == 0 ? static_cast<char>(random()) : alphabet[pick(sizeof alphabet - 1)];
      switch (pick(4)) {
        case 0:
          if (at < text.size()) text[at] = ch;
          break;
        case 1:
          text.insert(at, 1, ch);
          break;
        case 2:
          if (at < text.size()) text.erase(at, 1 + pick(3));
          break;
        default:
          // Cuts the text off at this point, often in the middle of a statement or a number.
          text.resize(at);
      }
    }
    KRMesh mesh;
    Parsed p = parse(text, &mesh);
    if (p.ok) {
      ++successes;
      ASSERT_EQ(mesh.dimensions, 3u) << text;
      ASSERT_GT(mesh.num_vertices(), 0) << text;
      ASSERT_EQ(mesh.num_vertices() % 3, 0) << text;
      for (const KRVertData& v : mesh.vertices) {
        // An edit can turn -2e3 into something like -2e93, which fits a double but not a float. A
        // successful read must not let that through as an infinity.
        ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << text;
        ASSERT_TRUE(std::isfinite(v.nx) && std::isfinite(v.u) && std::isfinite(v.v)) << text;
      }
    } else {
      ASSERT_FALSE(p.log.empty()) << text;
      // The warning about skipped statements is no reason for a failure, so the last line logged
      // has to be something else.
      ASSERT_THAT(p.log.back(), testing::Not(testing::HasSubstr("Warning"))) << text;
      expect_empty(mesh, text);
    }
  }
  // Guards the test itself: if the edits ruined nearly every text, the checks on whole models
  // would hardly run.
  EXPECT_GT(successes, 100) << "the damage left some files whole";
}

TEST(Wavefront, ManyFacesAreReadInOrder) {
  std::string text = kTriangle;
  // Even rounds write a face with -0 as its second corner, so the very first face is bad. The
  // index 0 stands for no vertex, with or without a sign.
  for (int i = 0; i < 30000; ++i) text += i % 2 ? "f 1 2 3\n" : "f 3 -0 2\n";
  KRMesh mesh;
  Parsed p = parse(text, &mesh);
  ASSERT_FALSE(p.ok) << "-0 names no vertex";
  // Each search starts again from the front and ends once no "-0" is left; the "1" put in its
  // place cannot form a new one. The bad faces become "f 3 1 2".
  for (size_t at; (at = text.find("-0")) != std::string::npos;) text.replace(at, 2, "1");
  p = parse(text, &mesh);
  ASSERT_TRUE(p.ok);
  ASSERT_EQ(mesh.num_vertices(), 90000);
  // The last round is odd and writes "f 1 2 3", so the final vertex is (0, 1, 0) and the one
  // before it (1, 0, 0).
  EXPECT_EQ(mesh.vertices[89999].y, 1);
  EXPECT_EQ(mesh.vertices[89998].x, 1);
}

// --- files ---

std::string model_fixture(const std::string& name) {
  // Finds the fixtures from this source file's own path: from tests/unit/nodes, two levels up and
  // into fixtures/models gives tests/fixtures/models. It depends on the path the compiler recorded
  // still being reachable when the test runs.
  std::string here = __FILE__;
  return here.substr(0, here.rfind('/')) + "/../../fixtures/models/" + name;
}

// Models in the conventions of Blender, Maya, the Cornell box and writers of
// relative indices (tests/fixtures/models/README.md).
TEST(WavefrontFile, ModelsAsExportersWriteThemLoad) {
  // The expected log repeats the whole path, since messages begin with the name the file was
  // opened by. Triangles are counted after polygons are split, so the vertex count is three times
  // that.
  const struct {
    const char* file;
    int triangles;
    bool normals, tex_coords;
    Lines log;
  } cases[] = {
      {"blender-cube.obj", 12, true, true, {}},
      {"maya-plane.obj", 4, true, true, {}},
      {"cornell-box.obj", 6, false, false, {}},
      {"relative-pyramid.obj", 8, true, false,
       {model_fixture("relative-pyramid.obj") + ": Warning: ignored what models cannot hold: 1 'l'"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    KRMesh mesh;
    LogCapture log;
    ASSERT_TRUE(krReadWavefrontMesh(model_fixture(c.file).c_str(), &mesh));
    EXPECT_EQ(log.captured(), c.log);
    EXPECT_EQ(mesh.num_vertices(), 3 * c.triangles);
    EXPECT_EQ(mesh.has_normals, c.normals);
    EXPECT_EQ(mesh.has_tex_coords, c.tex_coords);
  }
  // The cube's faces keep their normals and lie on the unit cube's sides.
  KRMesh cube;
  ASSERT_TRUE(krReadWavefrontMesh(model_fixture("blender-cube.obj").c_str(), &cube));
  for (const KRVertData& v : cube.vertices) {
    // For a normal of length 1 the absolute parts add up to 1 just when it points along an axis.
    EXPECT_FLOAT_EQ(std::fabs(v.nx) + std::fabs(v.ny) + std::fabs(v.nz), 1);
    // The dot product is the vertex's distance from the origin along its normal. A vertex (1, -1,
    // 1) with normal (0, 0, 1) gives 1; a normal pointing inwards would give -1.
    EXPECT_FLOAT_EQ(v.x * v.nx + v.y * v.ny + v.z * v.nz, 1) << "on the side its normal faces";
  }
}

TEST(WavefrontFile, UnreadableFilesFailWithoutAMessage) {
  TempDir dir;
  // A directory is the second case because opening one for reading may succeed and fail only at
  // the first read. Neither case logs, which leaves the report to the caller: kr.LoadModels raises
  // its own error with the path.
  for (const std::string& path : {dir.file("absent.obj"), dir.path()}) {
    KRMesh mesh;
    mesh.vertices.resize(3);
    LogCapture log;
    EXPECT_FALSE(krReadWavefrontMesh(path.c_str(), &mesh)) << path;
    EXPECT_EQ(log.captured(), Lines{}) << path;
    expect_empty(mesh, path);
  }
  KRMesh mesh;
  // The same call on a good file in the same directory succeeds, so the failures above do not come
  // from the directory or the path.
  std::string path = dir.write("t.obj", std::string(kTriangle) + "f 1 2 3\n");
  EXPECT_TRUE(krReadWavefrontMesh(path.c_str(), &mesh));
  EXPECT_EQ(mesh.num_vertices(), 3);
}

namespace {

class LoadModelsTest : public LuaStateTest {
 protected:
  // With the prefix in place, 'tri' stands for tri.obj in this directory. "pair" is two triangles
  // sharing an edge and "quad" is one face of four corners, so both load as six vertices. "holey"
  // can be opened but names a vertex it does not have.
  void SetUp() override {
    krSetResourcePrefix(dir.path().c_str());
    dir.write("tri.obj", std::string(kTriangle) + "f 1 2 3\n");
    dir.write("pair.obj", std::string(kTriangle) + "v 1 1 0\nf 1 2 3\nf 2 4 3\n");
    dir.write("7.obj", std::string(kTriangle) + "f 3 2 1\n");
    dir.write("quad.obj", std::string(kTriangle) + "v 1 1 0\nf 1 2 4 3\n");
    dir.write("holey.obj", "v 0 0 0\nf 1 1 2\n");
  }
  void TearDown() override { krSetResourcePrefix(""); }
  // Gives -1 when the expression fails or is not a mesh, which keeps that apart from a mesh with 0
  // vertices. Each path pops the one value that the push left, so the Lua stack stays level.
  int vertices(const std::string& expression) {
    if (!lua.push(expression)) {
      lua_pop(lua.L, 1);
      return -1;
    }
    int n = kr_is_KRMesh(lua.L, -1) ? kr_expect_KRMesh(lua.L, -1)->num_vertices() : -1;
    lua_pop(lua.L, 1);
    return n;
  }

  TempDir dir;
};

}  // namespace

TEST_F(LoadModelsTest, MeshesByName) {
  // The number 7 is turned into a string both to find 7.obj and to form the key, so the result is
  // looked up as r['7'].
  ASSERT_EQ(lua.run("r = kr.LoadModels({'tri', 'pair', 7})"), "");
  EXPECT_EQ(lua.eval("r.tri.type"), "kr.Mesh");
  EXPECT_EQ(vertices("r.tri"), 3);
  EXPECT_EQ(vertices("r.pair"), 6);
  ASSERT_EQ(lua.run("q = kr.LoadModels({'quad'})"), "");
  EXPECT_EQ(vertices("q.quad"), 6);
  EXPECT_EQ(vertices("r['7']"), 3) << "a number names its file";
  EXPECT_EQ(lua.eval("r.tri ~= r.pair"), "true");
  // The list ends at its first nil.
  ASSERT_EQ(lua.run("s = kr.LoadModels({'tri', nil, 'absent'})"), "");
  EXPECT_EQ(lua.eval("s.tri ~= nil and s.absent == nil"), "true");
  ASSERT_EQ(lua.run("e = kr.LoadModels({})"), "");
  EXPECT_EQ(lua.eval("next(e)"), "nil");
}

TEST_F(LoadModelsTest, UnreadableModelsRaiseAnErrorNamingThePath) {
  LogCapture log;
  // One bad name fails the whole call, even though 'tri' before it can be read.
  EXPECT_THAT(lua.run("kr.LoadModels({'tri', 'absent'})"),
              EndsWith("Unable to read model at path " + dir.file("absent.obj")));
  EXPECT_EQ(log.captured(), Lines{});
  EXPECT_THAT(lua.run("kr.LoadModels({'holey'})"), EndsWith("Unable to read model at path " + dir.file("holey.obj")));
  // Here the file was read and the parser refused it, so the log holds the exact fault while the
  // script error names just the path.
  EXPECT_EQ(log.captured(), Lines{dir.file("holey.obj") + ":2: Error: missing vertex in face 0, vertex 2"});
}

TEST_F(LoadModelsTest, TheNamesMustBeAnArrayOfStrings) {
  EXPECT_THAT(lua.run("kr.LoadModels()"), EndsWith("Expecting at least 1 args, got 0."));
  EXPECT_THAT(lua.run("kr.LoadModels('tri')"), EndsWith("Expecting an array of strings."));
  EXPECT_THAT(lua.run("kr.LoadModels({'tri', {}})"), EndsWith("Expecting an array of strings."));
  // Numbers are accepted as names but booleans are not, and a wrong entry after a good one is
  // still caught.
  EXPECT_THAT(lua.run("kr.LoadModels({true})"), EndsWith("Expecting an array of strings."));
}

TEST_F(LoadModelsTest, ModelNormalsComputeToZeroWithoutIndices) {
  // Loaded meshes have no indices, and ComputeNormals then leaves every normal at zero. The file
  // has no vn lines, so has_normals is set by the call and not by the loader.
  ASSERT_EQ(lua.run("r = kr.LoadModels({'pair'}); r.pair:ComputeNormals()"), "");
  ASSERT_TRUE(lua.push("r.pair"));
  KRMesh* mesh = kr_expect_KRMesh(lua.L, -1);
  // The mesh can be used after the pop because the global r still refers to it, which keeps Lua
  // from collecting it.
  lua_pop(lua.L, 1);
  EXPECT_TRUE(mesh->has_normals);
  for (const KRVertData& v : mesh->vertices) EXPECT_TRUE(v.nx == 0 && v.ny == 0 && v.nz == 0);
}
