// What the processor renders: trees of formatted text, elements with a display mode and a marker,
// math, links and placeholders for citation supplements. Plain values that own their children.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "runel/csl/formatting.h"

namespace runel::csl {

struct OutputFormatting {
  FontStyle font_style = FontStyle::Normal;
  FontVariant font_variant = FontVariant::Normal;
  FontWeight font_weight = FontWeight::Normal;
  TextDecoration text_decoration = TextDecoration::None;
  std::optional<VerticalAlign> vertical_align;
  // Upright or normal-case text whose italics or small caps flipped back inside the same
  // formatting around it; shown as normal, but part of the enclosing run.
  bool style_flipped : 1 = false;
  bool variant_flipped : 1 = false;
  // Baseline text inside a raised or lowered run: that run's alignment (Sup or Sub); Baseline when
  // the text is in none.
  VerticalAlign baseline_within = VerticalAlign::Baseline;

  friend bool operator==(const OutputFormatting&, const OutputFormatting&) = default;
};
// Every text of the output carries one; keep it to a word.
static_assert(sizeof(OutputFormatting) <= 8);

struct OutputNode;
using OutputNodes = std::vector<OutputNode>;

struct OutputText {
  std::string text;
  OutputFormatting formatting;
};

// A marker on an element: the cited item it renders (its index in the request), or the citation
// number.
struct Marker {
  enum class Kind : uint8_t { CitedItem, CitationNumber };
  Kind kind = Kind::CitedItem;
  size_t index = 0;
  friend bool operator==(const Marker&, const Marker&) = default;
};

struct OutputElement {
  OutputNodes children;
  Display display = Display::None;
  std::optional<Marker> marker;
};

struct OutputMath {
  std::string text;
};

struct OutputLink {
  OutputText text;
  std::string url;
};

// Where a citation's supplement goes (the rendered `locator`).
struct OutputPlaceholder {
  size_t citation = 0;
  OutputFormatting formatting;
};

struct OutputNode {
  std::variant<OutputText, OutputElement, OutputMath, OutputLink, OutputPlaceholder> node;
};

// A plain-text dump for tests and debugging: text as is, elements in [ ], display and marker named.
std::string dump(const OutputNodes& nodes);

}  // namespace runel::csl
