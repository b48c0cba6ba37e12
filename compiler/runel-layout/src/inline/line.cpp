/*
 * Turns a byte range of a prepared paragraph into a line of items, and measures such a range
 * without building it where the same width can be had from the paragraph's own glyphs.
 * `build_line` settles where the text is trimmed, has `LineBuilder` gather the items run by run in
 * visual order, then adds hyphens, strips weak spacing, tightens the edges and sums the width
 * last. `LineWidths::measure` follows the same walk on glyph indices and hands the cases it does
 * not model to `build_line`, so a change to one path has to be matched in the other. It keeps sums
 * and cursors between calls without a lock, so two threads must not measure through one object at
 * once.
 */
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <utility>

#include "inline/guards.h"
#include "runel/layout/inline_line.h"
#include "runel/library/text/text_styles.h"

namespace runel {

using inline_guards::finite_or_zero;

namespace {

// Key of the hyphen added at the line's end. As the largest size_t it cannot meet an item's `index
// + 1`, nor the 0 given to a hyphen repeated at the start.
constexpr size_t kEndKey = std::numeric_limits<size_t>::max();

// `at` must lie inside `text`, because U8_NEXT reads the first byte before it looks at the length.
// An ill-formed sequence decodes as U+FFFD.
char32_t decode_at(std::string_view text, size_t at) {
  UChar32 c;
  int32_t i = static_cast<int32_t>(at);
  U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, static_cast<int32_t>(text.size()), c);
  return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

// The last character of `text` and where it starts; none for empty text.
std::optional<std::pair<char32_t, size_t>> last_char(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int32_t i = static_cast<int32_t>(text.size());
  UChar32 c;
  // U8_PREV steps `i` back to the character's first byte, so `i` doubles as the start offset: for
  // "aé", three bytes long, the answer is é at 1.
  U8_PREV(reinterpret_cast<const uint8_t*>(text.data()), 0, i, c);
  return std::make_pair(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c), static_cast<size_t>(i));
}

// These are the characters with Unicode's White_Space property. It includes the no-break spaces
// U+00A0 and U+202F, so they too are dropped at a line's end.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_hard_break(char32_t c) {
  // Going by line break class takes in vertical tab, form feed, U+2028 and U+2029 beside the usual
  // newlines. A CR LF pair goes as two characters, one per step of `trimmed_len`.
  int32_t lb = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_LINE_BREAK);
  return lb == U_LB_MANDATORY_BREAK || lb == U_LB_CARRIAGE_RETURN || lb == U_LB_LINE_FEED || lb == U_LB_NEXT_LINE;
}

// What a line drops at its end before a normal break; no default ignorable lies below U+00AD.
bool is_trailing_blank(char32_t c) { return is_white_space(c) || (c >= 0xAD && text::is_default_ignorable(c)); }

// The length of `text` without its trailing characters that `drop` accepts.
template <class Drop>
size_t trimmed_len(std::string_view text, Drop drop) {
  // "ab  " goes from 4 to 3 to 2 and stops at the b. Text made up wholly of dropped characters
  // ends at 0, where `last_char` finds nothing.
  size_t len = text.size();
  while (auto last = last_char(text.substr(0, len))) {
    if (!drop(last->first)) break;
    len = last->second;
  }
  return len;
}

bool is_cj_char(char32_t c) {
  // No character below the CJK radicals is Han, Hiragana or Katakana.
  if (c < 0x2E80) return false;
  UErrorCode status = U_ZERO_ERROR;
  UScriptCode script = uscript_getScript(static_cast<UChar32>(c), &status);
  // U+30FC, the prolonged sound mark, is shared by both kana and has the script Common, so the
  // script test alone would miss it.
  return script == USCRIPT_HAN || script == USCRIPT_HIRAGANA || script == USCRIPT_KATAKANA || c == U'\u30FC';
}

// U+2018 and U+201C also occur in Latin text, so a match here is not yet proof of a full-width
// mark: `tighten_start` checks the glyph's width for those two.
bool is_opening_punct(char32_t c) {
  switch (c) {
    case U'\uFF08': case U'\uFF3B': case U'\uFF5B': case U'\u3008': case U'\u300A': case U'\u300C':
    case U'\u300E': case U'\u3010': case U'\u3014': case U'\u3016': case U'\u2018': case U'\u201C': return true;
    default: return false;
  }
}

