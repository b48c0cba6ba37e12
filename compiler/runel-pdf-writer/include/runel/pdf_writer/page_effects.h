// PageEffects: what drawing one page did to its document besides the page's own content, recorded
// so that an equal page can be drawn again from its kept content without walking it.
//
// Filled by the document while a surface records (`Surface::record`); read by `Document::replayable`
// and `Surface::replay`. A plain value, owned by whoever keeps the page; any thread may read it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runel/pdf_writer/font.h"

namespace runel::pdf_writer {

struct PageEffects {
  // A glyph and the text it stood for in a run: `size` bytes of `texts` from `start`. A page holds
  // one per glyph, so the texts share one buffer.
  struct Piece {
    uint16_t glyph = 0;
    uint16_t size = 0;
    uint32_t start = 0;
  };
  // One font the page drew with: the index it had in the document (which the content names) and
  // the glyphs drawn.
  struct FontEffect {
    FontRef font;
    uint32_t index = 0;
    std::vector<uint16_t> glyphs;
    // The first piece of each glyph in `pieces`, when `firsts_complete`.
    std::vector<Piece> firsts;
  };
  // In the order of first use on the page.
  std::vector<FontEffect> fonts;
  // One glyph run in drawing order: its font (into `fonts`), its pieces (into `pieces`), whether
  // it conflicted with itself and whether it was written with ActualText, which depends on the
  // texts the document's earlier glyphs stood for.
  struct Run {
    uint32_t font = 0;
    uint32_t begin = 0;
    uint32_t end = 0;
    bool conflict = false;
    bool actual_text = false;
  };
  std::vector<Run> runs;
  std::vector<Piece> pieces;
  std::string texts;
  // Fill and stroke opacity pairs with the index the content names.
  std::vector<std::pair<std::pair<float, float>, uint32_t>> opacities;
  bool gray = false;
  bool srgb = false;
  bool cmyk = false;
  // Set when the recording ends: every font's `firsts` is complete, and every run's `actual_text`
  // is what the page's own first texts decide. A replay then checks and records each glyph once,
  // not each piece.
  bool firsts_complete = false;
  bool runs_agree = false;
  // False once the page did something this record does not hold: images, forms, patterns,
  // shadings, spot colours, or drawing under a validating profile.
  bool keepable = true;

  std::string_view text_of(const Piece& piece) const { return std::string_view(texts).substr(piece.start, piece.size); }
};

}  // namespace runel::pdf_writer
