#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <cmath>
#include <memory>
#include <utility>

#include "inline/shaping_cache.h"
#include "runel/layout/inline_collect.h"
#include "runel/layout/shaping.h"
#include "runel/library/engine/engine.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/text/text_internals.h"
#include "runel/timing/timing.h"

namespace runel {

namespace {

// Whether a character of `text` can take an odd level in a left-to-right paragraph. Without a
// right-to-left letter, Arabic digit or right-to-left embedding, every level stays even: digits
// follow the start's direction, neutrals lie between left-to-right ends.
bool may_run_right_to_left(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  int32_t len = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < len;) {
    if (bytes[i] < 0x80) {
      ++i;
      continue;
    }
    UChar32 c;
    U8_NEXT(bytes, i, len, c);
    if (c < 0) continue;  // read as U+FFFD, a neutral
    switch (u_charDirection(c)) {
      case U_LEFT_TO_RIGHT: case U_EUROPEAN_NUMBER: case U_EUROPEAN_NUMBER_SEPARATOR:
      case U_EUROPEAN_NUMBER_TERMINATOR: case U_COMMON_NUMBER_SEPARATOR: case U_BLOCK_SEPARATOR:
      case U_SEGMENT_SEPARATOR: case U_WHITE_SPACE_NEUTRAL: case U_OTHER_NEUTRAL:
      case U_BOUNDARY_NEUTRAL: case U_DIR_NON_SPACING_MARK: break;
      default: return true;
    }
  }
  return false;
}

// The embedding level of every byte of `text` in a paragraph of `base` level; empty when every
// level has the base's parity, which spares line building the reordering.
std::vector<uint8_t> analyse_bidi(std::string_view text, uint8_t base) {
  if (text.empty()) return {};
  if (base == 0 && !may_run_right_to_left(text)) return {};
  // ICU counts UTF-16 units: convert once, remembering the unit where each byte's character starts.
  std::vector<UChar> utf16;
  std::vector<int32_t> unit_of_byte(text.size());
  utf16.reserve(text.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  int32_t len = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < len;) {
    int32_t start = i;
    UChar32 c;
    U8_NEXT(bytes, i, len, c);
    if (c < 0) c = 0xFFFD;
    int32_t unit = static_cast<int32_t>(utf16.size());
    for (int32_t b = start; b < i; ++b) unit_of_byte[b] = unit;
    if (c > 0xFFFF) {
      utf16.push_back(U16_LEAD(c));
      utf16.push_back(U16_TRAIL(c));
    } else {
      utf16.push_back(static_cast<UChar>(c));
    }
  }

  UErrorCode status = U_ZERO_ERROR;
  UBiDi* bidi = ubidi_openSized(static_cast<int32_t>(utf16.size()), 0, &status);
  std::vector<uint8_t> levels;
  if (U_SUCCESS(status)) {
    ubidi_setPara(bidi, utf16.data(), static_cast<int32_t>(utf16.size()), base, nullptr, &status);
  }
  if (U_SUCCESS(status)) {
    const UBiDiLevel* unit_levels = ubidi_getLevels(bidi, &status);
    if (U_SUCCESS(status)) {
      levels.resize(text.size());
      bool mixed = false;
      for (size_t b = 0; b < text.size(); ++b) {
        levels[b] = unit_levels[unit_of_byte[b]];
        mixed |= (levels[b] & 1) != (base & 1);
      }
      if (!mixed) levels.clear();
    }
  }
  if (bidi) ubidi_close(bidi);
  return levels;
}

bool is_letter_or_number(const ShapedGlyph& glyph) {
  UErrorCode status = U_ZERO_ERROR;
  UScriptCode script = uscript_getScript(static_cast<UChar32>(glyph.first_char), &status);
  if (script == USCRIPT_LATIN || script == USCRIPT_GREEK || script == USCRIPT_CYRILLIC) return true;
  char32_t c = glyph.first_char;
  return c == U'#' || c == U'$' || c == U'%' || c == U'&' || (c >= U'0' && c <= U'9');
}

Em add(Em a, double b) {
  double sum = a.get() + b;
  return Em(std::isnan(sum) ? 0.0 : sum);
}

// The shift state of a run: 0 unshifted, else the script kind plus one.
int shift_state(StyleChain styles) {
  std::optional<ShiftSettings> settings = TextElem::get_shift_settings(styles);
  return settings ? static_cast<int>(settings->kind) + 1 : 0;
}

constexpr size_t kNoItem = static_cast<size_t>(-1);

// A quarter em between Chinese or Japanese characters and Latin, Greek or Cyrillic letters and
// digits, with an eighth of it allowed to shrink. Tags are transparent; other items break the chain.
void add_cjk_latin_spacing(InlineItems& items) {
  size_t prev_item = kNoItem;
  size_t prev_glyph = 0;
  int prev_shift = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    InlineItem& item = items[i].second;
    if (item.tag()) continue;
    ShapedText* text = item.text();
    if (!text) {
      prev_item = kNoItem;
      continue;
    }
    size_t count = text->glyphs.size();
    if (!any_cj(text->glyphs.as_slice())) {
      // Nothing here takes spacing: the run only becomes the one before the next.
      if (count > 0) {
        prev_item = i;
        prev_glyph = count - 1;
        prev_shift = shift_state(text->styles);
      }
      continue;
    }
    int shift = shift_state(text->styles);
    for (size_t g = 0; g < count; ++g) {
      const ShapedGlyph& glyph = text->glyphs.as_slice()[g];
      if (glyph.is_cj()) {
        // The next glyph: in this run, else the first of the next item that is not a tag, if text.
        const ShapedGlyph* next = nullptr;
        int next_shift = shift;
        if (g + 1 < count) {
          next = &text->glyphs.as_slice()[g + 1];
        } else {
          for (size_t j = i + 1; j < items.size(); ++j) {
            if (items[j].second.tag()) continue;
            if (const ShapedText* following = items[j].second.text(); following && !following->glyphs.empty()) {
              next = &following->glyphs.as_slice()[0];
              next_shift = shift_state(following->styles);
            }
            break;
          }
        }
        bool before_latin = next && is_letter_or_number(*next) && next_shift == shift;
        ShapedText* prev_text = prev_item == kNoItem ? nullptr : items[prev_item].second.text();
        bool after_latin = prev_text && is_letter_or_number(prev_text->glyphs.as_slice()[prev_glyph]) &&
                           prev_shift == shift;
        if (before_latin) {
          ShapedGlyph& mine = text->glyphs.to_mut()[g];
          mine.x_advance = add(mine.x_advance, 0.25);
          mine.adjustability.shrinkability.second = add(mine.adjustability.shrinkability.second, 0.125);
        }
        if (after_latin) {
          ShapedGlyph& mine = text->glyphs.to_mut()[g];
          mine.x_advance = add(mine.x_advance, 0.25);
          mine.x_offset = add(mine.x_offset, 0.25);
          mine.adjustability.shrinkability.first = add(mine.adjustability.shrinkability.first, 0.125);
          prev_text->glyphs.to_mut()[prev_glyph].justifiable = true;
        }
      }
      prev_item = i;
      prev_glyph = g;
      prev_shift = shift;
    }
  }
}

}  // namespace

