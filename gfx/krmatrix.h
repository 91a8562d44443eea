// A 4 x 4 matrix in OpenGL's column-major order, with the products the
// engine's matrix operations need. The device layer keeps the modelview
// stack in these, so transforms cost no OpenGL call.
#pragma once

struct KRMatrix {
  // m[column * 4 + row]
  float m[16];

  static KRMatrix identity();
  // Whether the bottom row is 0 0 0 1, so w stays 1.
  bool affine() const { return m[3] == 0 && m[7] == 0 && m[11] == 0 && m[15] == 1; }
  bool operator==(const KRMatrix& other) const;

  // Each multiplies this matrix on the right, as the GL call of that name.
  void multiply(const float* columns);
  void translate(float x, float y, float z);
  void scale(float x, float y, float z);
  void rotate(float degrees, float x, float y, float z);
  void ortho(float left, float right, float bottom, float top, float near, float far);
  void frustum(float left, float right, float bottom, float top, float near, float far);
};
