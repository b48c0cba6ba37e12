// FigureKind, the kind of a figure, and the caption that a figure is given.
//
// The kind of a figure: the element its body is (an image, a table, ...) or a free name. The
// kind selects the counter the figure is numbered on and the supplement it is referred to by.
//
// A figure kind is a descriptor reference or a shared text; copy it freely and share it across
// threads.
#pragma once

#include <string>
#include <variant>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/element.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/str.h"
#include "runel/library/foundations/value.h"
#include "runel/utils/hash.h"

namespace runel {

class FigureKind {
 public:
  static FigureKind elem(Element element) { return FigureKind(element); }
  static FigureKind name(Str name) { return FigureKind(std::move(name)); }

  // The element, or null for a name.
  const Element* as_elem() const { return std::get_if<Element>(&m_repr); }
  // The name, or null for an element.
  const Str* as_name() const { return std::get_if<Str>(&m_repr); }

  // The variant's index (element 0, name 1), then the element's name or the text.
  void hash(StableHasher& h) const;
  // "Elem(image)" or "Name(\"diagram\")".
  std::string debug() const;

  friend bool operator==(const FigureKind&, const FigureKind&) = default;

 private:
  explicit FigureKind(Element element) : m_repr(element) {}
  explicit FigureKind(Str name) : m_repr(std::move(name)) {}

  std::variant<Element, Str> m_repr;
};

// An element function (a function that is no element fails with "expected element") or a string;
// anything else fails with the mismatch naming function and string.
template <>
struct Reflect<FigureKind> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return Reflect<Func>::castable(v) || Reflect<Str>::castable(v); }
};
template <>
struct FromValue<FigureKind> {
  static HintedResult<FigureKind> from_value(Value v);
};
// An element becomes its element function, a name its string.
template <>
struct IntoValue<FigureKind> {
  static Value into_value(FigureKind v);
};

// The generated record (runel/library/gen/model/figure.gen.h) includes this header, so the
// caption is only declared here.
struct FigureCaption;

// A figure's caption: content that is a caption already is kept as it is, other content (also
// none, a string or a symbol) becomes the body of a new caption whose settings are all unset.
template <>
struct Reflect<Packed<FigureCaption>> {
  static CastInfo input() { return Reflect<Content>::input(); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return Reflect<Content>::castable(v); }
};
template <>
struct FromValue<Packed<FigureCaption>> {
  static HintedResult<Packed<FigureCaption>> from_value(Value v);
};
template <>
struct IntoValue<Packed<FigureCaption>> {
  static Value into_value(Packed<FigureCaption> v) { return Value(std::move(v).into_content()); }
};

}  // namespace runel
