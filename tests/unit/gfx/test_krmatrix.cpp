/*
 * Compares the engine's matrix arithmetic with OpenGL's own and checks the modelview stack that
 * the engine keeps itself. Products are built by the same steps on both sides and compared element
 * by element. The stack tests follow a matrix from push to draw, where it is handed to OpenGL, and
 * then run the stack past both ends. Tests that touch OpenGL need a window first for its context,
 * and the stack tests then call krInitGLState for a known start.
 */
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "gfx/krmatrix.h"
#include "gfx/kropengl.h"
#include "support/gl_window.h"
#include "support/log_capture.h"

namespace {
// The same operation on the engine's matrix and on OpenGL's own.
struct MatrixCase {
  const char* name;
  std::function<void(KRMatrix&)> engine;
  std::function<void()> gl;
};

// Column by column, as OpenGL stores matrices: the last four values are the translation (3, -2,
// 0.5). The unequal off-diagonal values make a transposed product show up.
const float kSkew[16] = {1, 0.5f, 0, 0, -0.25f, 1, 0, 0, 0, 0, 1, 0, 3, -2, 0.5f, 1};
}  // namespace

TEST(Matrix, ProductsMatchOpenGL) {
  GLWindow window(16, 16);
  ASSERT_TRUE(window.ok());
  // The awkward inputs are deliberate: a zero scale flattens z, and the axis (1, 2, 2) has length
  // 3, so it must be normalised as glRotatef does.
  const std::vector<MatrixCase> cases = {
      {"translate", [](KRMatrix& m) { m.translate(1.5f, -2, 0.25f); }, [] { glTranslatef(1.5f, -2, 0.25f); }},
      {"scale", [](KRMatrix& m) { m.scale(2, -0.5f, 0); }, [] { glScalef(2, -0.5f, 0); }},
      {"rotate about z", [](KRMatrix& m) { m.rotate(37, 0, 0, 1); }, [] { glRotatef(37, 0, 0, 1); }},
      {"rotate about an unnormalised axis", [](KRMatrix& m) { m.rotate(-120, 1, 2, 2); },
       [] { glRotatef(-120, 1, 2, 2); }},
      {"multiply", [](KRMatrix& m) { m.multiply(kSkew); }, [] { glMultMatrixf(kSkew); }},
      {"ortho", [](KRMatrix& m) { m.ortho(-1.5f, 1.5f, -1, 1, -1, 1); }, [] { glOrtho(-1.5, 1.5, -1, 1, -1, 1); }},
      {"frustum", [](KRMatrix& m) { m.frustum(-0.5f, 0.5f, -0.25f, 0.75f, 0.5f, 10); },
       [] { glFrustum(-0.5, 0.5, -0.25, 0.75, 0.5, 10); }},
  };
  for (const MatrixCase& c : cases) {
    // After a translate and a rotation, so that every term of the product counts.
    KRMatrix engine = KRMatrix::identity();
    engine.translate(0.5f, 0.25f, 0);
    engine.rotate(30, 0, 0, 1);
    c.engine(engine);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.5f, 0.25f, 0);
    glRotatef(30, 0, 0, 1);
    c.gl();
    float gl[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, gl);
    // The two sides may round differently, hence a tolerance instead of equality.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(engine.m[i], gl[i], 1e-5) << c.name << " element " << i;
  }
}

TEST(Matrix, AffineMeansTheBottomRowKeepsW) {
  KRMatrix m = KRMatrix::identity();
  m.translate(1, 2, 3);
  m.rotate(45, 1, 1, 0);
  EXPECT_TRUE(m.affine());
  // A frustum makes w depend on z, its bottom row being (0, 0, -1, 0), while translations and
  // rotations keep (0, 0, 0, 1).
  m.frustum(-1, 1, -1, 1, 1, 10);
  EXPECT_FALSE(m.affine());
}

TEST(ModelviewStack, PushesPopsAndLoadsOpenGLOnlyToDraw) {
  GLWindow window(16, 16);
  ASSERT_TRUE(window.ok());
  krInitGLState();
  krMatrixMode(KR_MATRIX_MODELVIEW);
  krLoadIdentity();
  krPushMatrix();
  krTranslate(2, 3, 0);
  EXPECT_EQ(krModelviewDepth(), 2);
  float m[16];
  krGetModelview(m);
  // Elements 12 and 13 hold the x and y translation; 2 and 3 are exact in a float, so plain
  // equality works.
  EXPECT_EQ(m[12], 2);
  EXPECT_EQ(m[13], 3);

  // OpenGL gets the matrix when something is drawn with it.
  const float point[2] = {0, 0};
  krEnableVertexArrays();
  krBindVertBuffer(0);
  krVertexPointer(2, KR_VERT_FLOAT, 0, point);
  // The draw is what hands the matrix over, so OpenGL's copy can be read only after it.
  krDrawArrays(KR_DRAW_POINTS, 0, 1);
  float gl[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, gl);
  EXPECT_EQ(gl[12], 2);
  GLint depth = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 1) << "OpenGL's own stack is never used";

  krPopMatrix();
  krGetModelview(m);
  EXPECT_EQ(m[12], 0);
  EXPECT_EQ(krModelviewDepth(), 1);
}

TEST(ModelviewStack, RefusesToOverflowOrUnderflowAsOpenGLDoes) {
  GLWindow window(16, 16);
  ASSERT_TRUE(window.ok());
  // Also forgets which errors were logged, so an earlier test cannot silence the ones expected
  // here.
  krInitGLState();
  LogCapture log;
  krPopMatrix();
  EXPECT_EQ(krModelviewDepth(), 1);
  for (int i = 0; i < 40; ++i) krPushMatrix();
  // The base matrix counts, so 31 of the 40 pushes fit and nine are refused.
  EXPECT_EQ(krModelviewDepth(), 32);
  ASSERT_EQ(log.captured().size(), 2u) << "the pop, and the first of the nine pushes beyond the depth";
  EXPECT_TRUE(std::regex_match(log.captured()[0], std::regex("OpenGL error at krglmatrices\\.cpp:[0-9]+ krPopMatrix \\(logged once\\)")));
  EXPECT_TRUE(std::regex_match(log.captured()[1], std::regex("OpenGL error at krglmatrices\\.cpp:[0-9]+ krPushMatrix \\(logged once\\)")));
  krInitGLState();
  EXPECT_EQ(krModelviewDepth(), 1) << "a new start state has an empty stack";
  krPopMatrix();
  EXPECT_EQ(log.captured().size(), 3u) << "a new start state logs each site's error again, once";
}
