/*
 * Builds transforms on the CPU, in place: rotate, ortho and frustum write out a full matrix and
 * hand it to multiply, while translate and scale touch only the columns that change. As each one
 * multiplies on the right, the transform asked for last is the first to reach a vertex.
 */
#include "gfx/krmatrix.h"

#include <cmath>
#include <cstring>

KRMatrix KRMatrix::identity() { return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}; }

// Compares bytes, not numbers: 0 and -0 count as different.
bool KRMatrix::operator==(const KRMatrix& other) const { return memcmp(m, other.m, sizeof m) == 0; }

// The product is built aside because each result column reads all four old columns; writing into m
// directly would mix old and new values.
void KRMatrix::multiply(const float* b) {
  float product[16];
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      product[column * 4 + row] = m[row] * b[column * 4] + m[4 + row] * b[column * 4 + 1] +
                                  m[8 + row] * b[column * 4 + 2] + m[12 + row] * b[column * 4 + 3];
    }
  }
  memcpy(m, product, sizeof m);
}

void KRMatrix::translate(float x, float y, float z) {
  // After scale(2, 2, 1) on the identity, translate(3, 0, 0) adds 2 * 3 = 6 to m[12].
  for (int row = 0; row < 4; ++row) m[12 + row] += m[row] * x + m[4 + row] * y + m[8 + row] * z;
}

void KRMatrix::scale(float x, float y, float z) {
  for (int row = 0; row < 4; ++row) {
    m[row] *= x;
    m[4 + row] *= y;
    m[8 + row] *= z;
  }
}

void KRMatrix::rotate(float degrees, float x, float y, float z) {
  const float length = std::sqrt(x * x + y * y + z * z);
  // A zero axis gives no direction, so the matrix stays as it is instead of filling with NaN.
  if (length == 0) return;
  x /= length;
  y /= length;
  z /= length;
  const float radians = degrees * static_cast<float>(M_PI / 180);
  const float s = std::sin(radians), c = std::cos(radians), t = 1 - c;
  const float columns[16] = {x * x * t + c,     y * x * t + z * s, x * z * t - y * s, 0,
                             x * y * t - z * s, y * y * t + c,     y * z * t + x * s, 0,
                             x * z * t + y * s, y * z * t - x * s, z * z * t + c,     0,
                             0,                 0,                 0,                 1};
  multiply(columns);
}

void KRMatrix::ortho(float left, float right, float bottom, float top, float near, float far) {
  const float w = right - left, h = top - bottom, d = far - near;
  // Each pair of bounds must differ, as the differences are divisors. With left 0 and right 800, x
  // = 800 becomes 2 / 800 * 800 - 1 = 1.
  const float columns[16] = {2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, -2 / d, 0,
                             -(right + left) / w, -(top + bottom) / h, -(far + near) / d, 1};
  multiply(columns);
}

void KRMatrix::frustum(float left, float right, float bottom, float top, float near, float far) {
  const float w = right - left, h = top - bottom, d = far - near;
  const float columns[16] = {2 * near / w, 0, 0, 0, 0, 2 * near / h, 0, 0,
                             (right + left) / w, (top + bottom) / h, -(far + near) / d, -1,
                             0, 0, -2 * far * near / d, 0};
  multiply(columns);
}
