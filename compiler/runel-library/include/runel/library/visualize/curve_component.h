// CurveComponent: one part of a curve, a move, line, quadratic or cubic segment or close, held as
// the content of its element.
//
// Copying shares the content; a component never changes once made.
#pragma once

#include <cstdint>
#include <string>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/content.h"
#include "runel/library/layout/axes.h"
#include "runel/library/visualize/point_value.h"
#include "runel/utils/hash.h"

namespace runel {

class CurveComponent {
 public:
  // In this order; the content holds the element of the tag.
  enum class Kind : uint8_t { Move, Line, Quad, Cubic, Close };

  // The content as it is when it is one of the five component elements, else "expecting a curve
  // element"; text, sequences and styled content are never components.
  static HintedResult<CurveComponent> try_from(Content content);

  Kind kind() const { return m_kind; }
  const Content& content() const { return m_content; }

  void hash(StableHasher& h) const;
  std::string debug() const;
  // The same kind and equal contents.
  friend bool operator==(const CurveComponent& a, const CurveComponent& b);

 private:
  CurveComponent(Kind kind, Content content) : m_kind(kind), m_content(std::move(content)) {}

  Kind m_kind;
  Content m_content;
};

// None, a symbol, a string or content, made content and then a component; messages name only
// `content`. A component turns back into its content.
template <>
struct Reflect<CurveComponent> {
  static CastInfo input() { return Reflect<Content>::input(); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return Reflect<Content>::castable(v); }
};
template <>
struct FromValue<CurveComponent> {
  static HintedResult<CurveComponent> from_value(Value v);
};
template <>
struct IntoValue<CurveComponent> {
  static Value into_value(CurveComponent component) { return Value(component.content()); }
};

}  // namespace runel