// Stops, commas and other marks with their blank on the right count as well as brackets. This is a
// first filter on the character; `tighten_end` decides from the glyph and the regional style.
bool is_closing_punct(char32_t c) {
  switch (c) {
    case U'\uFF09': case U'\u300D': case U'\u300F': case U'\u3011': case U'\u3015': case U'\u3017':
    case U'\u2019': case U'\u201D': case U'\uFF0C': case U'\uFF0E': case U'\uFF1A': case U'\uFF1B':
    case U'\u3009': case U'\u300B': case U'\uFF3D': case U'\uFF5D': case U'\uFF1F': case U'\uFF01':
    case U'\u3001': case U'\u3002': return true;
    default: return false;
  }
}

bool is_uppercase(char32_t c) { return (c >= U'A' && c <= U'Z') || (c >= 0x80 && u_isUUppercase(static_cast<UChar32>(c))); }

// The languages that repeat a hard hyphen at the start of the next line.
bool repeats_hyphen(Lang lang, std::string_view line) {
  std::string_view tag = lang.as_str();
  if (tag == "cs" || tag == "dsb" || tag == "hr" || tag == "pl" || tag == "pt" || tag == "sk") return true;
  // Spanish repeats the hyphen unless the next line starts with a capital: "ganar" gets one,
  // "Madrid" does not, and an empty line does not either.
  if (tag == "es") return !line.empty() && !is_uppercase(decode_at(line, 0));
  return false;
}

// The last text entry, passing over tags; any other item ends the search.
template <class Entries>
auto* last_text_entry(Entries& entries) {
  // The result points into `entries`, so it must be used before anything is pushed there.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (it->item().tag()) continue;
    return it->item().text() ? &*it : nullptr;
  }
  // The cast gives this return the same pointer type as the one in the loop, which the deduced
  // return type requires.
  return static_cast<decltype(&*entries.rbegin())>(nullptr);
}

// A half-open byte range of the paragraph's text, not of the line's, with a single direction.
struct Run {
  size_t start;
  size_t end;
  bool rtl;
};

// The line's runs in visual order, from the paragraph's levels: trailing whitespace and separators
// go to the base level, then the runs are reordered by level.
std::vector<Run> visual_runs(const PreparedParagraph& prepared, ByteRange range) {
  std::string_view text(*prepared.text);
  uint8_t base = prepared.config->dir == Dir::RTL ? 1 : 0;
  // There is one level per byte. They are copied because the resets below depend on where this
  // line ends, and another candidate over the same bytes must start from the paragraph's levels.
  std::vector<uint8_t> levels(prepared.bidi_levels.begin() + static_cast<ptrdiff_t>(range.start),
                              prepared.bidi_levels.begin() + static_cast<ptrdiff_t>(range.end));
  // Separators, and whitespace before them or at the line's end, take the paragraph level.
  bool trailing = true;
  for (size_t i = levels.size(); i > 0;) {
    // `at` counts from the line's start, as `levels` does.
    auto [c, at] = *last_char(text.substr(range.start, i));
    int32_t cls = u_charDirection(static_cast<UChar32>(c));
    bool separator = cls == U_SEGMENT_SEPARATOR || cls == U_BLOCK_SEPARATOR;
    // Embedding controls and boundary neutrals count as whitespace here, as the algorithm asks of
    // implementations that keep them (collection puts embeddings around runs of another direction).
    bool space = cls == U_WHITE_SPACE_NEUTRAL || cls == U_BOUNDARY_NEUTRAL || cls == U_LEFT_TO_RIGHT_ISOLATE ||
                 cls == U_RIGHT_TO_LEFT_ISOLATE || cls == U_FIRST_STRONG_ISOLATE || cls == U_POP_DIRECTIONAL_ISOLATE ||
                 cls == U_LEFT_TO_RIGHT_EMBEDDING || cls == U_RIGHT_TO_LEFT_EMBEDDING ||
                 cls == U_LEFT_TO_RIGHT_OVERRIDE || cls == U_RIGHT_TO_LEFT_OVERRIDE || cls == U_POP_DIRECTIONAL_FORMAT;
    // A separator also opens a new stretch for the whitespace before it, so blanks ahead of a tab
    // in mid-line are reset too.
    if (separator) trailing = true;
    if (separator || (trailing && space)) {
      // The fill covers all bytes of the character. In a right-to-left paragraph, "abc " with
      // levels 2 2 2 2 becomes 2 2 2 1, which puts the blank in a run of its own to the left of
      // the word.
      std::fill(levels.begin() + static_cast<ptrdiff_t>(at), levels.begin() + static_cast<ptrdiff_t>(i), base);
    } else {
      trailing = false;
    }
    i = at;
  }

  std::vector<Run> runs;
  std::vector<UBiDiLevel> run_levels;
  for (size_t i = 0; i < levels.size();) {
    size_t j = i + 1;
    while (j < levels.size() && levels[j] == levels[i]) ++j;
    // Odd levels run right to left, even ones left to right.
    runs.push_back({range.start + i, range.start + j, (levels[i] & 1) != 0});
    run_levels.push_back(levels[i]);
    i = j;
  }
  std::vector<int32_t> order(runs.size());
  // `order` maps a visual position to a logical run: four runs at levels 0 1 2 1 give 0 3 2 1.
  ubidi_reorderVisual(run_levels.data(), static_cast<int32_t>(run_levels.size()), order.data());
  std::vector<Run> visual;
  visual.reserve(runs.size());
  for (int32_t index : order) visual.push_back(runs[static_cast<size_t>(index)]);
  return visual;
}

