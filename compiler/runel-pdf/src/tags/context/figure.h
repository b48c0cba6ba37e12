// The tagging context of one figure: the captions it collects while pages are drawn, and whether
// the figure becomes a Figure, a Div or no element of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "runel/library/foundations/content.h"
#include "runel/pdf_writer/document.h"

namespace runel::pdf_export::tags {

struct Tagging;

struct FigureCtx {
  enum class Outcome : uint8_t { Figure = 0, Division = 1, None = 2 };

  // Read for its alternative text.
  Content figure;
  // The caption groups, in the order they closed.
  std::vector<uint32_t> captions;
  // The figure's own group.
  uint32_t group = 0;
  Outcome outcome = Outcome::Division;

  // The figure's element: a Figure or a Div, with the alternative text and block placement; none
  // when its content is the element already.
  std::optional<pdf_writer::TagNode> build_tag() const;
};

// Decides the figure's outcome and places its captions: into the table it wraps, else before the
// figure in its wrapper. Once per figure, before the tree is resolved.
void finish_figure(Tagging& state, uint32_t id);

}  // namespace runel::pdf_export::tags
