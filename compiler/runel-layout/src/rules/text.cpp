// Rules of text styling: the body with one text property added, which shaping reads later.
#include "rules.h"

#include <cmath>
#include <optional>
#include <utility>

#include "runel/layout/side_strokes.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/model/emph.gen.h"
#include "runel/library/gen/model/link.gen.h"
#include "runel/library/gen/model/strong.gen.h"
#include "runel/library/gen/text/deco.gen.h"
#include "runel/library/gen/text/shift.gen.h"
#include "runel/library/gen/text/smallcaps.gen.h"
#include "runel/library/text/deco.h"
#include "runel/library/model/link.h"
#include "runel/library/text/text_elem.h"

namespace runel::rules {

// The delta is read through the style chain, and the weight change is set on a styled copy of the
// body, so the element itself stays as it was.
SourceResult<Content> show_strong(const Content& content, Engine&, StyleChain styles) {
  const StrongElem& elem = unpack<StrongElem>(content);
  return Content(elem.body).styled_with_property(TextElem::set_weight_delta(elem.delta_with(styles)));
}

// The toggle is the same for each emphasis, so neither the element's fields nor the styles are
// consulted.
SourceResult<Content> show_emph(const Content& content, Engine&, StyleChain) {
  return Content(unpack<EmphElem>(content).body).styled_with_property(TextElem::set_italic_toggle(true));
}

namespace {

// A length in ems of the text size: its absolute part divided by the size (nothing when the size
// is zero), plus its own ems.
double in_ems(const Length& length, Abs font_size) {
  // A zero size divides to an infinity or a NaN, and both become 0, which leaves only the em part.
  // At a size of 12pt, a length of 6pt + 0.5em gives 0.5 + 0.5 = 1.0.
  double q = length.abs.to_raw() / font_size.to_raw();
  if (!std::isfinite(q)) q = 0.0;
  // The quotient is finite by now, so the last guard acts only on an em part that is itself NaN;
  // an infinite em part passes through.
  double v = q + length.em.get();
  return std::isnan(v) ? 0.0 : v;
}

// The body belongs to the packed element and comes by const reference, so a copy is styled. The
// decoration is moved in, which is why callers build it in place.
Content set_text_deco(const Content& body, Decoration deco) {
  return Content(body).styled_with_property(TextElem::set_deco(std::move(deco)));
}

// An automatic stroke becomes a default-constructed one instead of a missing one, so a line has a
// stroke value in either case.
BasicStroke<Abs> line_stroke(const Smart<Stroke>& stroke, StyleChain styles) {
  return stroke.is_custom() ? stroke.custom_value().resolve(styles) : BasicStroke<Abs>();
}

// Automatic stays an empty optional, so a later reader can still tell it from an explicit offset
// of zero.
std::optional<Abs> line_offset(const Smart<Length>& offset, StyleChain styles) {
  if (offset.is_auto()) return std::nullopt;
  return offset.custom_value().resolve(styles);
}

}  // namespace

// Turns the baseline and size of a script into em-based settings, measured against the text size
// in force around the script. An automatic baseline or size leaves its setting at the default of
// ShiftSettings. At a text size of 12pt, a baseline of -3pt is -0.25em downward and so is stored
// as a shift of 0.25em upward.
Content apply_script_shift(StyleChain styles, Content body, bool typographic, const Smart<Length>& baseline,
                           const Smart<Length>& size, ScriptKind kind) {
  Abs font_size = TextElem::get_size(styles).length.abs;
  ShiftSettings settings;
  settings.typographic = typographic;
  settings.kind = kind;
  // The baseline is a downward shift; the settings hold the upward one.
  if (baseline.is_custom()) settings.shift = Em(0.0 - in_ems(baseline.custom_value(), font_size));
  // No sign change here, unlike the shift: 9pt at a text size of 12pt is stored as 0.75em.
  if (size.is_custom()) settings.size = Em(in_ems(size.custom_value(), font_size));
  return std::move(body).styled_with_property(TextElem::set_shift_settings(settings));
}

namespace {

// Shared by subscript and superscript, whose elements offer the same accessors; only the kind
// passed in tells them apart.
template <class Script>
Content show_script(const Content& content, StyleChain styles, ScriptKind kind) {
  const Script& elem = unpack<Script>(content);
  Smart<TextSize> size = elem.size_with(styles);
  // The size field wraps its length in a TextSize, so a custom one is unwrapped and an automatic
  // one is rebuilt as an automatic length, keeping the distinction that apply_script_shift tests.
  return apply_script_shift(styles, elem.body, elem.typographic_with(styles), elem.baseline_with(styles),
                            size.is_custom() ? Smart<Length>::custom(size.custom_value().length) : Smart<Length>(),
                            kind);
}

}  // namespace

SourceResult<Content> show_sub(const Content& content, Engine&, StyleChain styles) {
  return show_script<SubElem>(content, styles, ScriptKind::Sub);
}

SourceResult<Content> show_super(const Content& content, Engine&, StyleChain styles) {
  return show_script<SuperElem>(content, styles, ScriptKind::Super);
}

SourceResult<Content> show_smallcaps(const Content& content, Engine&, StyleChain styles) {
  const SmallcapsElem& elem = unpack<SmallcapsElem>(content);
  Smallcaps mode = elem.all_with(styles) ? Smallcaps::All : Smallcaps::Minuscules;
  return Content(elem.body).styled_with_property(TextElem::set_smallcaps(mode));
}

SourceResult<Content> show_underline(const Content& content, Engine&, StyleChain styles) {
  const UnderlineElem& elem = unpack<UnderlineElem>(content);
  // The values are positional: stroke, offset, evade, background. Stroke and offset are resolved
  // against the styles here, so the stored line has absolute lengths for both.
  DecorationLine::Underline line{line_stroke(elem.stroke_with(styles), styles), line_offset(elem.offset_with(styles), styles),
                                 elem.evade_with(styles), elem.background_with(styles)};
  return set_text_deco(elem.body, Decoration{{std::move(line)}, elem.extent_with(styles).resolve(styles)});
}

SourceResult<Content> show_overline(const Content& content, Engine&, StyleChain styles) {
  const OverlineElem& elem = unpack<OverlineElem>(content);
  DecorationLine::Overline line{line_stroke(elem.stroke_with(styles), styles), line_offset(elem.offset_with(styles), styles),
                                elem.evade_with(styles), elem.background_with(styles)};
  return set_text_deco(elem.body, Decoration{{std::move(line)}, elem.extent_with(styles).resolve(styles)});
}

SourceResult<Content> show_strike(const Content& content, Engine&, StyleChain styles) {
  const StrikeElem& elem = unpack<StrikeElem>(content);
  // This line type takes three values: there is no evade setting between offset and background as
  // there is for underlines and overlines.
  DecorationLine::Strikethrough line{line_stroke(elem.stroke_with(styles), styles),
                                     line_offset(elem.offset_with(styles), styles), elem.background_with(styles)};
  return set_text_deco(elem.body, Decoration{{std::move(line)}, elem.extent_with(styles).resolve(styles)});
}

SourceResult<Content> show_highlight(const Content& content, Engine&, StyleChain styles) {
  const HighlightElem& elem = unpack<HighlightElem>(content);
  // Each side is an optional inside an optional: the outer one tells whether the side was given,
  // the inner one whether it has a stroke. The lambda folds both empty cases into no stroke. It
  // moves the strokes out, so the resolved sides must not be read again afterwards.
  Sides<SideStroke<BasicStroke<Abs>>> resolved = resolve_side_strokes(elem.stroke_with(styles), styles);
  auto present = [](SideStroke<BasicStroke<Abs>>& side) {
    return side ? std::move(*side) : std::optional<BasicStroke<Abs>>();
  };
  Sides<std::optional<FixedStroke>> stroke = side_strokes_unwrap_or_default(Sides<std::optional<BasicStroke<Abs>>>(
      present(resolved.left), present(resolved.top), present(resolved.right), present(resolved.bottom)));
  Corners<std::optional<Rel<Length>>> radius = elem.radius_with(styles);
  // A corner without a radius counts as zero, so the decoration has a value for all four corners.
  auto corner = [&](const std::optional<Rel<Length>>& r) { return r ? r->resolve(styles) : Rel<Abs>(); };
  DecorationLine::Highlight line{
      .fill = elem.fill_with(styles),
      .stroke = std::move(stroke),
      .top_edge = elem.top_edge_with(styles),
      .bottom_edge = elem.bottom_edge_with(styles),
      .radius = Corners<Rel<Abs>>(corner(radius.top_left), corner(radius.top_right), corner(radius.bottom_right),
                                  corner(radius.bottom_left)),
  };
  return set_text_deco(elem.body, Decoration{{std::move(line)}, elem.extent_with(styles).resolve(styles)});
}

// The destination has to be resolved first, because the alternative text is asked of the resolved
// one. Either step can fail, and the error is then returned before any content is built.
SourceResult<Content> show_link(const Content& content, Engine& engine, StyleChain styles) {
  const LinkElem& elem = unpack<LinkElem>(content);
  Span span = content.span();
  Destination dest = RUNEL_TRY(elem.dest.resolve_early(engine, span));
  SharedString alt = RUNEL_TRY(dest.alt_text(engine, styles, span));
  // The body goes inside a marker with the alternative text and the link's own span. The current
  // destination is set as a property on that marker, so it covers the whole body.
  return pack(LinkMarker{elem.body, std::move(alt)}).spanned(span).styled_with_property(LinkElem::set_current(dest));
}

// The location is already known, so nothing needs resolving and, unlike in show_link, there is no
// error path.
SourceResult<Content> show_direct_link(const Content& content, Engine&, StyleChain) {
  const DirectLinkElem& elem = unpack<DirectLinkElem>(content);
  return Content(elem.body).linked(Destination::location(elem.loc), elem.alt);
}

}  // namespace runel::rules
