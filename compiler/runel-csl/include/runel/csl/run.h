// One rendering run of a bibliography: its citation requests, the starting count of citation
// numbers and the bibliography request go in; one rendered citation per request and, when the
// style has a bibliography, the rendered references come out. Plain data; a run reads the items
// and the style it is given and owns what it returns.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "runel/csl/item.h"
#include "runel/csl/output.h"
#include "runel/csl/style.h"

namespace runel::csl {

struct CitationItem {
  const Item* item = nullptr;
  // The citation has a supplement, which renders where the style puts `locator`.
  bool locator = false;
  // Counted and listed, never shown.
  bool hidden = false;
};

struct CitationRequest {
  std::vector<CitationItem> items;
  std::string locale = "en-US";
};

struct BibliographyRequest {
  std::vector<const Item*> items;  // every item to list, in citation order
  std::string locale = "en-US";
};

struct RunRequest {
  const Style* style = nullptr;
  std::vector<CitationRequest> citations;
  // Added to every citation number of the run.
  size_t starting_count = 0;
  BibliographyRequest bibliography;
};

struct RenderedReference {
  std::string key;
  std::optional<OutputNode> first_field;  // the style's second-field-align split it off
  OutputNodes content;
};

struct RenderedBibliography {
  std::vector<RenderedReference> references;
  bool hanging_indent = false;
};

struct RunResult {
  std::vector<OutputElement> citations;  // one per request
  std::optional<RenderedBibliography> bibliography;
};

RunResult run(const RunRequest& request);

}  // namespace runel::csl
