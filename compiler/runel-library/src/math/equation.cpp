#include "runel/library/math/equation.h"

#include <fmt/format.h>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/selector.h"
#include "runel/library/introspection/counter.h"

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
  std::optional<Value> numbering = RUNEL_TRY(args.take_named<Value>("numbering"));
  std::optional<EquationNumberAlign> number_align = RUNEL_TRY(args.take_named<EquationNumberAlign>("number-align"));
  std::optional<Value> supplement = RUNEL_TRY(args.take_named<Value>("supplement"));
  std::optional<std::optional<Str>> alt = RUNEL_TRY(args.take_named<std::optional<Str>>("alt"));
  Content body = RUNEL_TRY(args.expect_positional<Content>("body"));
  // The locale is left for synthesis to fill.
  return pack(EquationElem{std::move(block), std::move(numbering), number_align, std::move(supplement), std::move(alt),
                           std::move(body), std::nullopt});
}

namespace {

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
MathSize EquationElem::get_size(StyleChain styles) { return find_size(styles).value_or(MathSize::Text); }

Style EquationElem::set_variant(MathVariant value) { return internal_property(kVariantInternal, value); }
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

// TODO: equation numbering, supplements and their show-set come with equation layout; until then
// equations give no styles, keep their fields and never count.
Styles EquationElem::show_set(const Content&, StyleChain) { return Styles(); }
SourceResult<void> EquationElem::synthesize(Content&, Engine&, StyleChain) { return {}; }
std::optional<CounterUpdate> EquationElem::count_update(const Content&) { return std::nullopt; }
Content EquationElem::ref_supplement(const Content&) { return Content::empty(); }
Counter EquationElem::ref_counter(const Content&) {
  return Counter(CounterKey::selector(Selector::elem(EquationElem::vtable())));
}
std::optional<Numbering> EquationElem::ref_numbering(const Content&) { return std::nullopt; }
bool EquationElem::outline_outlined(const Content&) { return false; }
uint64_t EquationElem::outline_level(const Content&) { return 1; }
Content EquationElem::outline_prefix(const Content&, Content numbers) { return numbers; }
Content EquationElem::outline_body(const Content&) { return Content::empty(); }

}  // namespace runel
