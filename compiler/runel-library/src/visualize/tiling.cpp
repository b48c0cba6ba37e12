/*
 * Builds tilings from call arguments and gives access to the shared record behind each handle.
 * Construction checks size, spacing and offset first, then lays out the body once into a frame,
 * and only then resolves the offset, because its relative part needs the frame's final size. The
 * finished record moves into a reference-counted handle, so copying a tiling copies no frame. The
 * casts between a pair of lengths and a two-item array serve arguments that are given per axis.
 */
#include "runel/library/visualize/tiling.h"

#include <cmath>
#include <utility>

#include "runel/library/engine/engine.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/repr_float.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/introspection/locator.h"
#include "runel/library/layout/rel.h"
#include "runel/library/library.h"
#include "runel/library/visualize/tiling_inner.h"
#include "runel/library/gen/visualize/tiling.gen.h"

namespace runel {

// --- The handle

Tiling::Tiling() : m_repr(Arc<TilingInner>::make()) {}
Tiling::Tiling(TilingInner inner) : m_repr(Arc<TilingInner>::make(std::move(inner))) {}
Tiling::Tiling(const Tiling& other) = default;
Tiling::Tiling(Tiling&& other) noexcept = default;
Tiling& Tiling::operator=(const Tiling& other) = default;
Tiling& Tiling::operator=(Tiling&& other) noexcept = default;
Tiling::~Tiling() = default;

const TilingInner& Tiling::inner() const { return *m_repr; }

std::optional<RelativeTo> Tiling::relative() const { return m_repr->relative; }

Tiling Tiling::with_relative(RelativeTo relative) const {
  Tiling out = *this;
  // make_mut copies a shared record; the copy shares the frame's items and keeps the hash.
  out.m_repr.make_mut().relative = relative;
  return out;
}

std::string Tiling::debug() const {
  const TilingInner& t = *m_repr;
  std::string relative = !t.relative                            ? "Auto"
                         : *t.relative == RelativeTo::Self_ ? "Custom(Self_)"
                                                            : "Custom(Parent)";
  return "TilingInner { frame: " + t.frame.debug() + ", size: " + t.size.debug() + ", spacing: " +
         t.spacing.debug() + ", offset: " + t.offset.debug() + ", relative: " + relative + " }";
}

u128 TilingInner::hash_of_frame() const {
  // The first call hashes the frame and later calls return the stored result, so the frame must
  // not change once this has run. Changing `relative` leaves the hash right, since only the frame
  // goes into it.
  return frame_hash.get_or_insert_with([&] {
    StableHasher h;
    hash_frame(h, frame);
    return h.finish128();
  });
}

// --- Casts

HintedResult<Axes<Length>> FromValue<Axes<Length>>::from_value(Value v) {
  if (v.kind() != ValueKind::Array) return Err(Reflect<Axes<Length>>::input().error(v));
  const Array& array = v.as<Array>();
  if (array.size() != 2) {
    return Err(HintedString::new_(SharedString("array must contain exactly two items"))
                   .and_hint_str("the first item determines the value for the X axis and the second item the value "
                                 "for the Y axis"));
  }
  // X is cast before Y, so when both items are bad the error is about the first.
  Length x = RUNEL_TRY(runel::from_value<Length>(array.as_slice()[0]));
  Length y = RUNEL_TRY(runel::from_value<Length>(array.as_slice()[1]));
  return Axes<Length>(x, y);
}

Value IntoValue<Axes<Length>>::into_value(Axes<Length> axes) {
  Array array;
  array.push(runel::into_value<Length>(axes.x));
  array.push(runel::into_value<Length>(axes.y));
  return Value(std::move(array));
}

// --- The constructor

namespace {

bool tile_finite(double v) { return std::isfinite(v); }
// A length has an absolute and a font-relative part, and it counts as finite only when both are.
bool tile_finite(const Length& l) { return tile_finite(l.abs.to_raw()) && tile_finite(l.em.get()); }

Diagnostics tile_error(Span span, std::string_view message) {
  return Diagnostics{CompilerDiagnostic::error_at_str(span, message)};
}

// The empty styles are a function-local static, so the returned reference stays valid after the
// call.
const Styles& no_styles() {
  static const Styles empty;
  return empty;
}

// `whole` with NaN read as zero.
Abs base_or_zero(Abs a, Abs b) {
  // Adding infinity and negative infinity gives NaN, for example, which would otherwise spread
  // into the offset.
  double sum = a.to_raw() + b.to_raw();
  return Abs::raw(std::isnan(sum) ? 0.0 : sum);
}

}  // namespace

namespace tiling_value {

SourceResult<Tiling> construct(Engine& engine, Span span, std::optional<Spanned<Smart<Axes<Length>>>> size_arg,
                               std::optional<Spanned<Axes<Length>>> spacing_arg,
                               std::optional<Spanned<Axes<Rel<Length>>>> offset_arg,
                               std::optional<Smart<RelativeTo>> relative, Content body) {
  // An argument left out becomes a default with a detached span, so the code below handles given
  // and absent ones alike.
  Spanned<Smart<Axes<Length>>> size = size_arg ? *size_arg : Spanned(Smart<Axes<Length>>(), Span::detached());
  Spanned<Axes<Length>> spacing = spacing_arg ? *spacing_arg : Spanned(Axes<Length>(), Span::detached());
  Spanned<Axes<Rel<Length>>> offset = offset_arg ? *offset_arg : Spanned(Axes<Rel<Length>>(), Span::detached());

  if (size.v.is_custom()) {
    const Axes<Length>& s = size.v.custom_value();
    // Font-relative parts are refused here, which is why reading only `.abs` further down loses
    // nothing.
    if (!s.x.em.is_zero() || !s.y.em.is_zero()) return Err(tile_error(size.span, "tile size must be absolute"));
    if (s.x.is_zero() || s.y.is_zero() || !tile_finite(s.x) || !tile_finite(s.y))
      return Err(tile_error(size.span, "tile size must be non-zero and non-infinite"));
  }
  if (!spacing.v.x.em.is_zero() || !spacing.v.y.em.is_zero())
    return Err(tile_error(spacing.span, "tile spacing must be absolute"));
  if (!tile_finite(spacing.v.x) || !tile_finite(spacing.v.y)) return Err(tile_error(spacing.span, "tile spacing must be finite"));
  const Axes<Rel<Length>>& o = offset.v;
  if (!o.x.abs.em.is_zero() || !o.y.abs.em.is_zero())
    return Err(tile_error(offset.span, "tile offset must not be font-relative"));
  if (!tile_finite(o.x.rel.get()) || !tile_finite(o.y.rel.get()) || !tile_finite(o.x.abs) || !tile_finite(o.y.abs))
    return Err(tile_error(offset.span, "tile offset must be finite"));

  // Only the library's defaults: the document's set rules do not reach the tile.
  StyleChain styles(engine.library ? engine.library->default_styles() : no_styles());
  // An automatic size lays the body out in unbounded space without expansion, so the frame takes
  // its size from the content.
  Size region = size.v.is_custom() ? Size(size.v.custom_value().x.abs, size.v.custom_value().y.abs)
                                   : Size(Abs::inf(), Abs::inf());
  Frame frame = RUNEL_TRY(
      engine.routines.layout_frame(engine, body, Locator::root(), styles, region, Axes<bool>(false, false)));
  // Layout does not expand to the region, so a given size is forced onto the frame afterwards.
  if (size.v.is_custom()) frame.set_size(region);
  // Only an automatic size can get here with a zero side, such as from an empty body; a given zero
  // was refused above. Hence the hint to set the size.
  if (frame.width().is_zero() || frame.height().is_zero()) {
    return Err(Diagnostics{
        CompilerDiagnostic::error_at_str(span, "tile size must be non-zero").and_hint_str("try setting the size manually")});
  }

  Size spaced(spacing.v.x.abs, spacing.v.y.abs);
  // The relative part is taken of tile plus spacing, the distance from one tile to the next. A
  // 20pt wide frame with 5pt spacing and an offset of 50% + 2pt gives 0.5 * 25 + 2 = 14.5pt.
  Point resolved(o.x.rel.of(base_or_zero(frame.width(), spaced.x)) + o.x.abs.abs,
                 o.y.rel.of(base_or_zero(frame.height(), spaced.y)) + o.y.abs.abs);
  TilingInner inner;
  // The size is read before the next line moves the frame away.
  inner.size = frame.size();
  inner.frame = std::move(frame);
  inner.spacing = spaced;
  inner.offset = resolved;
  if (relative && relative->is_custom()) inner.relative = relative->custom_value();
  return Tiling(std::move(inner));
}

}  // namespace tiling_value

}  // namespace runel
