// What document layout cuts the realized pairs into: runs of pairs laid out under one set of page
// settings, stretches of tags alone, and requests for a page of a given parity.
#pragma once

#include <span>
#include <variant>
#include <vector>

#include "runel/library/engine/realize_mode.h"
#include "runel/library/introspection/locator.h"
#include "runel/library/layout/page.h"

namespace runel {

class SplitLocator;

struct PageRunItem {
  std::span<const RealizedPair> pairs;
  StyleChain initial;
  Locator locator;
};

struct PageTagsItem {
  std::span<const RealizedPair> pairs;
};

struct PageParityItem {
  Parity parity;
  StyleChain styles;
  Locator locator;
};

using PageItem = std::variant<PageRunItem, PageTagsItem, PageParityItem>;

// Cuts the pairs at page breaks; start tags left open before a break move after it, so their
// elements land on the new page.
std::vector<PageItem> collect_page_runs(std::span<RealizedPair> pairs, SplitLocator& locator, StyleChain initial);

}  // namespace runel