// Gathers entries over one `collect` call per run, made in visual order. `end` cuts the text
// itself, while `trim`, at or before it, hides glyphs that were already shaped; blanks before a
// normal break are therefore still part of the entry's text.
struct LineBuilder {
  Engine& engine;
  const PreparedParagraph& prepared;
  size_t trim;
  size_t end;
  std::vector<LineEntry> entries;
  // An empty piece with its item's styles, for a line that ends up with no text at all. A later
  // empty piece replaces an earlier one.
  std::optional<LineEntry> fallback;

  void collect(Run run) {
    // Trimming and reversing below start from here, so that entries of earlier runs stay as they
    // are.
    size_t first = entries.size();
    size_t index = run.start < prepared.indices.size() ? prepared.indices[run.start] : prepared.items.size();
    // A line at the paragraph's start begins with the very first item, so that nothing ahead of
    // the item listed for byte 0 is passed over.
    if (run.start == 0) index = 0;
    for (; index < prepared.items.size(); ++index) {
      const auto& [range, item] = prepared.items[index];
      // Tags at the break belong to the line that ends there.
      bool tag_at_end = range.len() == 0 && range.start == run.end;
      if (range.start >= run.end && !tag_at_end) break;
      const ShapedText* text = item.text();
      if (!text) {
        entries.push_back(LineEntry::borrowed(index, item));
        continue;
      }
      // For an item at 10..30, a run ending at 25 and an `end` of 24, the piece is 10..24.
      ByteRange cut{std::max(run.start, range.start), std::min({range.end, run.end, end})};
      if (cut.start >= cut.end) {
        ShapedText empty{.glyphs = Glyphs(), .text = {}, .styles = text->styles, .text_offset = cut.start,
                         .lang = text->lang, .variant = text->variant, .region = text->region, .dir = text->dir};
        fallback = LineEntry::owned(index + 1, InlineItem(std::move(empty)));
        continue;
      }
      // An item the line cuts into is reshaped for its piece. A whole one is borrowed, which ties
      // the entry to the prepared paragraph's lifetime.
      if (cut.len() < range.len()) {
        entries.push_back(LineEntry::owned(index + 1, InlineItem(text->reshape(engine, cut))));
      } else {
        entries.push_back(LineEntry::borrowed(index, item));
      }
    }
    if (trim < run.end) {
      for (size_t i = first; i < entries.size(); ++i) {
        const ShapedText* text = entries[i].item().text();
        if (!text) continue;
        // Only an entry that loses glyphs is copied: most of a candidate line stays borrowed.
        std::pair<size_t, size_t> window = narrowed_window(*text);
        if (window != text->glyphs.window()) entries[i].item_mut().text()->glyphs.set_window(window.first, window.second);
      }
    }
    // Items were collected in logical order; a right-to-left run shows them the other way round.
    if (run.rtl) std::reverse(entries.begin() + static_cast<ptrdiff_t>(first), entries.end());
  }

