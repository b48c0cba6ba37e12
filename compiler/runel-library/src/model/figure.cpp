#include "runel/library/model/figure.h"

#include <utility>

#include "runel/library/foundations/func.h"
#include "runel/library/gen/model/figure.gen.h"
#include "runel/utils/debug_str.h"

namespace runel {

void FigureKind::hash(StableHasher& h) const {
  h.write_usize(m_repr.index());
  if (const Element* element = as_elem()) {
    h.write_str(element->name());
    return;
  }
  stable_hash(h, *as_name());
}

std::string FigureKind::debug() const {
  if (const Element* element = as_elem()) return "Elem(" + std::string(element->name()) + ")";
  return "Name(" + debug_str(as_name()->view()) + ")";
}

CastInfo Reflect<FigureKind>::input() { return Reflect<Func>::input() + Reflect<Str>::input(); }

HintedResult<FigureKind> FromValue<FigureKind>::from_value(Value v) {
  // A symbol is a string here: a kind named by text is the common case, and no symbol holds an
  // element function.
  if (v.kind() == ValueKind::Func || v.kind() == ValueKind::Type) {
    Func func = RUNEL_TRY(FromValue<Func>::from_value(std::move(v)));
    std::optional<Element> element = func.element();
    if (!element) return Err(HintedString::new_("expected element"));
    return FigureKind::elem(*element);
  }
  if (Reflect<Str>::castable(v)) return FigureKind::name(RUNEL_TRY(FromValue<Str>::from_value(std::move(v))));
  return Err(Reflect<FigureKind>::input().error(v));
}

Value IntoValue<FigureKind>::into_value(FigureKind v) {
  if (const Element* element = v.as_elem()) return Value(Func::from(*element));
  return Value(*v.as_name());
}

HintedResult<Packed<FigureCaption>> FromValue<Packed<FigureCaption>>::from_value(Value v) {
  Content content = RUNEL_TRY(FromValue<Content>::from_value(std::move(v)));
  if (std::optional<Packed<FigureCaption>> caption = Packed<FigureCaption>::from(content)) return std::move(*caption);
  Span span = content.span();
  Content caption = pack(FigureCaption{std::nullopt, std::nullopt, std::move(content), std::nullopt, std::nullopt,
                                       std::nullopt, std::nullopt})
                        .spanned(span);
  return std::move(*Packed<FigureCaption>::from(std::move(caption)));
}


}  // namespace runel
