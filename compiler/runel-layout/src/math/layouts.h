// The layouts of the math item kinds, each pushing its fragments onto the context. Every layout
// runs in a timing scope named after its kind and pushes nothing when it fails.
#pragma once

#include "math/context.h"
#include "runel/library/math/ir/item.h"

namespace runel {

SourceResult<void> layout_text(const MathTextItem& text, MathContext& ctx, StyleChain styles, const MathProperties& props);
void layout_number(const MathNumberItem& number, MathContext& ctx, StyleChain styles, const MathProperties& props);
void layout_glyph(const GlyphItem& glyph, MathContext& ctx, StyleChain styles, const MathProperties& props);
SourceResult<void> layout_fenced(const MathFencedItem& fenced, MathContext& ctx, StyleChain styles,
                                 const MathProperties& props);
SourceResult<void> layout_fraction(const MathFractionItem& fraction, MathContext& ctx, StyleChain styles,
                                   const MathProperties& props);
SourceResult<void> layout_skewed_fraction(const MathSkewedFractionItem& fraction, MathContext& ctx, StyleChain styles,
                                          const MathProperties& props);
SourceResult<void> layout_scripts(const MathScriptsItem& scripts, MathContext& ctx, StyleChain styles,
                                  const MathProperties& props);
SourceResult<void> layout_primes(const MathPrimesItem& primes, MathContext& ctx, StyleChain styles,
                                 const MathProperties& props);
SourceResult<void> layout_accent(const MathAccentItem& accent, MathContext& ctx, StyleChain styles,
                                 const MathProperties& props);
SourceResult<void> layout_line(const MathLineItem& line, MathContext& ctx, StyleChain styles,
                               const MathProperties& props);
SourceResult<void> layout_cancel(const MathCancelItem& cancel, MathContext& ctx, StyleChain styles,
                                 const MathProperties& props);
SourceResult<void> layout_table(const MathTableItem& table, MathContext& ctx, StyleChain styles,
                                const MathProperties& props);
SourceResult<void> layout_radical(const MathRadicalItem& radical, MathContext& ctx, StyleChain styles,
                                  const MathProperties& props);

// The glyph fragment of a text (one cluster) in the current math font with the chain's settings:
// missing glyphs when no font shows it, none when no font is found at all. Spans of its records
// are `span`.
std::optional<GlyphFragment> glyph_fragment(MathContext& ctx, StyleChain styles, std::string_view text,
                                            MathClass cls, Span span);
// The glyph grown towards `target` along an axis by the font's variants; the largest when none is
// large enough. `shortfall` is how much shorter it may stay. Assembly parts that overlap less than
// the font allows are warned about.
void stretch_glyph(Engine& engine, GlyphFragment& glyph, Abs target, Abs shortfall, StretchAxis axis);

}  // namespace runel