  // Keeps the glyphs whose cluster starts before the trim point; in right-to-left text those are
  // at the back of the list.
  std::pair<size_t, size_t> narrowed_window(const ShapedText& text) const {
    // The slice is already the current window, so counts are taken from its edges: with window
    // 2..8, keeping four glyphs gives 2..6 left to right, and dropping two gives 4..8 right to
    // left.
    std::span<const ShapedGlyph> glyphs = text.glyphs.as_slice();
    auto [start, stop] = text.glyphs.window();
    if (text.dir.is_positive()) {
      size_t keep = 0;
      while (keep < glyphs.size() && glyphs[keep].range.start < trim) ++keep;
      return {start, start + keep};
    }
    size_t drop = 0;
    while (drop < glyphs.size() && glyphs[drop].range.start >= trim) ++drop;
    return {start + drop, stop};
  }
};

// Uses up the left shrinkability of an opening mark, or the CJK-latin space before a CJ glyph.
void tighten_start(ShapedGlyph& glyph, bool cjk_latin) {
  bool opening = is_opening_punct(glyph.first_char);
  if (opening && (glyph.first_char == U'\u2018' || glyph.first_char == U'\u201C')) {
    // A quotation mark counts as full-width when its advance and its left stretch make exactly one
    // em, as 0.5 and 0.5 do. A narrower Latin quote is left alone.
    opening = glyph.x_advance.get() + glyph.adjustability.stretchability.first.get() == 1.0;
  }
  if (opening) {
    // Advance and offset shrink together, so the ink moves to the line's edge: advance 1.0, offset
    // 0.5 and shrink 0.5 become 0.5, 0 and 0. The shrinkability is zeroed so that justification
    // cannot take the same space again.
    Em shrink = glyph.adjustability.shrinkability.first;
    glyph.x_advance = Em(glyph.x_advance.get() - shrink.get());
    glyph.x_offset = Em(glyph.x_offset.get() - shrink.get());
    glyph.adjustability.shrinkability.first = Em::zero();
  } else if (cjk_latin && glyph.is_cj() && glyph.x_offset.get() > 0) {
    glyph.x_advance = Em(glyph.x_advance.get() - glyph.x_offset.get());
    glyph.x_offset = Em::zero();
    glyph.adjustability.shrinkability.first = Em::zero();
  }
}

// Uses up the right shrinkability of a closing or stop mark, or the CJK-latin space after a CJ glyph.
void tighten_end(ShapedGlyph& glyph, CjkPunctuationStyle style, bool cjk_latin) {
  // The blank is right of the ink here, so the advance shrinks and the offset stays.
  if (is_left_aligned_cjk_punct(glyph.first_char, style, glyph.x_advance, glyph.adjustability.stretchability.second)) {
    glyph.x_advance = Em(glyph.x_advance.get() - glyph.adjustability.shrinkability.second.get());
    glyph.adjustability.shrinkability.second = Em::zero();
  } else if (cjk_latin && glyph.is_cj() && glyph.x_advance.get() - glyph.x_offset.get() > 1.0) {
    // What exceeds one em after the offset is the added space: advance 1.5 with offset 0.25
    // becomes 1.25.
    glyph.x_advance = Em(glyph.x_offset.get() + 1.0);
    glyph.adjustability.shrinkability.second = Em::zero();
  }
}

// Limits whose minimum and maximum are both zero count as no tracking.
bool uses_tracking(const JustificationLimits& limits) {
  return limits.tracking && !(limits.tracking->min.is_zero() && limits.tracking->max.is_zero());
}

}  // namespace

InlineItem& LineEntry::item_mut() {
  // The first call copies the borrowed item and later calls return that copy, so edits to a line
  // do not reach the paragraph shared by other candidates.
  if (!m_owned) m_owned = *m_borrowed;
  return *m_owned;
}

namespace {

// `sum` with the glyphs' advances added one by one, in order: the one summation that every width
// of a line is made of, so that a sum carried on gives the bits of one made afresh.
Abs add_advances(Abs sum, std::span<const ShapedGlyph> glyphs) {
  // `em_at` turns a product that is not finite into zero, so such a glyph adds nothing instead of
  // spoiling the sum.
  for (const ShapedGlyph& glyph : glyphs) sum += inline_guards::em_at(glyph.x_advance, glyph.size);
  return sum;
}

}  // namespace

// Tags, skips and fractional spacing measure zero; the fractions are summed apart, in
// `InlineLine::fr`.
Abs natural_width(const InlineItem& item) {
  if (const ShapedText* text = item.text()) return add_advances(Abs::zero(), text->glyphs.as_slice());
  if (const InlineSpacing* spacing = item.absolute()) return spacing->amount;
  if (const Frame* frame = item.frame()) return frame->width();
  return Abs::zero();
}

