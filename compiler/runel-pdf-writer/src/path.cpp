/*
 * Builds vector paths as two parallel lists, one of verbs and one of plain floats. Move and line
 * add two floats, a cubic six and a close none, so a reader must walk both lists in step. The
 * builder appends to one path and hands it over at the end.
 */
#include <cmath>

#include "runel/pdf_writer/paint.h"

namespace runel::pdf_writer {

Path Path::transformed(const Transform& t) const {
  Path out = *this;
  for (size_t i = 0; i + 1 < out.m_points.size(); i += 2) {
    float x = m_points[i], y = m_points[i + 1];
    out.m_points[i] = t.a * x + t.c * y + t.e;
    out.m_points[i + 1] = t.b * x + t.d * y + t.f;
  }
  return out;
}

// Both counts come on top of what is already stored, and points counts floats, so a cubic needs 6.
void PathBuilder::reserve(size_t verbs, size_t points) {
  m_path.m_verbs.reserve(m_path.m_verbs.size() + verbs);
  m_path.m_points.reserve(m_path.m_points.size() + points);
}

void PathBuilder::move_to(float x, float y) {
  m_path.m_verbs.push_back(Path::Verb::Move);
  m_path.m_points.insert(m_path.m_points.end(), {x, y});
}

void PathBuilder::line_to(float x, float y) {
  m_path.m_verbs.push_back(Path::Verb::Line);
  m_path.m_points.insert(m_path.m_points.end(), {x, y});
}

void PathBuilder::cubic_to(float x1, float y1, float x2, float y2, float x, float y) {
  m_path.m_verbs.push_back(Path::Verb::Cubic);
  m_path.m_points.insert(m_path.m_points.end(), {x1, y1, x2, y2, x, y});
}

void PathBuilder::close() { m_path.m_verbs.push_back(Path::Verb::Close); }

bool PathBuilder::rect(float x, float y, float w, float h) { return rect_transformed(x, y, w, h, Transform()); }

bool PathBuilder::rect_transformed(float x, float y, float w, float h, const Transform& t) {
  // Tested before anything is appended, so a refused rectangle leaves the path unchanged. Zero
  // sizes pass.
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h) || w < 0 || h < 0)
    return false;
  // Each corner is mapped by itself, so a rotation or skew gives a true parallelogram.
  auto map = [&](float px, float py) { return std::pair{t.a * px + t.c * py + t.e, t.b * px + t.d * py + t.f}; };
  auto [x0, y0] = map(x, y);
  auto [x1, y1] = map(x + w, y);
  auto [x2, y2] = map(x + w, y + h);
  auto [x3, y3] = map(x, y + h);
  move_to(x0, y0);
  line_to(x1, y1);
  line_to(x2, y2);
  line_to(x3, y3);
  close();
  return true;
}

Path PathBuilder::finish() && { return std::move(m_path); }

}  // namespace runel::pdf_writer
