/*
 * Pairs labels and bodies into list items, with `item_open` and `open_item` as the only state
 * carried between calls. Both methods that add a body for content go through `take_item`, which
 * closes the item, so the next body cannot land in the same one.
 */
#include "tags/context/list.h"

#include <variant>

#include "tags/groups.h"

namespace runel::pdf_export::tags {

namespace {

uint32_t push_standard(Groups& groups, uint32_t parent, pw::StructKind kind) {
  uint32_t id = groups.push_tag(parent, StandardTag{kind, 1, {}});
  groups.list[id].parent = parent;
  return id;
}

void adopt(Groups& groups, uint32_t parent, uint32_t child) {
  groups.list[child].parent = parent;
  groups.list[parent].children.emplace_back(GroupRef{child});
}

}  // namespace

void ListCtx::push_label(Groups& groups, uint32_t list, uint32_t label) {
  if (item_open) push_standard(groups, open_item, pw::StructKind::LBody);
  uint32_t item = push_standard(groups, list, pw::StructKind::LI);
  adopt(groups, item, label);
  item_open = true;
  open_item = item;
}

uint32_t ListCtx::take_item(Groups& groups, uint32_t list) {
  if (item_open) {
    item_open = false;
    return open_item;
  }
  uint32_t item = push_standard(groups, list, pw::StructKind::LI);
  push_standard(groups, item, pw::StructKind::Lbl);
  return item;
}

void ListCtx::push_body(Groups& groups, uint32_t list, uint32_t body) {
  uint32_t item = take_item(groups, list);
  adopt(groups, item, body);
  std::vector<GroupChild>& children = groups.list[body].children;
  if (children.empty()) return;
  const GroupRef* last = std::get_if<GroupRef>(&children.back());
  if (last == nullptr || groups.list[last->id].kind != GroupKind::List) return;
  // The item is already a child of `list`, so appending the nested list now puts it behind: a body
  // of text and list 7 keeps the text, and 7 becomes a later sibling of the item.
  uint32_t nested = last->id;
  children.pop_back();
  adopt(groups, list, nested);
}

void ListCtx::push_bib_entry(Groups& groups, uint32_t list, uint32_t entry) {
  uint32_t item = take_item(groups, list);
  uint32_t body = push_standard(groups, item, pw::StructKind::LBody);
  adopt(groups, body, entry);
}

}  // namespace runel::pdf_export::tags
