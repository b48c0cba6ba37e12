#include "runel/library/model/figure.h"

#include <utility>

#include "runel/library/foundations/func.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/selector.h"
#include "runel/library/gen/layout/align.gen.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/model/figure.gen.h"
#include "runel/library/introspection/counter.h"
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


Styles FigureElem::show_set(const Content&, StyleChain) {
  Styles out;
  out.push(BlockElem::set_breakable(false));
  out.push(AlignElem::set_alignment(Alignment(HAlignment::Center)));
  return out;
}

std::optional<CounterUpdate> FigureElem::count_update(const Content& elem) {
  if (!unpack<FigureElem>(elem).numbering_with(StyleChain())) return std::nullopt;
  return CounterUpdate();
}

// TODO: figure synthesis (kind, supplement, numbering, counter, caption) comes with figure layout;
// until then a figure keeps its fields as given and references read those.
SourceResult<void> FigureElem::synthesize(Content&, Engine&, StyleChain) { return {}; }

Content FigureElem::ref_supplement(const Content& elem) {
  return stored_supplement(unpack<FigureElem>(elem).supplement_with(StyleChain()));
}

Counter FigureElem::ref_counter(const Content&) {
  return Counter(CounterKey::selector(Selector::elem(FigureElem::vtable())));
}

std::optional<Numbering> FigureElem::ref_numbering(const Content& elem) {
  return unpack<FigureElem>(elem).numbering_with(StyleChain());
}

bool FigureElem::outline_outlined(const Content& elem) { return unpack<FigureElem>(elem).outlined_with(StyleChain()); }

uint64_t FigureElem::outline_level(const Content&) { return 1; }

Content FigureElem::outline_prefix(const Content&, Content numbers) { return numbers; }

Content FigureElem::outline_body(const Content& elem) {
  const FigureElem& figure = unpack<FigureElem>(elem);
  std::optional<Packed<FigureCaption>> caption = figure.caption_with(StyleChain());
  return caption ? (*caption)->body : Content::empty();
}

// TODO: caption separators resolve with figure layout.
SourceResult<void> FigureCaption::synthesize(Content&, Engine&, StyleChain) { return {}; }

}  // namespace runel
