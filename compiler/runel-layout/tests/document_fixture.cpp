/*
 * Answers questions about laid-out frames by walking their items and the groups nested in them.
 * The tag walk keeps its own stack and the start-tag count filters its result, while the text
 * queries recurse into each group.
 */
#include "document_fixture.h"

#include "runel/library/text/text_item.h"

namespace runel::layout_test {

// The pointers lead into the frame, so it must outlive the result. A frame's own tags come before
// those of its groups: tag A, a group holding B, then tag C gives A, C, B.
std::vector<const Tag*> tags_in(const Frame& frame) {
  std::vector<const Tag*> out;
  std::vector<const Frame*> stack = {&frame};
  while (!stack.empty()) {
    const Frame* current = stack.back();
    stack.pop_back();
    std::span<const FrameEntry> items = current->items();
    // Groups go on the stack in reverse, so that they are walked in order.
    std::vector<const Frame*> groups;
    for (const FrameEntry& entry : items) {
      if (const Tag* tag = entry.second.as_tag()) out.push_back(tag);
      if (const GroupItem* group = entry.second.as_group()) groups.push_back(&group->frame);
    }
    // Testing before decrementing keeps the unsigned index from wrapping, also when there are no
    // groups.
    for (size_t i = groups.size(); i-- > 0;) stack.push_back(groups[i]);
  }
  return out;
}

size_t start_tags_of(const Frame& frame, std::string_view element) {
  size_t count = 0;
  for (const Tag* tag : tags_in(frame)) {
    if (const Tag::Start* start = tag->as_start(); start && start->elem.elem().name() == element) count++;
  }
  return count;
}

std::optional<Point> text_position(const Frame& frame, std::string_view text) {
  for (const FrameEntry& entry : frame.items()) {
    if (entry.second.kind() == FrameItem::Kind::Text &&
        entry.second.as_text()->text.str() == text) {
      return entry.first;
    }
    if (const GroupItem* group = entry.second.as_group()) {
      if (std::optional<Point> inner = text_position(group->frame, text)) {
        // Each level adds its group's offset: text at (3, 4) in a group at (10, 20) is found at
        // (13, 24).
        return Point(entry.first.x + inner->x, entry.first.y + inner->y);
      }
    }
  }
  return std::nullopt;
}

size_t text_count(const Frame& frame, std::string_view text) {
  size_t count = 0;
  for (const FrameEntry& entry : frame.items()) {
    if (entry.second.kind() == FrameItem::Kind::Text) {
      count += entry.second.as_text()->text.str() == text;
    }
    if (const GroupItem* group = entry.second.as_group()) count += text_count(group->frame, text);
  }
  return count;
}

}  // namespace runel::layout_test
