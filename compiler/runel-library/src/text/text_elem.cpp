/*
 * Turns the arguments of a text rule into style properties and reads such properties back from a
 * style chain. `set` takes the settings in field order and pushes one property for each that was
 * given; `construct` runs `set` and then applies the styles to its body. The internal properties
 * have setters and getters of their own: weight deltas, italic toggles and decorations are folded
 * over nested styles, the others are looked up without folding. The resolving functions combine
 * settings into the size, direction and edges to use.
 */
#include "runel/library/text/text_elem.h"

#include <string_view>
#include <utility>

#include "runel/library/diag.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/sink.h"
#include "runel/library/engine/world.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/content_repr.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/math/equation.h"
#include "runel/library/text/font/font.h"
#include "runel/library/text/font/font_book.h"
#include "runel/library/visualize/gradient.h"

namespace runel {

// An edge is a length or a metric, so the metric is dereferenced only when there is no length. A
// length is its em part at `size` plus its absolute part, and the bottom one is negated: 0.5em +
// 1pt at 10pt gives 6pt as the top edge and -6pt as the bottom edge.
std::pair<Abs, Abs> text_edges(const FontInstance& font, const TopEdge& top, const BottomEdge& bottom, Abs size,
                               const TextEdgeBounds& bounds) {
  Abs top_edge = top.as_length() ? top.as_length()->em.at(size) + top.as_length()->abs
                                 : font.top_edge(*top.as_metric(), size, bounds);
  Abs bottom_edge = bottom.as_length() ? -(bottom.as_length()->em.at(size) + bottom.as_length()->abs)
                                       : font.bottom_edge(*bottom.as_metric(), size, bounds);
  return {top_edge, bottom_edge};
}

namespace {

// Takes a named argument and pushes its property when it was given.
template <class T>
SourceResult<void> push_named(Args& args, Styles& styles, std::string_view name, Style (*setter)(T)) {
  std::optional<T> value = RUNEL_TRY(args.take_named<T>(name));
  // An absent argument pushes nothing, not a default, so that a value set further out still holds.
  if (value) styles.push(setter(std::move(*value)));
  return {};
}

// The spacing between CJK and Latin text is held as a value (auto or none): the argument must be
// one of the two, else the mismatch against the field's list, at the argument.
SourceResult<void> push_value(Args& args, Styles& styles, uint8_t field, Style (*setter)(Value),
                              bool (*accepts)(const Value&)) {
  // The name and the expected input both come from the field's table entry, so `field` and
  // `setter` must belong to the same property.
  std::optional<Spanned<Value>> value = RUNEL_TRY(args.take_named<Spanned<Value>>(TextElem::vtable().fields[field].name));
  if (!value) return {};
  if (!accepts(value->v)) {
    return Err(TextElem::vtable().fields[field].input().error(value->v).into_diagnostics(value->span));
  }
  styles.push(setter(std::move(value->v)));
  return {};
}

bool is_none_or_auto(const Value& v) { return v.is_none() || v.is_auto(); }

// Runs the steps in turn until one fails or no arguments are left to take.
template <class... Steps>
SourceResult<void> while_given(Args& args, Steps... steps) {
  SourceResult<void> failed;
  // Returning false ends the `&&` fold below, which runs the steps from left to right. Running out
  // of arguments and failing both stop it, but only a failure is stored in `failed`, which
  // otherwise stays ok.
  auto run = [&](auto& step) {
    if (args.items().empty()) return false;
    SourceResult<void> done = step();
    if (done.is_ok()) return true;
    failed = std::move(done);
    return false;
  };
  (void)(run(steps) && ...);
  return failed;
}

// A gradient or tiling on text is placed relative to the text's parent; its own box would be one
// glyph.
SourceResult<void> check_text_paint(const Spanned<Paint>& fill) {
  // A paint whose `relative` is auto passes; only an explicit `Self_` is refused.
  Smart<RelativeTo> relative = fill.v.relative();
  if (relative.is_custom() && relative.custom_value() == RelativeTo::Self_) {
    return Err(Diagnostics{
        CompilerDiagnostic::error_at_str(fill.span, "gradients and tilings on text must be relative to the parent")
            .and_hint_str("make sure to set `relative: auto` on your text fill")});
  }
  return {};
}

// Families the book lacks stay in the list (a later fallback may still serve the text) but are
// worth a warning: the name is usually misspelled.
void warn_unknown_families(Engine& engine, const Spanned<FontList>& font) {
  // Without a world there is no book to look in, and so no warning.
  if (!engine.world) return;
  const FontBook& book = engine.world->book();
  for (const FontFamily& family : font.v.families) {
    if (!book.family(family.as_str()).empty()) continue;
    // One warning for each unknown family, all at the span of the whole font argument.
    engine.sink.warn(CompilerDiagnostic::warning_at(font.span, SharedString("unknown font family: " + std::string(family.as_str()))));
  }
}

}  // namespace

std::string_view debug_name(Smallcaps smallcaps) { return smallcaps == Smallcaps::All ? "All" : "Minuscules"; }
std::string_view debug_name(ScriptKind kind) { return kind == ScriptKind::Sub ? "Sub" : "Super"; }

// Takes in the same four fields that `debug` prints. A new field has to be added here too, or
// settings that differ only in it would hash alike.
void ShiftSettings::hash(StableHasher& h) const {
  h.write_u8(typographic ? 1 : 0);
  stable_hash(h, shift);
  stable_hash(h, size);
  h.write_u8(static_cast<uint8_t>(kind));
}

std::string ShiftSettings::debug() const {
  return fmt::format("ShiftSettings(typographic: {}, shift: {}, size: {}, kind: {})", typographic,
                     shift ? shift->debug() : "None", size ? size->debug() : "None", debug_name(kind));
}

Style TextElem::set_span_offset(uint64_t value) { return Property::make(vtable(), kSpanOffsetInternal, value); }
uint64_t TextElem::get_span_offset(StyleChain styles) {
  return styles.find_copy<uint64_t>(vtable(), kSpanOffsetInternal).value_or(0);
}

Style TextElem::set_weight_delta(int64_t value) { return Property::make(vtable(), kWeightDeltaInternal, value); }
// Nested deltas add up: 300 inside 300 gives 600. Without any the result is 0.
int64_t TextElem::get_weight_delta(StyleChain styles) {
  // Saturating, so that no nesting of strong can overflow.
  return styles.get_folded<int64_t>(vtable(), kWeightDeltaInternal, 0, [](int64_t inner, int64_t outer) {
    int64_t sum = 0;
    // A sum can overflow only when both numbers have the same sign, so the sign of `inner` tells
    // which limit to stop at.
    if (__builtin_add_overflow(inner, outer, &sum)) return inner > 0 ? INT64_MAX : INT64_MIN;
    return sum;
  });
}

Style TextElem::set_italic_toggle(bool value) { return Property::make(vtable(), kItalicToggleInternal, value); }
bool TextElem::get_italic_toggle(StyleChain styles) {
  // Exclusive or: a toggle inside another cancels it, and an odd number of them gives true.
  return styles.get_folded<bool>(vtable(), kItalicToggleInternal, false,
                                 [](bool inner, bool outer) { return inner != outer; });
}

// Stored as a list of one, so that `get_deco` can join the lists of nested styles.
Style TextElem::set_deco(Decoration value) {
  return Property::make(vtable(), kDecoInternal, std::vector<Decoration>{std::move(value)});
}
std::vector<Decoration> TextElem::get_deco(StyleChain styles) {
  return styles.get_folded<std::vector<Decoration>>(
      vtable(), kDecoInternal, {}, [](std::vector<Decoration> inner, std::vector<Decoration> outer) {
        // The inner decorations are appended to the outer ones, so the result runs from the
        // outermost to the innermost: a strike inside an underline gives underline, strike.
        outer.insert(outer.end(), std::make_move_iterator(inner.begin()), std::make_move_iterator(inner.end()));
        return outer;
      });
}

Style TextElem::set_smallcaps(Smallcaps value) { return Property::make(vtable(), kSmallcapsInternal, value); }
// Empty when nothing set it. Nested values are not combined, unlike the folded properties above.
std::optional<Smallcaps> TextElem::get_smallcaps(StyleChain styles) {
  return styles.find_copy<Smallcaps>(vtable(), kSmallcapsInternal);
}

Style TextElem::set_shift_settings(ShiftSettings value) { return Property::make(vtable(), kShiftSettingsInternal, value); }
std::optional<ShiftSettings> TextElem::get_shift_settings(StyleChain styles) {
  return styles.find_copy<ShiftSettings>(vtable(), kShiftSettingsInternal);
}

void TextElem::plain_text(const Content& elem, std::string& out) { out += unpack<TextElem>(elem).text.view(); }

SharedString TextElem::repr(const Content& content) { return repr_markup(unpack<TextElem>(content).text); }

Content TextElem::packed(SharedString text) { return pack(TextElem{std::move(text)}); }

// Every setting by name, in field order; the size and the fill may also stand as the first
// positional length or paint.
SourceResult<Styles> TextElem::set(Engine& engine, Args& args) {
  Styles styles;
  // Taken with its span, which the warning about unknown families needs.
  std::optional<Spanned<FontList>> font = RUNEL_TRY(args.take_named<Spanned<FontList>>("font"));
  if (font) {
    warn_unknown_families(engine, *font);
    styles.push(set_font(std::move(font->v)));
  }
  RUNEL_TRY(push_named(args, styles, "fallback", set_fallback));
  RUNEL_TRY(push_named(args, styles, "style", set_style));
  RUNEL_TRY(push_named(args, styles, "weight", set_weight));
  RUNEL_TRY(push_named(args, styles, "stretch", set_stretch));
  std::optional<TextSize> size = RUNEL_TRY(args.take_named_or_find<TextSize>("size"));
  // An absent size pushes nothing, as in `push_named`.
  if (size) styles.push(set_size(std::move(*size)));
  // The fields after the last one given have nothing to find, and most rules give one or two.
  if (args.items().empty()) return styles;
  std::optional<Spanned<Paint>> fill = RUNEL_TRY(args.take_named_or_find<Spanned<Paint>>("fill"));
  if (fill) {
    // Checked before the push: a fill relative to itself ends the rule with an error.
    RUNEL_TRY(check_text_paint(*fill));
    styles.push(set_fill(std::move(fill->v)));
  }
  // A step's position is its field's place in the order, and so decides which of several bad
  // arguments is reported. A positional argument still waiting, such as the body in `construct`,
  // keeps the list from being empty, so all the steps then run.
  RUNEL_TRY(while_given(
      args,
      [&] { return push_named(args, styles, "stroke", set_stroke); },
      [&] { return push_named(args, styles, "tracking", set_tracking); },
      [&] { return push_named(args, styles, "spacing", set_spacing); },
      [&] { return push_value(args, styles, kCjkLatinSpacingField, set_cjk_latin_spacing, is_none_or_auto); },
      [&] { return push_named(args, styles, "baseline", set_baseline); },
      [&] { return push_named(args, styles, "overhang", set_overhang); },
      [&] { return push_named(args, styles, "top-edge", set_top_edge); },
      [&] { return push_named(args, styles, "bottom-edge", set_bottom_edge); },
      [&] { return push_named(args, styles, "lang", set_lang); },
      [&] { return push_named(args, styles, "region", set_region); },
      [&] { return push_named(args, styles, "script", set_script); },
      [&] { return push_named(args, styles, "dir", set_dir); },
      [&] { return push_named(args, styles, "hyphenate", set_hyphenate); },
      [&] { return push_named(args, styles, "costs", set_costs); },
      [&] { return push_named(args, styles, "kerning", set_kerning); },
      [&] { return push_named(args, styles, "alternates", set_alternates); },
      [&] { return push_named(args, styles, "stylistic-set", set_stylistic_set); },
      [&] { return push_named(args, styles, "ligatures", set_ligatures); },
      [&] { return push_named(args, styles, "discretionary-ligatures", set_discretionary_ligatures); },
      [&] { return push_named(args, styles, "historical-ligatures", set_historical_ligatures); },
      [&] { return push_named(args, styles, "number-type", set_number_type); },
      [&] { return push_named(args, styles, "number-width", set_number_width); },
      [&] { return push_named(args, styles, "slashed-zero", set_slashed_zero); },
      [&] { return push_named(args, styles, "fractions", set_fractions); },
      [&] { return push_named(args, styles, "features", set_features); },
      [&] { return push_named(args, styles, "variations", set_variations); }));
  return styles;
}

SourceResult<Content> TextElem::construct(Engine& engine, Args& args) {
  // Must come before the body is taken, since `set` also removes a positional size or fill: in
  // `text(12pt)[Hi]` the length has to be gone when the body is asked for.
  Styles styles = RUNEL_TRY(set(engine, args));
  Content body = RUNEL_TRY(args.expect_positional<Content>("body"));
  return std::move(body).styled_with_map(std::move(styles));
}

// The size with the shrinking of math scripts applied: 10pt text in script size with a script
// scale of 70 gives 7pt.
Abs TextElem::resolved_size(StyleChain styles) {
  // Only the absolute part of the length is used here; an em part is not looked at.
  Abs size = get_size(styles).length.abs;
  std::optional<MathSize> math = EquationElem::find_size(styles);
  // An empty `math` differs from both values, so text outside equations returns here as well.
  if (math != MathSize::Script && math != MathSize::ScriptScript) return size;
  ScriptScale scale = EquationElem::get_script_scale(styles);
  double percent = math == MathSize::Script ? scale.script : scale.script_script;
  return size * (percent / 100.0);
}

// An explicit direction wins; with auto the language decides, and the result is then horizontal,
// RTL or LTR.
Dir TextElem::resolved_dir(StyleChain styles) {
  Smart<Dir> dir = get_dir(styles).dir;
  if (dir.is_custom()) return dir.custom_value();
  return get_lang(styles).is_rtl() ? Dir::RTL : Dir::LTR;
}

}  // namespace runel
