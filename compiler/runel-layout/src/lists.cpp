// The locators of list items: one split locator for all contents, keyed by their spans.
#include "runel/layout/measure.h"

#include "runel/library/foundations/content.h"
#include "runel/library/introspection/split_locator.h"

namespace runel {

namespace {
u128 span_key(Span span) {
  StableHasher h;
  h.write_u64(span.raw());
  return h.finish128();
}
}  // namespace

std::vector<std::pair<Locator, Locator>> list_item_locators(SplitLocator& locator,
                                                            std::span<const std::pair<Content, Content>> items) {
  std::vector<std::pair<Locator, Locator>> out;
  out.reserve(items.size());
  for (const auto& [first, second] : items) {
    Locator a = locator.next_inner(span_key(first.span()));
    Locator b = locator.next_inner(span_key(second.span()));
    out.emplace_back(a, b);
  }
  return out;
}

}  // namespace runel