Fr InlineLine::fr() const {
  double sum = 0;
  for (const LineEntry& entry : items) {
    if (const InlineFractional* fractional = entry.item().fractional()) sum += fractional->amount.get();
  }
  return Fr(sum);
}

Abs InlineLine::stretchability() const {
  Abs sum = Abs::zero();
  for (const LineEntry& entry : items) {
    if (const ShapedText* text = entry.item().text()) sum += glyph_run_stretchability(text->glyphs.as_slice());
  }
  return finite_or_zero(sum);
}

Abs InlineLine::shrinkability() const {
  Abs sum = Abs::zero();
  for (const LineEntry& entry : items) {
    if (const ShapedText* text = entry.item().text()) sum += glyph_run_shrinkability(text->glyphs.as_slice());
  }
  return finite_or_zero(sum);
}

size_t InlineLine::justifiables() const {
  size_t count = 0;
  for (const LineEntry& entry : items) {
    if (const ShapedText* text = entry.item().text()) {
      for (const ShapedGlyph& glyph : text->glyphs.as_slice()) count += glyph.justifiable;
    }
  }
  // The gap after a final CJK glyph would lie outside the line's text, so it takes no share: four
  // justifiable Han glyphs alone on a line count as 3.
  if (cjk_end() && count > 0) --count;
  return count;
}

const LineEntry* InlineLine::cjk_end() const {
  const LineEntry* last = last_text_entry(items);
  if (!last) return nullptr;
  std::span<const ShapedGlyph> glyphs = last->item().text()->glyphs.as_slice();
  // The glyph list can be empty once trimming has narrowed its window, so that is checked before
  // `back()`.
  if (glyphs.empty() || !glyphs.back().justifiable) return nullptr;
  return glyphs.back().is_cj() || glyphs.back().is_cjk_punctuation() ? last : nullptr;
}

