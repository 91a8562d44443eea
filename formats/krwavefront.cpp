// The OBJ reader, for files as exporters write them: faces of any number of
// corners (triangulated as fans), relative (negative) indices, any spaces
// and tabs, comments after a statement. The text comes from outside: every
// read stays inside the current line, numbers that do not fit are refused,
// and every face corner is checked against its list before it is used.
#include "formats/krwavefront.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/krutil.h"

// One face corner: 1-based numbers into the lists, 0 where absent.
struct t_face_component {
  int64_t v = 0, vt = 0, vn = 0;
};

namespace {

const int64_t kMaxTriangles = kKRMaxMeshVertices / 3;
// Larger numbers name nothing in any list a file can hold.
const int64_t kIndexCeiling = int64_t(1) << 40;

using Vec3 = std::array<float, 3>;
using Vec2 = std::array<float, 2>;

// Statements that say nothing about the triangles the engine draws: object
// and group names, smoothing groups, materials.
const char* const kSilentlyIgnored[] = {"o", "g", "s", "usemtl", "mtllib"};

struct Line {
  const char* p;
  const char* end;  // before the newline, a carriage return or a comment
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

void skip_blanks(Line* line) {
  while (line->p < line->end && is_blank(*line->p)) ++line->p;
}

std::string_view next_word(Line* line) {
  skip_blanks(line);
  const char* start = line->p;
  while (line->p < line->end && !is_blank(*line->p)) ++line->p;
  return {start, static_cast<size_t>(line->p - start)};
}

// At least `needed` and at most N blank-separated numbers; those not given
// stay as they are, and what follows the last is ignored (a vertex colour
// after a position, a w).
template <size_t N>
bool read_numbers(Line line, size_t needed, std::array<float, N>* out) {
  for (size_t i = 0; i < N; ++i) {
    const char* before = line.p;
    skip_blanks(&line);
    if (line.p == line.end && i >= needed) return true;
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
  return line->p == line->end || is_blank(*line->p);
}

// A relative number counts back from the end of the list as read so far
// (-1 is the last); it becomes the absolute number, or 0 when it names
// nothing there.
int64_t absolute(int64_t number, size_t list_size) {
  if (number >= 0) return number;
  int64_t resolved = static_cast<int64_t>(list_size) + number + 1;
  return resolved >= 1 ? resolved : 0;
}

struct Polygon {
  size_t first;  // into the corners
  size_t count;
  int line;
};

class Reader {
 public:
  explicit Reader(const char* path) : path_(path) {}

  bool read(const char* text, size_t size) {
    const char* end = text + size;
    for (const char* p = text; p < end; ++line_number_) {
      const char* newline = static_cast<const char*>(memchr(p, '\n', end - p));
      const char* line_end = newline ? newline : end;
      const char* comment = static_cast<const char*>(memchr(p, '#', line_end - p));
      if (!statement({p, comment ? comment : line_end})) return false;
      p = newline ? newline + 1 : end;
    }
    warn_ignored();
    return true;
  }

  bool build(KRWavefrontModel* model) const;

 private:
  bool statement(Line line);
  bool face(Line line);
  void warn_ignored() const;
  bool fail_line(int line, const char* what) const {
    krLog("%s:%d: %s", path_, line, what);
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
  std::vector<t_face_component> corners_;
  std::vector<Polygon> polygons_;
  int64_t triangles_ = 0;
  // Statements the engine does not draw, by keyword, for one warning.
  std::map<std::string, int> ignored_;
};

bool Reader::statement(Line line) {
  std::string_view keyword = next_word(&line);
  if (keyword.empty()) return true;
  if (keyword == "v" || keyword == "vn") {
    Vec3 values;
    if (!read_numbers(line, 3, &values)) {
      return fail_line(line_number_, keyword == "v" ? "Error: a position needs three numbers"
                                                    : "Error: a normal needs three numbers");
    }
    (keyword == "v" ? positions_ : normals_).push_back(values);
    return true;
  }
  if (keyword == "vt") {
    Vec2 coords = {0, 0};  // v is optional
    if (!read_numbers(line, 1, &coords)) return fail_line(line_number_, "Error: a texture coordinate needs a number");
    tex_coords_.push_back(coords);
    return true;
  }
  if (keyword == "f") return face(line);
  for (const char* silent : kSilentlyIgnored) {
    if (keyword == silent) return true;
  }
  // Lines, points, parameter-space vertices, curves and surfaces: the file
  // is still a model, without them.
  if (ignored_.size() < 16 || ignored_.count(std::string(keyword))) ++ignored_[std::string(keyword)];
  return true;
}

void Reader::warn_ignored() const {
  if (ignored_.empty()) return;
  std::string list;
  for (const auto& [keyword, count] : ignored_) {
    list += (list.empty() ? "" : ", ") + std::to_string(count) + " '" + keyword + "'";
  }
  krLog("%s: Warning: ignored what models cannot hold: %s", path_, list.c_str());
}

bool Reader::face(Line line) {
  size_t first = corners_.size();
  for (;;) {
    skip_blanks(&line);
    if (line.p == line.end) break;
    t_face_component corner;
    if (!(starts_index(line) || *line.p == '/') || !read_corner(&line, &corner)) {
      corners_.resize(first);
      return fail_line(line_number_, "Error: malformed face corner");
    }
    corner.v = absolute(corner.v, positions_.size());
    corner.vt = absolute(corner.vt, tex_coords_.size());
    corner.vn = absolute(corner.vn, normals_.size());
    corners_.push_back(corner);
  }
  size_t count = corners_.size() - first;
  if (count < 3) return fail_line(line_number_, "Error: a face needs three corners or more");
  triangles_ += static_cast<int64_t>(count) - 2;
  if (triangles_ > kMaxTriangles) return fail_line(line_number_, "Error: too many faces");
  polygons_.push_back({first, count, line_number_});
  return true;
}

bool Reader::build(KRWavefrontModel* model) const {
  if (polygons_.empty()) {
    krLog("%s: Error: no faces", path_);
    return false;
  }
  const bool has_normals = corners_[0].vn > 0;
  const bool has_tex_coords = corners_[0].vt > 0;
  // Every corner once, checked against its lists, before any is used.
  for (size_t f = 0; f < polygons_.size(); ++f) {
    const Polygon& polygon = polygons_[f];
    for (size_t k = 0; k < polygon.count; ++k) {
      const t_face_component& c = corners_[polygon.first + k];
      const char* missing = nullptr;
      if (!names(c.v, positions_)) {
        missing = "Error: missing vertex in face %zu, vertex %zu";
      } else if ((has_normals || c.vn > 0) && !names(c.vn, normals_)) {
        missing = "Error: missing normal in face %zu, t_vertex %zu";
      } else if ((has_tex_coords || c.vt > 0) && !names(c.vt, tex_coords_)) {
        missing = "Error: missing texture coords in face %zu, vertex %zu";
      }
      if (missing) {
        char what[96];
        snprintf(what, sizeof what, missing, f, k);
        return fail_line(polygon.line, what);
      }
    }
  }
  auto vertex = [&](const t_face_component& c) {
    KRVertData v;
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
    return v;
  };
  std::vector<KRVertData> vertices;
  vertices.reserve(static_cast<size_t>(triangles_) * 3);
  for (const Polygon& polygon : polygons_) {
    const t_face_component* c = &corners_[polygon.first];
    // A fan around the first corner, in the polygon's own order.
    for (size_t k = 1; k + 1 < polygon.count; ++k) {
      vertices.push_back(vertex(c[0]));
      vertices.push_back(vertex(c[k]));
      vertices.push_back(vertex(c[k + 1]));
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
