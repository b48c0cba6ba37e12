// What the paragraph tests share beyond the support library's worlds: style chains built from a
// few text settings, and paragraphs collected and prepared in such a world.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runel/layout/inline_collect.h"
#include "runel/layout/inline_line.h"

#include "runel/library/foundations/styles.h"
#include "runel/test_support/full_worlds.h"

namespace runel::layout_test {

// Styles of text in the given families (no fallback unless asked).
Styles text_styles(std::initializer_list<std::string_view> families, bool fallback = false);

// A paragraph of children under one style chain, collected in a 300 pt wide region and prepared.
// Stays in place: the prepared paragraph points at its configuration.
struct Paragraph {
  std::vector<Content> contents;
  Styles styles;
  InlineConfig config;
  PreparedParagraph prepared;

  Paragraph(test_support::LayoutWorld& world, std::vector<Content> children, Styles s, InlineConfig c = {});
  Paragraph(const Paragraph&) = delete;
  Paragraph& operator=(const Paragraph&) = delete;
  std::string_view text() const { return *prepared.text; }
};

// The text of the line's shaped runs, in visual order.
std::string shown_text(const InlineLine& line);

}  // namespace runel::layout_test