// `range` still includes trailing blanks and the break character. `predecessor` may be null and is
// read for its dash and its last text. The steps build on each other: hyphens go in before weak
// spacing is stripped, edges are tightened after that, and the width is summed when nothing
// changes any more.
InlineLine build_line(Engine& engine, const PreparedParagraph& prepared, ByteRange range, Breakpoint breakpoint,
                      const InlineLine* predecessor) {
  const InlineConfig& config = *prepared.config;
  std::string_view full(*prepared.text);
  std::string_view text = full.substr(range.start, range.len());
  InlineLine line;

  std::optional<std::pair<char32_t, size_t>> last = last_char(text);
  // A line ending in U+2028 is justified even where the paragraph is not; other mandatory breaks
  // leave their line unjustified.
  line.justify = (last && last->first == U'\u2028') || (config.justify && breakpoint.kind != Breakpoint::Kind::Mandatory);
  if (breakpoint.kind == Breakpoint::Kind::Hyphen) {
    line.dash = Dash::Soft;
  } else if (last) {
    // `last` comes from the untrimmed text, so a hyphen followed by a blank sets no dash. A hard
    // dash is what makes the next line consider repeating the hyphen.
    if (last->first == U'\u00AD') line.dash = Dash::Soft;
    if (last->first == U'-') line.dash = Dash::Hard;
    if (last->first == U'\u2013' || last->first == U'\u2014') line.dash = Dash::Other;
  }

  size_t trim = range.end;
  size_t end = range.end;
  // For "word  " at 10..16, a normal break trims at 14 and leaves `end` at 16. For "word \n" at
  // the same place, a mandatory break sets both to 15: the newline goes, the blank before it
  // stays.
  if (breakpoint.kind == Breakpoint::Kind::Normal) {
    trim = range.start + trimmed_len(text, is_trailing_blank);
  } else if (breakpoint.kind == Breakpoint::Kind::Mandatory) {
    trim = end = range.start + trimmed_len(text, is_hard_break);
  }

  LineBuilder builder{engine, prepared, trim, end, {}, std::nullopt};
  // The items the range touches, and room for a hyphen at either end: an entry is large to move.
  if (range.len() > 0 && range.end <= prepared.indices.size()) {
    // The difference of the two indices is one short of the number of items, so the 3 is that item
    // and the two hyphens.
    builder.entries.reserve(prepared.indices[range.end - 1] - prepared.indices[range.start] + 3);
  }
  if (predecessor && predecessor->dash == Dash::Hard) {
    // The repeated hyphen is made from the previous line's last text, whose language also decides
    // whether there is one.
    if (const LineEntry* base = last_text_entry(predecessor->items)) {
      const ShapedText& base_text = *base->item().text();
      if (repeats_hyphen(base_text.lang, text)) {
        if (auto hyphen = ShapedText::hyphen(engine, config.fallback, base_text, end, false)) {
          builder.entries.push_back(LineEntry::owned(0, InlineItem(std::move(*hyphen))));
        }
      }
    }
  }

  // An empty range has no levels and would give no runs at all, so it is collected directly;
  // otherwise its tags and its fallback entry would be lost.
  if (prepared.bidi_levels.empty() || range.len() == 0) {
    builder.collect({range.start, range.end, config.dir == Dir::RTL});
  } else {
    for (Run run : visual_runs(prepared, range)) builder.collect(run);
  }
  std::vector<LineEntry>& entries = builder.entries;
  // A hyphen repeated from the previous line is text too, and keeps the fallback out.
  if (builder.fallback && std::none_of(entries.begin(), entries.end(), [](const LineEntry& e) { return e.item().text(); })) {
    entries.push_back(std::move(*builder.fallback));
  }

  // Added after `collect`, so trimming cannot remove it. A soft hyphen at a normal break is itself
  // trimmed as default ignorable, and this visible one takes its place.
  if (breakpoint.kind == Breakpoint::Kind::Hyphen || (last && last->first == U'\u00AD')) {
    if (const LineEntry* base = last_text_entry(entries)) {
      if (auto hyphen = ShapedText::hyphen(engine, config.fallback, *base->item().text(), end, true)) {
        entries.push_back(LineEntry::owned(kEndKey, InlineItem(std::move(*hyphen))));
      }
    }
  }

  auto is_weak = [](const LineEntry& entry) {
    const InlineSpacing* spacing = entry.item().absolute();
    return spacing && spacing->weak;
  };
  // A tag is not spacing, so it ends the strip on either side and weak spacing behind it stays.
  // `measure` has to stop at the same places.
  size_t lead = 0;
  while (lead < entries.size() && is_weak(entries[lead])) ++lead;
  entries.erase(entries.begin(), entries.begin() + static_cast<ptrdiff_t>(lead));
  while (!entries.empty() && is_weak(entries.back())) entries.pop_back();

  std::string_view trimmed = full.substr(range.start, trim - range.start);
  if (!trimmed.empty()) {
    char32_t first_char = decode_at(trimmed, 0);
    if (is_opening_punct(first_char) || (config.cjk_latin_spacing && is_cj_char(first_char))) {
      // Tags are passed over, but spacing or a frame ahead of the text ends the search, as the
      // text is then not at the line's edge.
      for (LineEntry& entry : entries) {
        if (entry.item().tag()) continue;
        if (!entry.item().text()) break;
        if (!entry.item().text()->glyphs.empty()) tighten_start(entry.item_mut().text()->glyphs.to_mut().front(), config.cjk_latin_spacing);
        break;
      }
    }
    char32_t last_trimmed = last_char(trimmed)->first;
    if (is_closing_punct(last_trimmed) || (config.cjk_latin_spacing && is_cj_char(last_trimmed))) {
      // Unlike at the start, every kind of item without text is passed over here.
      for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (!it->item().text()) continue;
        ShapedText& text_item = *it->item_mut().text();
        if (!text_item.glyphs.empty()) {
          CjkPunctuationStyle style = cjk_punctuation_style(text_item.lang, text_item.region);
          tighten_end(text_item.glyphs.to_mut().back(), style, config.cjk_latin_spacing);
        }
        break;
      }
    }
  }

  // Clearing the last glyph's adjustability keeps it out of the line's stretch and shrink. This
  // has to follow `tighten_end`, which reads those same values.
  if (uses_tracking(config.justification_limits)) {
    if (LineEntry* entry = last_text_entry(entries); entry && !entry->item().text()->glyphs.empty()) {
      entry->item_mut().text()->glyphs.to_mut().back().adjustability = Adjustability{};
    }
  }

  Abs width = Abs::zero();
  // Each item is summed by itself before it joins the total. `measure` groups its additions the
  // same way, since floating-point sums can differ with the grouping.
  for (const LineEntry& entry : entries) width += natural_width(entry.item());
  line.width = finite_or_zero(width);
  line.items = std::move(entries);
  return line;
}

