// The OBJ reader. The text comes from outside: every read
// stays inside the current line, numbers that do not fit are refused, and
// every face corner is checked against its list before it is used.
#include "formats/krwavefront.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/krutil.h"

// One face corner: 1-based numbers into the lists, 0 where absent.
struct t_face_component {
  int64_t v = 0, vt = 0, vn = 0;
};

namespace {

// Each face becomes three vertices.
const int64_t kMaxFaces = kKRMaxMeshVertices / 3;
// Larger numbers name nothing in any list a file can hold.
const int64_t kIndexCeiling = int64_t(1) << 40;

using Vec3 = std::array<float, 3>;
using Vec2 = std::array<float, 2>;

struct Line {
  const char* p;
  const char* end;  // the newline, or the end of the text
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

void skip_blanks(Line* line) {
  while (line->p < line->end && is_blank(*line->p)) ++line->p;
}

// n decimal numbers separated by blanks; what follows the last is ignored.
template <size_t N>
bool read_numbers(Line line, std::array<float, N>* out) {
  for (size_t i = 0; i < N; ++i) {
    const char* before = line.p;
    skip_blanks(&line);
    if (i > 0 && line.p == before) return false;
    if (line.p < line.end && *line.p == '+' && line.end - line.p > 1 && line.p[1] != '-') ++line.p;
    float value = 0;
    auto [next, error] = std::from_chars(line.p, line.end, value);
    if (error != std::errc() || !std::isfinite(value)) return false;
    (*out)[i] = value;
    line.p = next;
  }
  return true;
}

// An optionally signed run of digits; numbers too large for any list are
// held at a ceiling that names nothing.
bool read_index(Line* line, int64_t* out) {
  bool negative = false;
  if (line->p < line->end && (*line->p == '-' || *line->p == '+')) negative = *line->p++ == '-';
  if (line->p == line->end || !is_digit(*line->p)) return false;
  int64_t value = 0;
  for (; line->p < line->end && is_digit(*line->p); ++line->p) {
    if (value < kIndexCeiling) value = value * 10 + (*line->p - '0');
  }
  *out = negative ? -value : value;
  return true;
}

bool starts_index(const Line& line) {
  return line.p < line.end && (is_digit(*line.p) || *line.p == '-' || *line.p == '+');
}

// v, v/vt, v//vn or v/vt/vn; absent parts stay 0.
bool read_corner(Line* line, t_face_component* corner) {
  if (*line->p != '/' && !read_index(line, &corner->v)) return false;
  if (line->p < line->end && *line->p == '/') {
    ++line->p;
    if (starts_index(*line) && !read_index(line, &corner->vt)) return false;
    if (line->p < line->end && *line->p == '/') {
      ++line->p;
      if (starts_index(*line) && !read_index(line, &corner->vn)) return false;
    }
  }
  return line->p == line->end || is_blank(*line->p) || *line->p == '\r';
}

class Reader {
 public:
  explicit Reader(const char* path) : path_(path) {}

  bool read(const char* text, size_t size) {
    const char* end = text + size;
    for (const char* p = text; p < end; ++line_number_) {
      const char* newline = static_cast<const char*>(memchr(p, '\n', end - p));
      Line line{p, newline ? newline : end};
      if (!statement(line)) return false;
      p = newline ? newline + 1 : end;
    }
    return true;
  }

  bool build(KRWavefrontModel* model) const;

 private:
  bool statement(Line line);
  bool face(Line line);
  bool fail_line(const char* what) const {
    krLog("%s:%d: %s", path_, line_number_, what);
    return false;
  }
  template <class T>
  static bool names(int64_t number, const std::vector<T>& list) {
    return number >= 1 && number <= static_cast<int64_t>(list.size());
  }

