// Rendering one item through a layout: the rendering elements of a style over an item's variables,
// into output trees. This is the core the citation and bibliography runs build on; it knows nothing
// of positions, disambiguation or collapsing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "runel/csl/item.h"
#include "runel/csl/locale.h"
#include "runel/csl/output.h"
#include "runel/csl/style.h"

namespace runel::csl {

struct RenderRequest {
  const Style* style = nullptr;
  const LocaleChain* locales = nullptr;
  const Item* item = nullptr;
  // Where the citation's `locator` renders as a placeholder; none when the citation has none.
  std::optional<size_t> locator_citation;
  std::optional<size_t> citation_number;
  bool english = true;  // title case applies
  // The name options of the citation or bibliography being rendered, over the style's.
  const NameOptions* names = nullptr;
  // Rendering a sort key: names in sort order, particles demoted as the style sorts them.
  bool sorting = false;
};

// The layout's children for the item, with the layout's affixes, delimiter-free (the layout's
// delimiter joins items, not elements) and formatting.
OutputNodes render_layout(const RenderRequest& request, const Layout& layout);
// Each element's output on its own (empty for what renders nothing), in order. One item's
// substitutions and budget span the whole list.
std::vector<OutputNodes> render_each(const RenderRequest& request, const Elements& elements);
// Tidies the joins of a finished tree: a full stop after text that ends in one (or in "?" or "!")
// goes, and with `punctuation_in_quote` a full stop or comma after a closing quote moves inside it.
void tidy_punctuation(OutputNodes& nodes, bool punctuation_in_quote);
// The text of a tree without its formatting; placeholders and math give nothing, links their text.
std::string plain_text(const OutputNodes& nodes);

}  // namespace runel::csl
