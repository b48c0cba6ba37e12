// Bullet, numbered and term lists: one HTML list element of items, as a block.
#include <string>
#include <vector>

#include "../dom.h"
#include "names.h"
#include "rules.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/gen/model/enum.gen.h"
#include "runel/library/gen/model/list.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/gen/model/terms.gen.h"

namespace runel::html::rules {

namespace {

// A loose list separates its items' bodies with paragraph breaks.
Content item_body(Content body, bool tight) {
  // A tight body passes through unchanged; a loose one gets a break after it, the last item
  // included.
  if (tight) return body;
  return std::move(body) + ParbreakElem::shared();
}

// Takes over a list element whose attributes are already set, fills in the items in order and
// gives the block the span of the whole list.
Content list_of(HtmlElem list, std::vector<Content> items, Span span) {
  return as_block(pack(std::move(list).with_body(Content::sequence(std::move(items)))).spanned(span));
}

}  // namespace

SourceResult<Content> show_list(const Content& content, Engine&, StyleChain styles) {
  const ListElem& elem = unpack<ListElem>(content);
  std::vector<Content> items;
  items.reserve(elem.children.size());
  for (const Packed<ListItem>& item : elem.children) {
    Content body = item_body(item->body, elem.tight_with(styles));
    // Each item keeps its own span, so later diagnostics can point at the item and not at the
    // whole list.
    items.push_back(pack(HtmlElem::new_(names::kLi).with_body(std::move(body))).spanned(item.content().span()));
  }
  return list_of(HtmlElem::new_(names::kUl), std::move(items), content.span());
}

SourceResult<Content> show_enum(const Content& content, Engine&, StyleChain styles) {
  const EnumElem& elem = unpack<EnumElem>(content);
  HtmlElem list = HtmlElem::new_(names::kOl);
  // This is a boolean attribute in HTML: its presence switches it on, so it is left out entirely
  // for a normal list.
  if (elem.reversed_with(styles)) list.with_attr(names::kReversed, "reversed");
  Smart<uint64_t> start = elem.start_with(styles);
  // With an auto start the attribute is omitted and the browser picks the first number: 1, or the
  // item count if the list is reversed.
  if (start.is_custom()) list.with_attr(names::kStart, std::to_string(start.custom_value()));
  bool tight = elem.tight_with(styles);
  std::vector<Content> items;
  items.reserve(elem.children.size());
  for (const Packed<EnumItem>& item : elem.children) {
    HtmlElem li = HtmlElem::new_(names::kLi);
    Smart<uint64_t> number = item->number_with(styles);
    // Only explicit numbers are written; the browser counts on from them. Items numbered auto, 5,
    // auto show as 1, 5, 6.
    if (number.is_custom()) li.with_attr(names::kValue, std::to_string(number.custom_value()));
    li.with_body(item_body(item->body, tight));
    items.push_back(pack(std::move(li)).spanned(item.content().span()));
  }
  return list_of(std::move(list), std::move(items), content.span());
}

SourceResult<Content> show_terms(const Content& content, Engine&, StyleChain styles) {
  const TermsElem& elem = unpack<TermsElem>(content);
  bool tight = elem.tight_with(styles);
  std::vector<Content> parts;
  // Every item yields a term and a description side by side, so 3 items make 6 parts.
  parts.reserve(2 * elem.children.size());
  for (const Packed<TermItem>& item : elem.children) {
    parts.push_back(pack(HtmlElem::new_(names::kDt).with_body(item->term)).spanned(item->term.span()));
    // Only the description gets the loose-list break; the term stays free of it. Both use their
    // own spans, not the item's.
    parts.push_back(pack(HtmlElem::new_(names::kDd).with_body(item_body(item->description, tight)))
                        .spanned(item->description.span()));
  }
  return list_of(HtmlElem::new_(names::kDl), std::move(parts), content.span());
}

}  // namespace runel::html::rules
