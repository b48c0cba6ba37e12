// The tagging context of one list: labels and bodies arrive as separate groups and are paired
// into list items (LI) here, in the order they close.
#pragma once

#include <cstdint>

namespace runel::pdf_export::tags {

class Groups;

// An item is open from its label until its body (or the next label) arrives.
struct ListCtx {
  bool item_open = false;
  uint32_t open_item = 0;

  // A new item holding the label; an item still open gets an empty body first.
  void push_label(Groups& groups, uint32_t list, uint32_t label);
  // The open item, or a new one with an empty label, gets the body. A nested list ending the body
  // moves out of it, to follow the item in the outer list.
  void push_body(Groups& groups, uint32_t list, uint32_t body);
  // A bibliography entry goes into a body of its own, in an item as for `push_body`.
  void push_bib_entry(Groups& groups, uint32_t list, uint32_t entry);
  // The open item, closed; else a new item with an empty label.
  uint32_t take_item(Groups& groups, uint32_t list);
};

}  // namespace runel::pdf_export::tags
