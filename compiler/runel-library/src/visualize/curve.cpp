/*
 * Builds and compares lists of drawing steps, and recognises the content elements that describe
 * such steps. The shape builders append a move and then lines or cubics to the item list, which
 * translation, equality, hashing and debug output walk in order. These walks read only as many
 * points as an item reports, so its other slots have no effect. Curve components take a separate
 * path: a value is cast to content, and the type of its element decides the component's kind.
 */
#include "runel/library/visualize/curve.h"

#include <bit>
#include <utility>

#include "runel/library/visualize/curve_component.h"
#include "runel/utils/hash.h"

#include "runel/library/gen/visualize/curve.gen.h"

namespace runel {

bool operator==(const CurveItem& a, const CurveItem& b) {
  if (a.kind != b.kind) return false;
  // The kinds are equal by now, so the point count of `a` serves for `b` too.
  for (size_t i = 0; i < a.point_count(); i++) {
    if (a.points[i] != b.points[i]) return false;
  }
  return true;
}

Curve Curve::rect(Size size) {
  Curve curve;
  // Five items: the move, three lines, and the close that draws the fourth side.
  curve.items.reserve(5);
  curve.move_(Point::zero());
  curve.line(Point(size.x, Abs::zero()));
  curve.line(Point(size.x, size.y));
  curve.line(Point(Abs::zero(), size.y));
  curve.close();
  return curve;
}

Curve Curve::ellipse(Size size) {
  // The control distance of a quarter circle's one-cubic approximation.
  constexpr double m = 0.551784;
  Abs rx = size.x * 0.5;
  Abs ry = size.y * 0.5;
  Abs mx = rx * m;
  Abs my = ry * m;
  Abs zero = Abs::zero();
  Curve curve;
  curve.items.reserve(5);
  // Runs from (0, ry) through (rx, 0), (2rx, ry) and (rx, 2ry) back to the start, without a close
  // item. For a size of 100 by 100, the first cubic has its control points near (0, 22.41) and
  // (22.41, 0).
  curve.move_(Point(zero, ry));
  curve.cubic(Point(zero, ry - my), Point(rx - mx, zero), Point(rx, zero));
  curve.cubic(Point(rx + mx, zero), Point(rx * 2.0, ry - my), Point(rx * 2.0, ry));
  curve.cubic(Point(rx * 2.0, ry + my), Point(rx + mx, ry * 2.0), Point(rx, ry * 2.0));
  curve.cubic(Point(rx - mx, ry * 2.0), Point(zero, ry + my), Point(zero, ry));
  return curve;
}

void Curve::translate(Point offset) {
  if (offset.x.is_zero() && offset.y.is_zero()) return;
  for (CurveItem& item : items) {
    for (size_t i = 0; i < item.point_count(); i++) {
      item.points[i] = Point(item.points[i].x + offset.x, item.points[i].y + offset.y);
    }
  }
}

void Curve::hash(StableHasher& h) const {
  h.write_length_prefix(items.size());
  for (const CurveItem& item : items) {
    h.write_usize(static_cast<uint64_t>(item.kind));
    for (size_t i = 0; i < item.point_count(); i++) {
      h.write_u64(std::bit_cast<uint64_t>(item.points[i].x.to_raw()));
      h.write_u64(std::bit_cast<uint64_t>(item.points[i].y.to_raw()));
    }
  }
}

std::string Curve::debug() const {
  // Indexed by the item's kind, so the names have to follow the order of that enum.
  static constexpr const char* kNames[] = {"Move", "Line", "Cubic", "Close"};
  std::string out = "Curve([";
  for (size_t i = 0; i < items.size(); i++) {
    const CurveItem& item = items[i];
    if (i > 0) out += ", ";
    out += kNames[static_cast<size_t>(item.kind)];
    if (item.kind == CurveItem::Kind::Close) continue;
    out += "(";
    for (size_t p = 0; p < item.point_count(); p++) {
      if (p > 0) out += ", ";
      out += item.points[p].debug();
    }
    out += ")";
  }
  return out + "])";
}

HintedResult<CurveComponent> CurveComponent::try_from(Content content) {
  const ContentVtable* element = &content.vtable();
  // The index of the match becomes the Kind, so this order has to agree with the enum.
  const ContentVtable* kinds[] = {&CurveMove::vtable(), &CurveLine::vtable(), &CurveQuad::vtable(),
                                  &CurveCubic::vtable(), &CurveClose::vtable()};
  for (size_t i = 0; i < std::size(kinds); i++) {
    if (element == kinds[i]) return CurveComponent(static_cast<Kind>(i), std::move(content));
  }
  return Err(HintedString::new_(SharedString("expecting a curve element")));
}

void CurveComponent::hash(StableHasher& h) const {
  h.write_u8(static_cast<uint8_t>(m_kind));
  m_content.hash(h);
}

std::string CurveComponent::debug() const { return m_content.debug(); }

bool operator==(const CurveComponent& a, const CurveComponent& b) {
  return a.m_kind == b.m_kind && a.m_content == b.m_content;
}

HintedResult<CurveComponent> FromValue<CurveComponent>::from_value(Value v) {
  // A value that is not content fails here; content of another element fails in `try_from`.
  Content content = RUNEL_TRY(runel::from_value<Content>(std::move(v)));
  return CurveComponent::try_from(std::move(content));
}

}  // namespace runel
