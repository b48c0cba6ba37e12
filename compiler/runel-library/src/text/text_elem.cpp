#include "runel/library/text/text_elem.h"

#include <string_view>
#include <utility>

#include "runel/library/diag.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/content_repr.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/plain_text.h"
#include "runel/library/math/equation.h"
#include "runel/library/visualize/gradient.h"

namespace runel {

namespace {

void write_text(const Content& content, std::string& out) { out += unpack<TextElem>(content).text.view(); }
const PlainTextImpl kTextPlainText{write_text};

// Takes a named argument and pushes its property when it was given.
template <class T>
SourceResult<void> push_named(Args& args, Styles& styles, std::string_view name, Style (*setter)(T)) {
  std::optional<T> value = RUNEL_TRY(args.take_named<T>(name));
  if (value) styles.push(setter(std::move(*value)));
  return {};
}

// The spacing between CJK and Latin text is held as a value (auto or none): the argument must be
// one of the two, else the mismatch against the field's list, at the argument.
SourceResult<void> push_value(Args& args, Styles& styles, uint8_t field, Style (*setter)(Value),
                              bool (*accepts)(const Value&)) {
  std::optional<Spanned<Value>> value = RUNEL_TRY(args.take_named<Spanned<Value>>(TextElem::vtable().fields[field].name));
  if (!value) return {};
  if (!accepts(value->v)) {
    return Err(TextElem::vtable().fields[field].input().error(value->v).into_diagnostics(value->span));
  }
  styles.push(setter(std::move(value->v)));
  return {};
}

bool is_none_or_auto(const Value& v) { return v.is_none() || v.is_auto(); }

// A gradient or tiling on text is placed relative to the text's parent; its own box would be one
// glyph.
SourceResult<void> check_text_paint(const Spanned<Paint>& fill) {
  Smart<RelativeTo> relative = fill.v.relative();
  if (relative.is_custom() && relative.custom_value() == RelativeTo::Self_) {
    return Err(Diagnostics{
        CompilerDiagnostic::error_at_str(fill.span, "gradients and tilings on text must be relative to the parent")
            .and_hint_str("make sure to set `relative: auto` on your text fill")});
  }
  return {};
}

}  // namespace

const void* TextElem::capability_table(Capability) { return &kTextPlainText; }

SharedString TextElem::repr(const Content& content) { return repr_markup(unpack<TextElem>(content).text); }

Content TextElem::packed(SharedString text) { return pack(TextElem{std::move(text)}); }

// Every setting by name, in field order; the size and the fill may also stand as the first
// positional length or paint.
// TODO: the font families are checked against the font book (a warning for each unknown one)
// once fonts are loaded.
SourceResult<Styles> TextElem::set(Engine&, Args& args) {
  Styles styles;
  RUNEL_TRY(push_named(args, styles, "font", set_font));
  RUNEL_TRY(push_named(args, styles, "fallback", set_fallback));
  RUNEL_TRY(push_named(args, styles, "style", set_style));
  RUNEL_TRY(push_named(args, styles, "weight", set_weight));
  RUNEL_TRY(push_named(args, styles, "stretch", set_stretch));
  std::optional<TextSize> size = RUNEL_TRY(args.take_named_or_find<TextSize>("size"));
  if (size) styles.push(set_size(std::move(*size)));
  std::optional<Spanned<Paint>> fill = RUNEL_TRY(args.take_named_or_find<Spanned<Paint>>("fill"));
  if (fill) {
    RUNEL_TRY(check_text_paint(*fill));
    styles.push(set_fill(std::move(fill->v)));
  }
  RUNEL_TRY(push_named(args, styles, "stroke", set_stroke));
  RUNEL_TRY(push_named(args, styles, "tracking", set_tracking));
  RUNEL_TRY(push_named(args, styles, "spacing", set_spacing));
  RUNEL_TRY(push_value(args, styles, kCjkLatinSpacingField, set_cjk_latin_spacing, is_none_or_auto));
  RUNEL_TRY(push_named(args, styles, "baseline", set_baseline));
  RUNEL_TRY(push_named(args, styles, "overhang", set_overhang));
  RUNEL_TRY(push_named(args, styles, "top-edge", set_top_edge));
  RUNEL_TRY(push_named(args, styles, "bottom-edge", set_bottom_edge));
  RUNEL_TRY(push_named(args, styles, "lang", set_lang));
  RUNEL_TRY(push_named(args, styles, "region", set_region));
  RUNEL_TRY(push_named(args, styles, "script", set_script));
  RUNEL_TRY(push_named(args, styles, "dir", set_dir));
  RUNEL_TRY(push_named(args, styles, "hyphenate", set_hyphenate));
  RUNEL_TRY(push_named(args, styles, "costs", set_costs));
  RUNEL_TRY(push_named(args, styles, "kerning", set_kerning));
  RUNEL_TRY(push_named(args, styles, "alternates", set_alternates));
  RUNEL_TRY(push_named(args, styles, "stylistic-set", set_stylistic_set));
  RUNEL_TRY(push_named(args, styles, "ligatures", set_ligatures));
  RUNEL_TRY(push_named(args, styles, "discretionary-ligatures", set_discretionary_ligatures));
  RUNEL_TRY(push_named(args, styles, "historical-ligatures", set_historical_ligatures));
  RUNEL_TRY(push_named(args, styles, "number-type", set_number_type));
  RUNEL_TRY(push_named(args, styles, "number-width", set_number_width));
  RUNEL_TRY(push_named(args, styles, "slashed-zero", set_slashed_zero));
  RUNEL_TRY(push_named(args, styles, "fractions", set_fractions));
  RUNEL_TRY(push_named(args, styles, "features", set_features));
  RUNEL_TRY(push_named(args, styles, "variations", set_variations));
  return styles;
}

Abs TextElem::resolved_size(StyleChain styles) {
  Abs size = get_size(styles).length.abs;
  std::optional<MathSize> math = EquationElem::find_size(styles);
  if (math != MathSize::Script && math != MathSize::ScriptScript) return size;
  ScriptScale scale = EquationElem::get_script_scale(styles);
  double percent = math == MathSize::Script ? scale.script : scale.script_script;
  return size * (percent / 100.0);
}

Dir TextElem::resolved_dir(StyleChain styles) {
  Smart<Dir> dir = get_dir(styles).dir;
  if (dir.is_custom()) return dir.custom_value();
  return get_lang(styles).is_rtl() ? Dir::RTL : Dir::LTR;
}

}  // namespace runel
