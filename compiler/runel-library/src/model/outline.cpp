/*
 * Collects the elements an outline lists and shapes them into flat entries, a nested tree, a title
 * heading and the styles its content is shown with. One query feeds both list forms: each found
 * element becomes an entry with its level and an inclusion flag. The flat form drops the excluded
 * entries, while the tree form reads them too, since a skipped element limits how deep the next
 * entry may nest. The style set hands the outline itself down to its entries, which need it to
 * compute their indentation.
 */
#include "runel/library/model/outline.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runel/library/foundations/capability_tables.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/model/heading.gen.h"
#include "runel/library/gen/model/outline.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/introspection/query.h"
#include "runel/library/text/lang.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/text/translations.h"

namespace runel {

namespace {

// Every element the target finds, as an entry with its level and whether the depth and the
// element's own wish let it in.
SourceResult<std::vector<OutlineItem>> collect(const Content& elem, Engine& engine, StyleChain styles) {
  const OutlineElem& outline = unpack<OutlineElem>(elem);
  Span span = elem.span();
  LocatableSelector target = outline.target_with(styles);
  QueryResult found = record_introspection(engine, QueryIntrospection{{target.selector(), span}});
  std::optional<NonZero<uint64_t>> depth = outline.depth_with(styles);
  // Without a depth the limit is the largest value, so `level <= limit` holds for every level.
  uint64_t limit = depth ? depth->get() : UINT64_MAX;

  std::vector<OutlineItem> out;
  out.reserve(found.size());
  for (const Content& element : found) {
    const OutlinableImpl* outlinable = capability_table<OutlinableImpl>(element);
    // One element that cannot be outlined fails the whole outline, and the error points at the
    // outline rather than at the element.
    if (!outlinable) {
      std::string message = "cannot outline " + std::string(element.elem().name());
      return Err(Diagnostics{CompilerDiagnostic::error_at_str(span, message)});
    }
    uint64_t level = outlinable->level(element);
    bool included = outlinable->outlined(element) && level <= limit;
    // Levels are at least 1 for every outlinable element; a zero would only come from a broken one.
    OutlineEntry entry{*NonZero<uint64_t>::make(level == 0 ? 1 : level), element, {}};
    Content packed = pack(std::move(entry));
    if (packed.span().is_detached()) packed = std::move(packed).spanned(span);
    out.push_back(OutlineItem{std::move(packed), level, included});
  }
  return out;
}

}  // namespace

LocatableSelector OutlineElem::default_target() {
  // Headings are locatable, so the check passes.
  return LocatableSelector::from_selector(Selector::elem(HeadingElem::vtable())).value();
}

SourceResult<std::vector<Content>> OutlineElem::realize_flat(const Content& elem, Engine& engine, StyleChain styles) {
  std::vector<OutlineItem> collected = RUNEL_TRY(collect(elem, engine, styles));
  std::vector<Content> out;
  out.reserve(collected.size());
  for (OutlineItem& c : collected) {
    if (c.included) out.push_back(std::move(c.entry));
  }
  return out;
}

// Expects the items in document order. With levels 1, 2 (skipped), 3, the 3 nests under the 1.
// With levels 1, 1 (skipped), 2, the 2 becomes a root, because its real parent was skipped and the
// earlier 1 must not adopt it.
std::vector<OutlineNode> build_outline_tree(std::vector<OutlineItem> items) {
  std::vector<OutlineNode> roots;
  // Levels start at 1, so 0 stands for none skipped.
  uint64_t last_skipped = 0;
  for (OutlineItem& item : items) {
    if (!item.included) {
      // A run of skipped items is remembered by its lowest level: skipping 3 and then 2 leaves 2.
      if (last_skipped == 0 || item.level < last_skipped) last_skipped = item.level;
      continue;
    }
    std::vector<OutlineNode>* list = &roots;
    // Walks down the last node of each list, stopping at an empty list, at a node that is no
    // ancestor, or at one not above the skipped level. Nothing is pushed during the walk, so the
    // pointer stays valid.
    while (!list->empty() && list->back().level < item.level &&
           (last_skipped == 0 || list->back().level < last_skipped)) {
      list = &list->back().children;
    }
    list->push_back(OutlineNode{{}, std::move(item.entry), item.level});
    last_skipped = 0;
  }
  return roots;
}

SourceResult<std::vector<OutlineNode>> OutlineElem::realize_tree(const Content& elem, Engine& engine,
                                                                 StyleChain styles) {
  return build_outline_tree(RUNEL_TRY(collect(elem, engine, styles)));
}

std::optional<Content> OutlineElem::realize_title(const Content& elem, StyleChain styles) {
  Smart<std::optional<Content>> title = unpack<OutlineElem>(elem).title_with(styles);
  Content body;
  if (title.is_auto()) {
    Locale locale = Locale::get_in(styles);
    body = TextElem::packed(SharedString(localized_str(locale.lang, locale.region, "outline")));
    if (body.span().is_detached()) body = std::move(body).spanned(elem.span());
  } else if (title.custom_value()) {
    body = *title.custom_value();
  } else {
    // The title was set to none explicitly, so there is no heading at all.
    return std::nullopt;
  }
  HeadingElem heading;
  heading.depth = *NonZero<uint64_t>::make(1);
  heading.body = std::move(body);
  Content packed = pack(std::move(heading));
  if (packed.span().is_detached()) packed = std::move(packed).spanned(elem.span());
  return packed;
}

Styles OutlineElem::show_set(const Content& elem, StyleChain styles) {
  SharedVec<HashedStyle> out;
  out.reserve(5);
  out.emplace(HeadingElem::set_outlined(false));
  out.emplace(HeadingElem::set_numbering(std::nullopt));
  out.emplace(ParElem::set_justify(false));
  out.emplace(BlockElem::set_above(Smart<Spacing>::custom(Rel<Length>(ParElem::get_leading(styles)))));
  // OutlineEntry::indent reads this property back and fails without it.
  out.emplace(OutlineEntry::set_outline(elem));
  return Styles::from_entries(std::move(out));
}

}  // namespace runel
