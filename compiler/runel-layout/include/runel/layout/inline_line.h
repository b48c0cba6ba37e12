// InlineLine: one candidate or chosen line of a prepared paragraph, its items in visual order:
// borrowed from the paragraph where the line takes them whole, owned where it cut, reshaped or
// added them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "runel/layout/inline_collect.h"
#include "runel/layout/inline_item.h"
#include "runel/library/layout/abs.h"
#include "runel/library/layout/fr.h"

namespace runel {

class SplitLocator;
struct Engine;

// What ends a line: an ordinary opportunity, a forced break, or hyphenation inside a word with the
// letters before and after the break.
struct Breakpoint {
  enum class Kind : uint8_t { Normal, Mandatory, Hyphen };
  Kind kind = Kind::Normal;
  uint8_t hyphen_before = 0;
  uint8_t hyphen_after = 0;

  static Breakpoint normal() { return {}; }
  static Breakpoint mandatory() { return {Kind::Mandatory}; }
  static Breakpoint hyphen(uint8_t before, uint8_t after) { return {Kind::Hyphen, before, after}; }
};

// What a line ends with: a hyphenation or soft hyphen, a hyphen-minus, or an en or em dash.
enum class Dash : uint8_t { Soft, Hard, Other };

class LineEntry {
 public:
  // The paragraph's item at `index`.
  static LineEntry borrowed(size_t index, const InlineItem& item) { return LineEntry(index + 1, &item, std::nullopt); }
  static LineEntry owned(size_t key, InlineItem item) { return LineEntry(key, nullptr, std::move(item)); }

  // Orders entries: a paragraph item's index plus one; 0 before, the largest value after all.
  size_t key() const { return m_key; }
  const InlineItem& item() const { return m_owned ? *m_owned : *m_borrowed; }
  // The item for changing: a borrowed one is copied first.
  InlineItem& item_mut();
  bool is_owned() const { return m_owned.has_value(); }

 private:
  LineEntry(size_t key, const InlineItem* borrowed, std::optional<InlineItem> owned)
      : m_key(key), m_borrowed(borrowed), m_owned(std::move(owned)) {}

  size_t m_key;
  const InlineItem* m_borrowed = nullptr;
  std::optional<InlineItem> m_owned;
};

struct InlineLine {
  std::vector<LineEntry> items;
  Abs width;
  bool justify = false;
  std::optional<Dash> dash;

  // The sum of the fractional spacing.
  Fr fr() const;
  // How far the window glyphs of the line's text may stretch or shrink in all.
  Abs stretchability() const;
  Abs shrinkability() const;
  // Glyphs that take extra space when justified; a CJK character at the line's end takes none.
  size_t justifiables() const;
  // The last text entry when the last glyph of its window is a justifiable CJK character or
  // punctuation mark: that glyph takes no extra space.
  const LineEntry* cjk_end() const;
};

// The frame of one chosen line, `width` wide: hanging punctuation, justification, fractional
// boxes laid out at their share (`full` high), the items on one baseline in the paragraph's
// order, the line-number marker's tags, and the paragraph's alignment. Only a fractional box can
// fail.
SourceResult<Frame> commit_line(Engine& engine, const PreparedParagraph& prepared, const InlineLine& line, Abs width,
                                Abs full, SplitLocator& locator);

// What an item takes of a line's width before justification.
Abs natural_width(const InlineItem& item);

// The line of `range` (character boundaries of the paragraph text) ending at `breakpoint`, after
// `predecessor` when known.
InlineLine build_line(Engine& engine, const PreparedParagraph& prepared, ByteRange range, Breakpoint breakpoint,
                      const InlineLine* predecessor);

// The widths of one paragraph's candidate lines, bit for bit those of `build_line`, without
// building them: each item's advances are summed on from where the previous candidate left off.
// A line it can't measure so (a hyphen at its end or after a hard one, punctuation to tighten,
// right-to-left text, a cut that needs shaping again, no text) is built and its width taken.
class LineWidths {
 public:
  explicit LineWidths(const PreparedParagraph& prepared);
  Abs measure(Engine& engine, ByteRange range, Breakpoint breakpoint, const InlineLine* predecessor);

 private:
  // The advances of glyphs left..right of an item's window, added in order from zero.
  struct Sum {
    size_t left = 0;
    size_t right = 0;
    Abs sum;
    bool valid = false;
  };
  struct Part {
    Abs width;
    bool weak = false;
  };

  size_t kept(size_t index, const ShapedText& text, size_t left, size_t right, size_t trim);
  Abs advances(size_t index, const ShapedText& text, size_t left, size_t right);
  // For an item whose starts rise: how many of its glyphs start before `offset`, found from the
  // item's `cursor` (0 for line starts, 1 for line ends).
  size_t starts_before(size_t index, std::span<const ShapedGlyph> glyphs, size_t offset, size_t cursor);
  // `find_break_glyph` of the item, through a cursor where its starts rise.
  std::optional<size_t> break_glyph(size_t index, const ShapedText& text, size_t offset, size_t cursor);

  const PreparedParagraph& m_prepared;
  std::vector<Sum> m_sums;
  // Per item: whether its glyphs' range starts never fall along the window.
  std::vector<uint8_t> m_rising;
  std::vector<std::array<size_t, 2>> m_cursors;
  std::vector<Part> m_parts;
};

}  // namespace runel
