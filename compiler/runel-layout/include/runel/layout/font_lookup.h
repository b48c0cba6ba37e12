// Fonts that layout finds without shaping: a family's first usable font (for metrics of empty
// runs and for the math font), hyphen glyphs for broken lines, and whether a font's sub- or
// superscript feature covers a glyph.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "runel/layout/shaped_text.h"
#include "runel/library/text/font_list.h"

struct hb_face_t;

namespace runel {

class World;

// The book's best face of `family` for the variant, loaded and instantiated; none for an unknown
// family or a face that fails to load.
std::optional<FontInstance> lookup_family_font(const World& world, const FontFamily& family, FontVariant variant,
                                               const FontVariations& variations, Abs size);
// The same, but a family restricted to some characters never serves as the math font.
std::optional<FontInstance> lookup_math_family_font(const World& world, const FontFamily& family,
                                                    FontVariant variant, const FontVariations& variations, Abs size);

// A one-glyph run of the hyphen of the font at `index` of the book, to follow `base` at the end of
// its text; its text is "-", or U+00AD when it stands for a soft hyphen. None without an index,
// a loadable font, a "-" in its character map or a sane advance.
std::optional<ShapedText> hyphen_glyph(const World& world, std::optional<size_t> index, const ShapedText& base,
                                       bool soft);
// The same, at `offset` of the paragraph text: a hyphen repeated at the start of the next line.
std::optional<ShapedText> hyphen_glyph_at(const World& world, std::optional<size_t> index, const ShapedText& base,
                                          size_t offset, bool soft);
// The hyphen of the fallback font that covers "-", at `offset` of the paragraph text.
std::optional<ShapedText> fallback_hyphen(const World& world, const ShapedText& base, size_t offset, bool soft);

// Whether one of the substitution lookups (indices into the face's GSUB lookup list) covers the
// glyph; indices past the list are ignored.
bool feature_covers_glyph(hb_face_t* face, std::span<const unsigned> lookups, uint16_t glyph);

// Whether every character of `text` maps to a glyph that the face's "sups" (`super`) or "subs"
// feature covers; false when the face lacks the feature. Cached per face and feature.
bool script_feature_covers(const FontInstance& font, bool super, std::string_view text);

}  // namespace runel
