// ShapedText: one shaped run of a paragraph, of one direction, style chain and script-compatible
// text; ShapedGlyph, one glyph of it with its cluster and how far it may stretch or shrink when a
// line is justified.
//
// A run views the paragraph's text and borrows its style chain: both outlive the run. Its glyphs
// are owned, or borrowed from the run it was cut from; every change goes through `to_mut`, so a
// borrowed list is never modified. A glyph points at its font in the run's font list, which the
// run shares with every run cut from it, so a glyph costs no count of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <forward_list>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "runel/library/foundations/styles.h"
#include "runel/library/layout/abs.h"
#include "runel/library/layout/dir.h"
#include "runel/library/layout/em.h"
#include "runel/library/text/font/font.h"
#include "runel/library/text/lang.h"
#include "runel/utils/arc.h"

namespace runel {

class Frame;
class SpanMap;
struct Engine;
struct JustificationLimits;

// A byte range of the paragraph text.
struct ByteRange {
  size_t start = 0;
  size_t end = 0;

  size_t len() const { return end - start; }
  bool contains(size_t offset) const { return start <= offset && offset < end; }
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// How much a glyph may grow or shrink on each side, in ems of its own size.
struct Adjustability {
  std::pair<Em, Em> stretchability;  // (left, right)
  std::pair<Em, Em> shrinkability;   // (left, right)

  friend bool operator==(const Adjustability&, const Adjustability&) = default;
};

// The punctuation conventions of CJK text, from its language and region.
enum class CjkPunctuationStyle : uint8_t { Default, TaiwanHongKong, Japanese };

CjkPunctuationStyle cjk_punctuation_style(Lang lang, std::optional<Region> region);

// Punctuation whose ink sits on the left of its em box (full stops, commas, closing brackets), so
// its right half may go; and the like on the right or in the centre.
bool is_left_aligned_cjk_punct(char32_t c, CjkPunctuationStyle style, Em x_advance, Em right_stretch);
// `width` is the advance plus the left stretchability.
bool is_right_aligned_cjk_punct(char32_t c, Em width);
bool is_centered_cjk_punct(char32_t c, CjkPunctuationStyle style);

// A run's justification limits, worked out once over its text size for all its glyphs.
struct RunAdjustability {
  CjkPunctuationStyle style = CjkPunctuationStyle::Default;
  // A space: its width times the ratios, then the limits' lengths over the size and their ems.
  double min_ratio = 2.0 / 3.0;
  double max_ratio = 1.5;
  Em space_stretch_abs, space_stretch_em;
  Em space_shrink_abs, space_shrink_em;
  // The last glyph of any other cluster: the tracking limits.
  Em last_stretch;
  Em last_shrink;

  static RunAdjustability of(Abs text_size, CjkPunctuationStyle style, const JustificationLimits& limits);
};

struct ShapedGlyph {
  const FontInstance* font = nullptr;  // in the run's font list
  Em x_advance;
  Em x_offset;
  Em y_offset;  // upwards
  Abs size;
  Adjustability adjustability;
  ByteRange range;  // the cluster, in the paragraph text
  char32_t first_char = 0;
  int32_t script = 0;  // the Unicode script of `first_char` (an ICU script code)
  uint16_t glyph_id = 0;  // 0: the font's missing glyph
  bool break_safe = true;
  bool justifiable = false;

  bool is_space() const { return first_char == U' ' || first_char == U'\u00A0' || first_char == U'\u3000'; }
  bool is_cjk_punctuation() const;
  // Chinese or Japanese: Han, Hiragana or Katakana, or the prolonged sound mark.
  bool is_cj() const;
  // What justification may do to the glyph before neighbours are compressed; `last` tells whether
  // it ends its cluster.
  Adjustability base_adjustability(const RunAdjustability& run, bool last) const;
};

// Whether a glyph for `c` in `script` may take extra space in a justified line.
bool is_justifiable(char32_t c, int32_t script, Em x_advance);

// Whether some glyph is Chinese or Japanese (`ShapedGlyph::is_cj`).
bool any_cj(std::span<const ShapedGlyph> glyphs);

// Gives every glyph its base adjustability, a glyph being last where the next one starts another
// cluster; true when some glyph may be CJK punctuation (from U+2018 on, or the middle dot).
bool set_base_adjustabilities(std::span<ShapedGlyph> glyphs, const RunAdjustability& run);

// The fonts of a glyph list, each once. An entry never moves once added, so the glyphs may point
// at it for as long as the list is held.
class RunFonts {
 public:
  // The entry equal to `font`, added when there is none.
  const FontInstance* add(const FontInstance& font);

