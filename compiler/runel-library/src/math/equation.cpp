/*
 * Builds equation elements from call arguments, fills in their supplement and locale, and answers
 * what counters, references and outlines ask about them. Math state such as size, variant and
 * cramping travels down the style chain as properties keyed by internal field numbers: a setter
 * makes one property and its getter searches the chain for it. The set rule seeds the size that
 * nested math then reads.
 */
#include "runel/library/math/equation.h"

#include <fmt/format.h>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/selector.h"
#include "runel/library/gen/layout/align.gen.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/introspection/counter.h"
#include "runel/library/text/text_elem.h"

namespace runel {

std::string_view debug_name(MathSize size) {
  switch (size) {
    case MathSize::ScriptScript: return "ScriptScript";
    case MathSize::Script: return "Script";
    case MathSize::Text: return "Text";
    case MathSize::Display: return "Display";
  }
  return "Text";
}

std::string_view debug_name(MathVariant variant) {
  switch (variant) {
    case MathVariant::Plain: return "Plain";
    case MathVariant::Fraktur: return "Fraktur";
    case MathVariant::SansSerif: return "SansSerif";
    case MathVariant::Monospace: return "Monospace";
    case MathVariant::DoubleStruck: return "DoubleStruck";
    case MathVariant::Chancery: return "Chancery";
    case MathVariant::Roundhand: return "Roundhand";
  }
  return "Plain";
}

std::string ScriptScale::debug() const { return fmt::format("({}, {})", script, script_script); }

SourceResult<Content> EquationElem::construct(Engine&, Args& args) {
  std::optional<bool> block = RUNEL_TRY(args.take_named<bool>("block"));
  // The outer optional tells whether the argument was given, the inner one whether it was none, so
  // an explicit none stays distinct from an omitted argument.
  std::optional<std::optional<Numbering>> numbering = RUNEL_TRY(args.take_named<std::optional<Numbering>>("numbering"));
  std::optional<EquationNumberAlign> number_align = RUNEL_TRY(args.take_named<EquationNumberAlign>("number-align"));
  std::optional<Smart<std::optional<Supplement>>> supplement =
      RUNEL_TRY(args.take_named<Smart<std::optional<Supplement>>>("supplement"));
  std::optional<std::optional<Str>> alt = RUNEL_TRY(args.take_named<std::optional<Str>>("alt"));
  Content body = RUNEL_TRY(args.expect_positional<Content>("body"));
  // The locale is left for synthesis to fill.
  return pack(EquationElem{std::move(block), std::move(numbering), number_align, std::move(supplement), std::move(alt),
                           std::move(body), std::nullopt});
}

namespace {

// Properties are found by vtable and field number, so a setter and its getter must use the same
// number and the same T.
template <class T>
Style internal_property(uint8_t field, T value) {
  return Property::make(EquationElem::vtable(), field, std::move(value));
}

template <class T>
std::optional<T> find_internal(StyleChain styles, uint8_t field) {
  return styles.find_copy<T>(EquationElem::vtable(), field);
}

}  // namespace

Style EquationElem::set_size(MathSize value) { return internal_property(kSizeInternal, value); }
std::optional<MathSize> EquationElem::find_size(StyleChain styles) {
  return find_internal<MathSize>(styles, kSizeInternal);
}
// With no size in the chain this yields Text; callers that must tell an unset size from a set one
// use find_size.
MathSize EquationElem::get_size(StyleChain styles) { return find_size(styles).value_or(MathSize::Text); }

Style EquationElem::set_variant(MathVariant value) { return internal_property(kVariantInternal, value); }
// There is no fallback here: nullopt means that no style has chosen a variant.
std::optional<MathVariant> EquationElem::get_variant(StyleChain styles) {
  return find_internal<MathVariant>(styles, kVariantInternal);
}

Style EquationElem::set_cramped(bool value) { return internal_property(kCrampedInternal, value); }
bool EquationElem::get_cramped(StyleChain styles) {
  return find_internal<bool>(styles, kCrampedInternal).value_or(false);
}

Style EquationElem::set_bold(bool value) { return internal_property(kBoldInternal, value); }
bool EquationElem::get_bold(StyleChain styles) { return find_internal<bool>(styles, kBoldInternal).value_or(false); }

Style EquationElem::set_italic(Smart<bool> value) { return internal_property(kItalicInternal, value); }
Smart<bool> EquationElem::get_italic(StyleChain styles) {
  return find_internal<Smart<bool>>(styles, kItalicInternal).value_or(Smart<bool>::auto_());
}

Style EquationElem::set_script_scale(ScriptScale value) { return internal_property(kScriptScaleInternal, value); }
ScriptScale EquationElem::get_script_scale(StyleChain styles) {
  return find_internal<ScriptScale>(styles, kScriptScaleInternal).value_or(ScriptScale{});
}

// A block equation stands alone: centred, kept on one page and left out of line numbering.
Styles EquationElem::show_set(const Content& elem, StyleChain styles) {
  bool block = unpack<EquationElem>(elem).block_with(styles);
  Styles out;
  if (block) {
    out.push(AlignElem::set_alignment(HAlignment::Center));
    out.push(BlockElem::set_breakable(false));
    out.push(ParLine::set_numbering(std::nullopt));
  }
  // Inline equations set Text explicitly, because one nested in display math would otherwise
  // inherit Display from the chain.
  out.push(set_size(block ? MathSize::Display : MathSize::Text));
  out.push(TextElem::set_weight(FontWeight{450}));
  out.push(TextElem::set_font(FontList{{FontFamily::with_coverage("New Computer Modern Math", std::nullopt)}}));
  return out;
}

SourceResult<void> EquationElem::synthesize(Content& elem, Engine& engine, StyleChain styles) {
  const EquationElem& equation = unpack<EquationElem>(elem);
  // Resolving comes first because it can fail, and an error then leaves elem unchanged. The
  // equation reference may point to the old box once unpack_mut has run, so it must not be read
  // after that.
  Content supplement =
      RUNEL_TRY(resolve_supplement_field(equation.supplement_with(styles), "equation", engine, styles, elem));
  // Copy on write: other handles onto the box keep the unsynthesized equation.
  EquationElem& out = unpack_mut<EquationElem>(elem);
  out.supplement = Smart<std::optional<Supplement>>::custom(Supplement::content(std::move(supplement)));
  out.locale = Locale::get_in(styles);
  return {};
}

// Only numbered block equations are counted and listed.
std::optional<CounterUpdate> EquationElem::count_update(const Content& elem) {
  if (!outline_outlined(elem)) return std::nullopt;
  return CounterUpdate();
}

// Reads with an empty chain, so styles around the equation have no effect. It relies on synthesize
// having stored the resolved supplement on the element.
Content EquationElem::ref_supplement(const Content& elem) {
  return stored_supplement(unpack<EquationElem>(elem).supplement_with(StyleChain()));
}

// The key names the element type alone, so all equations share one counter whichever element is
// passed in.
Counter EquationElem::ref_counter(const Content&) {
  return Counter(CounterKey::selector(Selector::elem(EquationElem::vtable())));
}

std::optional<Numbering> EquationElem::ref_numbering(const Content& elem) {
  return unpack<EquationElem>(elem).numbering_with(StyleChain());
}

// This test also decides counting through count_update, so a change here alters equation numbers
// as well as the outline. Like the other queries it sees no styles, only what the element itself
// yields.
bool EquationElem::outline_outlined(const Content& elem) {
  const EquationElem& equation = unpack<EquationElem>(elem);
  return equation.block_with(StyleChain()) && equation.numbering_with(StyleChain()).has_value();
}

uint64_t EquationElem::outline_level(const Content&) { return 1; }

// A supplement "Equation" and the number 3 give "Equation 3", joined by a no-break space so that a
// line cannot end between them. An empty supplement returns the number alone, without a leading
// space.
Content EquationElem::outline_prefix(const Content& elem, Content numbers) {
  Content supplement = ref_supplement(elem);
  if (supplement == Content::empty()) return numbers;
  return Content::sequence({std::move(supplement), TextElem::packed(Str("\u00A0")), std::move(numbers)});
}

Content EquationElem::outline_body(const Content&) { return Content::empty(); }

}  // namespace runel