  const char* path_;
  int line_number_ = 1;
  std::vector<Vec3> positions_;
  std::vector<Vec3> normals_;
  std::vector<Vec2> tex_coords_;
  std::vector<t_face_component> corners_;  // three per face
  int64_t faces_ = 0;
  bool all_triangles_ = true;
};

bool Reader::statement(Line line) {
  const char first = line.p < line.end ? line.p[0] : '\0';
  const char second = line.end - line.p >= 2 ? line.p[1] : '\0';
  Line rest{second ? line.p + 2 : line.end, line.end};
  if (first == 'v') {
    if (second == ' ') {
      Vec3 position;
      if (!read_numbers(rest, &position)) return fail_line("Error: a position needs three numbers");
      positions_.push_back(position);
    } else if (second == 'n') {
      Vec3 normal;
      if (!read_numbers(rest, &normal)) return fail_line("Error: a normal needs three numbers");
      normals_.push_back(normal);
    } else if (second == 't') {
      Vec2 coords;
      if (!read_numbers(rest, &coords)) return fail_line("Error: a texture coordinate needs two numbers");
      tex_coords_.push_back(coords);
    } else if (second == 'p') {
      krLog("%s:%d: Warning: parameter space vertices not supported", path_, line_number_);
    } else {
      return fail_line("Unrecognised definition");
    }
    return true;
  }
  if (first == 'f') return face({line.p + 1, line.end});
  if (first == 's' || first == '#') return true;
  krLog("%s:%d: Warning: unrecognised definition", path_, line_number_);
  return true;
}

bool Reader::face(Line line) {
  if (++faces_ > kMaxFaces) return fail_line("Error: too many faces");
  t_face_component first[3];
  int count = 0;
  for (;;) {
    skip_blanks(&line);
    // A carriage return before the newline ends the line too.
    if (line.p == line.end || *line.p == '\r') break;
    t_face_component corner;
    if (!(starts_index(line) || *line.p == '/') || !read_corner(&line, &corner)) {
      return fail_line("Error: malformed face corner");
    }
    if (count < 3) first[count] = corner;
    ++count;
  }
  if (count != 3) {
    all_triangles_ = false;
  } else {
    corners_.insert(corners_.end(), first, first + 3);
  }
  return true;
}

bool Reader::build(KRWavefrontModel* model) const {
  if (faces_ == 0) {
    krLog("%s: Error: no faces", path_);
    return false;
  }
  if (!all_triangles_) {
    krLog("%s: Sorry, only triangle faces are currently supported", path_);
    return false;
  }
  const bool has_normals = corners_[0].vn > 0;
  const bool has_tex_coords = corners_[0].vt > 0;
  std::vector<KRVertData> vertices(corners_.size());
  for (size_t i = 0; i < corners_.size(); ++i) {
    const t_face_component& c = corners_[i];
    const int f = static_cast<int>(i / 3), k = static_cast<int>(i % 3);
    // A number past the end of its list names nothing, whether or not the
    // mesh uses that list.
    if (!names(c.v, positions_)) {
      krLog("%s: Error: missing vertex in face %d, vertex %d", path_, f, k);
      return false;
    }
    if ((has_normals || c.vn > 0) && !names(c.vn, normals_)) {
      krLog("%s: Error: missing normal in face %d, t_vertex %d", path_, f, k);
      return false;
    }
    if ((has_tex_coords || c.vt > 0) && !names(c.vt, tex_coords_)) {
      krLog("%s: Error: missing texture coords in face %d, vertex %d", path_, f, k);
      return false;
    }
    KRVertData& v = vertices[i];
    const Vec3& p = positions_[c.v - 1];
    v.x = p[0];
    v.y = p[1];
    v.z = p[2];
    if (c.vn >= 1) {
      const Vec3& n = normals_[c.vn - 1];
      v.nx = n[0];
      v.ny = n[1];
      v.nz = n[2];
    }
    if (c.vt >= 1) {
      v.u = tex_coords_[c.vt - 1][0];
      v.v = tex_coords_[c.vt - 1][1];
    }
  }
  model->has_normals = has_normals;
  model->has_tex_coords = has_tex_coords;
  model->vertices = std::move(vertices);
  return true;
}

}  // namespace

bool krParseWavefront(const char* path, const char* text, size_t size, KRWavefrontModel* model) {
  *model = KRWavefrontModel();
  Reader reader(path);
  return reader.read(text, size) && reader.build(model);
}