PreparedParagraph prepare_paragraph(Engine& engine, const InlineConfig& config, CollectedInline collected) {
  TimingScope timing("prepare");
  PreparedParagraph out;
  out.text = std::make_unique<const std::string>(std::move(collected.text));
  out.spans = std::move(collected.spans);
  out.config = &config;
  std::string_view text = *out.text;
  uint8_t base = config.dir == Dir::RTL ? 1 : 0;
  out.bidi_levels = analyse_bidi(text, base);
  // Shaping wants a level per byte even where nothing is mixed.
  std::vector<uint8_t> uniform;
  if (out.bidi_levels.empty()) uniform.assign(text.size(), base);
  std::span<const uint8_t> levels = out.bidi_levels.empty() ? std::span<const uint8_t>(uniform) : out.bidi_levels;

  out.items.reserve(collected.segments.size());
  size_t cursor = 0;
  ShapingCache shaping(engine.world);
  for (InlineSegment& segment : collected.segments) {
    if (auto* run = std::get_if<InlineTextSegment>(&segment)) {
      shape_text_range(out.items, engine, text, levels, ByteRange{cursor, cursor + run->len}, run->styles, &shaping);
      cursor += run->len;
    } else {
      InlineItem& item = std::get<InlineItem>(segment);
      size_t len = item.textual().size();
      out.items.emplace_back(ByteRange{cursor, cursor + len}, std::move(item));
      cursor += len;
    }
  }

  out.indices.reserve(text.size());
  for (size_t i = 0; i < out.items.size(); ++i) out.indices.insert(out.indices.end(), out.items[i].first.len(), i);

  if (config.cjk_latin_spacing) add_cjk_latin_spacing(out.items);
  return out;
}

}  // namespace runel
