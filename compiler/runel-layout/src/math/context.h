// MathContext: the state of laying out one equation's items, the math font stack and the list of
// fragments being built, and the dispatch of items to the layouts of their kinds.
//
// Created by an equation entry and borrowed by every item layout for one call; composite layouts
// take their sub-results back out of the one fragment list. Single-threaded.
#pragma once

#include <cstddef>
#include <vector>

#include "math/fragment.h"
#include "runel/library/diag.h"
#include "runel/library/layout/axes.h"
#include "runel/library/layout/size.h"
#include "runel/library/math/ir/item.h"
#include "runel/library/text/font/font.h"

namespace runel {

struct Engine;

class MathContext {
 public:
  MathContext(Engine& engine, FontInstance font, Size region) : engine(engine), region(region) {
    fonts.push_back(std::move(font));
  }

  Engine& engine;
  // The last is the current font; never empty.
  std::vector<FontInstance> fonts;
  std::vector<MathFragment> fragments;
  // Offered to boxes and other content inside the equation.
  Size region;
  Axes<bool> expand{false, false};
  // Nested item layouts under way.
  size_t depth = 0;

  const FontInstance& font() const { return fonts.back(); }
  void push(MathFragment fragment) { fragments.push_back(std::move(fragment)); }

  SourceResult<void> layout_item(const MathItem& item, StyleChain styles);
  // One item, or each child of a group, switching the math font where a child's families differ.
  SourceResult<void> layout_items(const MathItem& item, StyleChain styles);
  SourceResult<MathFragment> layout_into_fragment(const MathItem& item, StyleChain styles);

  // The fragments pushed since `start`, taken out of the list.
  std::vector<MathFragment> take_from(size_t start);
};

// Ems of the chain's resolved text size; a non-finite product counts as 0.
Abs math_em(Em em, StyleChain styles);

// The math font of the chain's families: its first family that loads (one restricted to some
// characters never counts), at the chain's text size.
SourceResult<FontInstance> select_math_font(Engine& engine, StyleChain styles, Span span);

// The one-property style of a font's script-scale percentages.
Styles script_scale_styles(const FontInstance& font);

}  // namespace runel