LineWidths::LineWidths(const PreparedParagraph& prepared)
    : m_prepared(prepared),
      m_sums(prepared.items.size()),
      m_rising(prepared.items.size(), 0),
      m_cursors(prepared.items.size(), {0, 0}) {
  // Records for each text item whether its glyph starts never fall: 0 2 2 5 qualifies, 5 2 0 does
  // not. Items without text keep 0.
  for (size_t i = 0; i < prepared.items.size(); ++i) {
    const ShapedText* text = prepared.items[i].second.text();
    if (!text) continue;
    std::span<const ShapedGlyph> glyphs = text->glyphs.as_slice();
    bool rising = true;
    for (size_t k = 1; k < glyphs.size() && rising; ++k) rising = glyphs[k - 1].range.start <= glyphs[k].range.start;
    m_rising[i] = rising;
  }
}

// How many of the glyphs left..right stay before `trim`, as the builder narrows a window: the
// glyphs up to the first that starts at or after it.
size_t LineWidths::kept(size_t index, const ShapedText& text, size_t left, size_t right, size_t trim) {
  // The search covers the whole item, so its answer is clamped to the piece: for 3..10 with the
  // first later start at 8, five glyphs are kept; with it at 2, none are.
  if (m_rising[index]) return std::clamp(starts_before(index, text.glyphs.as_slice(), trim, 1), left, right) - left;
  std::span<const ShapedGlyph> glyphs = text.glyphs.as_slice().subspan(left, right - left);
  auto before = [trim](const ShapedGlyph& glyph) { return glyph.range.start < trim; };
  size_t keep = 0;
  while (keep < glyphs.size() && before(glyphs[keep])) ++keep;
  return keep;
}

size_t LineWidths::starts_before(size_t index, std::span<const ShapedGlyph> glyphs, size_t offset, size_t cursor) {
  // Where the starts rise this is the partition point that a binary search finds, walked to from
  // the last one: a paragraph's candidates ask at line ends that mostly grow, and at the line's start.
  size_t& k = m_cursors[index][cursor];
  // The result is the same wherever the cursor stood, which affects just the length of the walk:
  // for starts 0 2 2 5 and offset 2 it is 1 from either side. This holds only for rising starts,
  // so callers check `m_rising` first.
  k = std::min(k, glyphs.size());
  while (k > 0 && glyphs[k - 1].range.start >= offset) --k;
  while (k < glyphs.size() && glyphs[k].range.start < offset) ++k;
  return k;
}

std::optional<size_t> LineWidths::break_glyph(size_t index, const ShapedText& text, size_t offset, size_t cursor) {
  size_t len = text.text.size();
  // The offset is compared before it is subtracted, since an unsigned difference would wrap for an
  // offset ahead of the text.
  if (!m_rising[index] || !text.dir.is_positive() || offset < text.text_offset || offset - text.text_offset > len) {
    return find_break_glyph(text, offset);
  }
  // `find_break_glyph` left to right. Where the starts rise, no glyph before the one found starts
  // at the offset, so there is none to step back over.
  std::span<const ShapedGlyph> window = text.glyphs.as_slice();
  size_t n = window.size();
  size_t local = offset - text.text_offset;
  // Both ends of the item can be cut whatever the glyphs there say.
  if (local == 0) return 0;
  if (local == len) return n;
  if (n == 0) return std::nullopt;
  size_t k = starts_before(index, window, offset, cursor);
  if (k == n || window[k].range.start != offset) {
    // No glyph starts at the offset, but a newline standing there still permits the cut if the
    // glyph before ends exactly at it.
    if (k > 0 && window[k - 1].range.end == offset && text.text[local] == '\n') return k;
    return std::nullopt;
  }
  // Without a safe break the glyphs on either side could change when reshaped, so no index is
  // given and `measure` builds the line.
  if (!window[k].break_safe) return std::nullopt;
  return k;
}

Abs LineWidths::advances(size_t index, const ShapedText& text, size_t left, size_t right) {
  Sum& sum = m_sums[index];
  // The sum is carried on while the left edge holds and the right one grows: 3..7 followed by 3..9
  // adds glyphs 7 and 8. A shorter piece starts afresh, because subtracting could leave different
  // bits.
  if (!sum.valid || sum.left != left || sum.right > right) sum = Sum{left, left, Abs::zero(), true};
  sum.sum = add_advances(sum.sum, text.glyphs.as_slice().subspan(sum.right, right - sum.right));
  sum.right = right;
  return sum.sum;
}