 private:
  std::forward_list<FontInstance> m_fonts;
};

// A run's glyphs: an owned list or a borrowed slice, of which a window belongs to the run, with the
// fonts the glyphs point at.
class Glyphs {
 public:
  Glyphs();
  static Glyphs from_vec(std::vector<ShapedGlyph> glyphs, Arc<RunFonts> fonts);
  // `fonts` is the list the slice's glyphs point into.
  static Glyphs from_slice(std::span<const ShapedGlyph> glyphs, Arc<RunFonts> fonts);

  // The window.
  std::span<const ShapedGlyph> as_slice() const { return list().subspan(m_window.first, size()); }
  // Every glyph of the list, inside the window or not.
  std::span<const ShapedGlyph> list() const {
    if (const auto* owned = std::get_if<std::vector<ShapedGlyph>>(&m_list)) return *owned;
    return std::get<std::span<const ShapedGlyph>>(m_list);
  }
  size_t size() const { return m_window.second - m_window.first; }
  bool empty() const { return size() == 0; }
  bool is_borrowed() const { return std::holds_alternative<std::span<const ShapedGlyph>>(m_list); }
  // The index range of the list that the run uses.
  std::pair<size_t, size_t> window() const { return m_window; }
  void set_window(size_t start, size_t end) {
    m_window = {static_cast<uint32_t>(start), static_cast<uint32_t>(end)};
  }
  // The window, mutable; a borrowed list becomes an owned copy first.
  std::span<ShapedGlyph> to_mut();
  const Arc<RunFonts>& fonts() const { return m_fonts; }

 private:
  std::variant<std::vector<ShapedGlyph>, std::span<const ShapedGlyph>> m_list;
  Arc<RunFonts> m_fonts;
  // Narrow, so that the font list costs the run no room.
  std::pair<uint32_t, uint32_t> m_window{0, 0};
};

struct ShapedText {
  Glyphs glyphs;
  std::string_view text;  // a view into the paragraph text
  StyleChain styles;
  size_t text_offset = 0;  // where `text` starts in the paragraph text
  Lang lang;
  FontVariant variant;
  std::optional<Region> region;
  Dir dir = Dir::LTR;

  // The run's extent above and below the baseline, both at least zero. A run without glyphs takes
  // the metrics of its first family that loads.
  std::pair<Abs, Abs> measure(Engine& engine) const;
  // A frame of text items, one per stretch of glyphs in one font, offset and size, with the
  // justification applied to the window's glyphs; glyphs outside the window take no room.
  Frame build(Engine& engine, const SpanMap& spans, double justification_ratio, Abs extra_justification) const;
  // The run for `range` of the paragraph text (inside this run's range): the glyphs borrowed when
  // both ends are safe to break, else shaped again.
  ShapedText reshape(Engine& engine, ByteRange range) const;
  // A one-glyph run of "-" (U+00AD when `soft`) at `offset`, from the first of the base run's
  // families that shows it, then with `fallback` the fallback font; none when no font does.
  static std::optional<ShapedText> hyphen(Engine& engine, bool fallback, const ShapedText& base, size_t offset,
                                          bool soft);
};

// How far a run of glyphs may stretch or shrink in all: the sum of both sides at each glyph's size.
// An empty run gives negative zero.
Abs glyph_run_stretchability(std::span<const ShapedGlyph> glyphs);
Abs glyph_run_shrinkability(std::span<const ShapedGlyph> glyphs);

// Moves an inline frame by the text's baseline setting and, inside a synthesised sub- or
// superscript, by the script's offsets (the stored shift, else the first family's metrics).
void apply_baseline_shift(Engine& engine, Frame& frame, StyleChain styles);

// Where the run may be cut at `offset` of the paragraph text without shaping again: an index into
// the window, or none.
std::optional<size_t> find_break_glyph(const ShapedText& text, size_t offset);

// One missing-glyph record (glyph 0 of `font`, an entry of the run's font list) for the character
// `c` at `offset` of a run that starts at `base` of the paragraph text.
void push_missing_glyph(std::vector<ShapedGlyph>& glyphs, size_t base, size_t offset, char32_t c,
                        const FontInstance& font, Abs size, Em x_advance);

}  // namespace runel
