// Building the tag tree, marking page content while drawing, and resolving the tree into the
// writer's structure tree.
#pragma once

#include <memory>
#include <span>

#include "tags/groups.h"
#include "tags/tree/event.h"

namespace runel {
struct PagedDocument;
struct TextItem;
}  // namespace runel

namespace runel::pdf_export::tags {

// The skeleton of the tree from the pages' tags, or the first fatal error.
SourceResult<std::unique_ptr<Tagging>> build_tag_tree(const PagedDocument& document, ProfileSet profiles,
                                                        uint8_t version);
// The same in steps: an empty tree, each page in order, from its frame or from the events a walk
// of it recorded, and the checks once every page is in.
std::unique_ptr<Tagging> start_tag_tree(const PagedDocument& document, ProfileSet profiles, uint8_t version);
SourceResult<void> build_page_tags(Tagging& state, const Frame& page);
SourceResult<void> build_recorded_tags(Tagging& state, std::span<const TagEvent> events);
SourceResult<void> finish_tag_tree(Tagging& state);
SourceResult<void> handle_start_tag(Tagging& state, const Content& elem);
SourceResult<void> handle_end_tag(Tagging& state, Location location);
// A located group below the current one, pushed on the open-element stack.
SourceResult<uint32_t> push_located(Tagging& state, const Content& elem, Span span, Group&& group);
GroupKind current_group_kind(const Tagging& state);

// The drawing pass's replay. `page_size` is in points; none outside a page.
SourceResult<void> tag_start(Tagging& state, std::optional<std::array<float, 2>> page_size, pw::Surface& surface);
SourceResult<void> tag_end(Tagging& state, std::optional<std::array<float, 2>> page_size, pw::Surface& surface);
// Around a frame placed elsewhere: it is drawn in its own group's situation.
SourceResult<void> enter_group_item(Tagging& state, std::optional<std::array<float, 2>> page_size,
                                    pw::Surface& surface);
SourceResult<void> leave_group_item(Tagging& state, pw::Surface& surface);
// The closed group's parent.
SourceResult<uint32_t> close_group(Tagging& state, uint32_t group, pw::Surface& surface);
// Before and after a page's content: an artifact open across the break goes on.
void page_start(Tagging& state, pw::Surface& surface);
void page_end(Tagging& state, pw::Surface& surface);
// Whether a sequence was started; the caller ends it after drawing.
bool text_hook(Tagging& state, const TextItem& text, pw::Surface& surface);
bool shape_hook(Tagging& state, uint8_t artifact, pw::Surface& surface);
// A Span sequence with the image's alternative text, a content child of the current group;
// nothing inside an artifact.
bool image_hook(Tagging& state, const std::optional<std::string>& alt, pw::Surface& surface);
TextAttrs text_attrs(Tagging& state, const TextItem& text);
// Under PDF/UA-1, extends the innermost open box by the corners of the item's box (min, max)
// mapped through the transform; an element drawn on two pages gets none.
void update_bbox(Tagging& state, std::optional<size_t> page, const Transform& transform, Point min, Point max);

// The structure tree and the document language, or every error collected.
struct ResolvedTree {
  pw::TagTree tree;
  std::optional<Locale> lang;
  // Each element node that names its group's span, with that group, in node order.
  std::vector<std::pair<uint32_t, uint32_t>> located;
};
SourceResult<ResolvedTree> resolve_tag_tree(Tagging& state);
// What resolving the drawn state reads, as a key: equal keys resolve to equal trees. Contents enter
// by identity and go into `pinned`, which whoever keeps the key must hold. None for a state that
// fails to resolve.
std::optional<u128> resolve_key(const Tagging& state, std::vector<Content>& pinned);

}  // namespace runel::pdf_export::tags
