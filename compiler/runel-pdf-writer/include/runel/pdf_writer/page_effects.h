// PageEffects: what drawing one page did to its document besides the page's own content, recorded
// so that the page can be drawn into a document from its kept content without walking it: into
// one whose fonts, opacities and glyph texts differ from those of the document it was drawn in.
//
// Filled by the document while a surface records (`Surface::record`); read by `PageReplay`. A
// plain value, owned by whoever keeps the page; any thread may read it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runel/pdf_writer/font.h"

namespace runel::pdf_writer {

struct PageEffects {
  // A glyph and the text it stood for in a run: `size` bytes of `texts` from `start`.
  struct Piece {
    uint16_t glyph = 0;
    uint16_t size = 0;
    uint32_t start = 0;
  };
  // One font the page drew with and the glyphs drawn.
  struct FontEffect {
    FontRef font;
    std::vector<uint16_t> glyphs;
    // The first piece of each glyph in `pieces`, when `firsts_complete`.
    std::vector<Piece> firsts;
  };
  // In the order of first use on the page.
  std::vector<FontEffect> fonts;
  // One glyph run in drawing order: its font (into `fonts`), its pieces (into `pieces`), its text
  // (`text_size` bytes of `texts` from `text_start`, which the pieces point into), whether it
  // conflicted with itself and whether the page's own earlier texts give it ActualText. The
  // content holds the run's drawing from `content_begin` to `content_end` without ActualText:
  // whether it gets one depends on the texts the document's earlier glyphs stood for.
  struct Run {
    uint32_t font = 0;
    uint32_t begin = 0;
    uint32_t end = 0;
    uint32_t text_start = 0;
    uint32_t text_size = 0;
    uint32_t content_begin = 0;
    uint32_t content_end = 0;
    bool conflict = false;
    bool actual_text = false;
  };
  std::vector<Run> runs;
  std::vector<Piece> pieces;
  std::string texts;
  // Fill and stroke opacity pairs, in the order of first use on the page.
  std::vector<std::pair<float, float>> opacities;
  // A font's or opacity's number in the content, which a replay writes as the document's: where
  // its digits start, how many there are, and its place in `fonts` or `opacities`. In content
  // order.
  struct Name {
    uint32_t at = 0;
    uint8_t digits = 0;
    bool opacity = false;
    uint32_t index = 0;
  };
  std::vector<Name> names;
  bool gray = false;
  bool srgb = false;
  bool cmyk = false;
  // Set when the recording ends: every font's `firsts` is complete. A replay then records each
  // glyph's text once, not each piece's, where the document's texts agree with the page's.
  bool firsts_complete = false;
  // Set with the firsts when a run's glyph stood for another text earlier on the page: the page
  // alone then decides nothing, since such a run takes a further font of its face.
  bool restates = false;
  // False once the page did something this record does not hold: images, forms, patterns,
  // shadings, spot colours, or drawing under a validating profile.
  bool keepable = true;

  std::string_view text_of(const Piece& piece) const { return std::string_view(texts).substr(piece.start, piece.size); }
};

}  // namespace runel::pdf_writer