// Must give the width `build_line` would give for the same arguments. Whenever a shortcut might
// differ, `built` does the full work, so an extra fallback costs time but not correctness.
Abs LineWidths::measure(Engine& engine, ByteRange range, Breakpoint breakpoint, const InlineLine* predecessor) {
  auto built = [&] { return build_line(engine, m_prepared, range, breakpoint, predecessor).width; };
  const InlineConfig& config = *m_prepared.config;
  // What `build_line` adds, cuts or tightens beyond the items' own glyphs.
  if (breakpoint.kind != Breakpoint::Kind::Normal || !m_prepared.bidi_levels.empty() || config.dir == Dir::RTL) {
    return built();
  }
  // Whether the language really repeats the hyphen is left for `build_line` to find out.
  if (predecessor && predecessor->dash == Dash::Hard) return built();
  std::string_view full(*m_prepared.text);
  std::string_view text = full.substr(range.start, range.len());
  std::optional<std::pair<char32_t, size_t>> last = last_char(text);
  if (last && last->first == U'\u00AD') return built();
  size_t trim = range.start + trimmed_len(text, is_trailing_blank);
  std::string_view trimmed = full.substr(range.start, trim - range.start);
  if (!trimmed.empty()) {
    char32_t first_char = decode_at(trimmed, 0);
    // The same tests as in `build_line`: these edges may be tightened, which changes an advance.
    if (is_opening_punct(first_char) || (config.cjk_latin_spacing && is_cj_char(first_char))) return built();
    char32_t last_trimmed = last_char(trimmed)->first;
    if (is_closing_punct(last_trimmed) || (config.cjk_latin_spacing && is_cj_char(last_trimmed))) return built();
  }

  // The builder's walk over the items of one left-to-right run.
  const InlineItems& items = m_prepared.items;
  // The member keeps its storage from one candidate to the next, so its old contents have to go
  // first.
  m_parts.clear();
  bool any_text = false;
  size_t index = range.start < m_prepared.indices.size() ? m_prepared.indices[range.start] : items.size();
  if (range.start == 0) index = 0;
  for (; index < items.size(); ++index) {
    const auto& [item_range, item] = items[index];
    bool tag_at_end = item_range.len() == 0 && item_range.start == range.end;
    if (item_range.start >= range.end && !tag_at_end) break;
    const ShapedText* shaped = item.text();
    if (!shaped) {
      const InlineSpacing* spacing = item.absolute();
      m_parts.push_back({natural_width(item), spacing && spacing->weak});
      continue;
    }
    ByteRange cut{std::max(range.start, item_range.start), std::min(item_range.end, range.end)};
    // An empty piece only stands in when the line has no other text.
    if (cut.start >= cut.end) continue;
    // Right-to-left text is trimmed from the front of its glyph list, while the code below cuts at
    // the back.
    if (!shaped->dir.is_positive()) return built();
    size_t left = 0;
    size_t right = shaped->glyphs.size();
    if (cut.len() < item_range.len()) {
      // Line starts and line ends have separate cursors, so a nearly fixed start and a growing end
      // do not drag each other back and forth.
      std::optional<size_t> from = break_glyph(index, *shaped, cut.start, 0);
      std::optional<size_t> to = break_glyph(index, *shaped, cut.end, 1);
      // A cut that falls where the glyphs cannot be split needs reshaping, which the builder does.
      if (!from || !to || *from > *to) return built();
      left = *from;
      right = *to;
    }
    if (trim < range.end) right = left + kept(index, *shaped, left, right, trim);
    m_parts.push_back({advances(index, *shaped, left, right), false});
    any_text = true;
  }
  // Such a line may take the builder's fallback entry, so it is built in full.
  if (!any_text) return built();

  // Weak parts are skipped by index at both ends; `stop` does not pass `lead`, so a line of weak
  // parts alone would sum to zero.
  size_t lead = 0;
  while (lead < m_parts.size() && m_parts[lead].weak) ++lead;
  size_t stop = m_parts.size();
  while (stop > lead && m_parts[stop - 1].weak) --stop;
  Abs width = Abs::zero();
  for (size_t i = lead; i < stop; ++i) width += m_parts[i].width;
  return finite_or_zero(width);
}

}  // namespace runel
