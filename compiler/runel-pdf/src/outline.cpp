// The bookmarks: the document's headings nested by level. The tree is kept as a flat list with
// parent indices and walked with explicit stacks, so headings of any depth cost no stack.
#include "convert.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/plain_text.h"
#include "runel/library/model/heading.h"

namespace runel::pdf_export {

namespace {

struct Bookmark {
  const Content* heading;
  uint64_t level;
  std::vector<size_t> children;
};

}  // namespace

std::vector<pw::OutlineItem> build_outline(const ExportContext& ec) {
  const PagedIntrospector& introspector = *ec.document.introspector;
  auto headings = introspector.query(Selector::elem(HeadingElem::vtable()));

  // Nodes, and the roots' indices in the last slot's children.
  std::vector<Bookmark> nodes;
  std::vector<size_t> roots;
  // The open path from a root to the latest bookmark.
  std::vector<size_t> path;
  // The shallowest level not bookmarked since the last bookmark; 0 for none (levels start at 1).
  uint64_t skipped = 0;
  for (const Content& content : headings) {
    const HeadingElem& heading = unpack<HeadingElem>(content);
    uint64_t level = heading.resolve_level(StyleChain()).get();
    Smart<bool> own = heading.bookmarked_with(StyleChain());
    bool bookmarked = own.is_auto() ? heading.outlined_with(StyleChain()) : own.custom_value();
    if (bookmarked && ec.options.page_ranges) {
      std::optional<Location> location = content.header().location;
      auto page = location ? introspector.page(*location) : std::nullopt;
      bookmarked = page && ec.options.page_ranges->includes_page(*page);
    }
    if (!bookmarked) {
      if (skipped == 0 || level < skipped) skipped = level;
      continue;
    }
    uint64_t limit = skipped != 0 ? std::min(skipped, level) : level;
    // Walk down the last children while their level is below the limit: the open path's prefix.
    size_t depth = 0;
    while (depth < path.size() && nodes[path[depth]].level < limit) ++depth;
    path.resize(depth);
    size_t index = nodes.size();
    nodes.push_back(Bookmark{&content, level, {}});
    if (path.empty())
      roots.push_back(index);
    else
      nodes[path.back()].children.push_back(index);
    path.push_back(index);
    skipped = 0;
  }

  // Depth first; a node whose page is not exported drops with its subtree.
  std::vector<pw::OutlineItem> items;
  struct Visit {
    size_t node;
    std::optional<uint32_t> parent;
  };
  std::vector<Visit> stack;
  for (size_t i = roots.size(); i-- > 0;) stack.push_back({roots[i], std::nullopt});
  while (!stack.empty()) {
    Visit visit = stack.back();
    stack.pop_back();
    const Bookmark& node = nodes[visit.node];
    // Every heading the query gives has a location.
    std::optional<Location> location = node.heading->header().location;
    Location at_location = location.value_or(Location(u128{0}));
    std::optional<pw::Xyz> at = position_to_xyz(ec.page_map, position_or_first_page(ec, at_location));
    if (!at) continue;

    const HeadingElem& heading = unpack<HeadingElem>(*node.heading);
    std::string title;
    if (const Str* numbers = introspector.heading_numbers(at_location)) title = std::string(numbers->view()) + " ";
    title += plain_text(heading.body).view();
    auto index = static_cast<uint32_t>(items.size());
    items.push_back(pw::OutlineItem{std::move(title), *at, visit.parent});
    for (size_t i = node.children.size(); i-- > 0;) stack.push_back({node.children[i], index});
  }
  return items;
}

}  // namespace runel::pdf_export
