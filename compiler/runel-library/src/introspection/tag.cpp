#include "runel/library/introspection/tag.h"

#include <utility>

#include "runel/library/foundations/element_gen.h"
#include "runel/library/foundations/native.h"

namespace runel {

// Both tags of an element in one box of the allocator's 80-byte class, where two took 80 each.
static_assert(sizeof(ElemBox<TagElem>) <= 80);

namespace {

std::string tag_end_debug(const Content& content) {
  std::string out = "TagElem { end: ";
  out += debug_of(unpack<TagElem>(content).end);
  out += " }";
  return out;
}

std::vector<NativeParamInfo> tag_end_params() { return element_params(TagElem::vtable()); }

}  // namespace

// The box, its copies and its hash are the tag element's own; only the debug text shows the end.
const ContentVtable kTagEndElem{
    .name = "tag",
    .title = "Tag",
    .docs = "Marks the start or end of a located element for introspection.",
    .source_path = "introspection/tag",
    .type_name = "TagElem",
    .keywords = {},
    .fields = {},
    .construct = [](Engine& engine, Args& args) { return TagElem::vtable().construct(engine, args); },
    .set = [](Engine& engine, Args& args) { return TagElem::vtable().set(engine, args); },
    .capability = [](u128 type_id) { return TagElem::vtable().capability(type_id); },
    .drop = elem_entries::drop<TagElem>,
    .clone = elem_entries::clone<TagElem>,
    .hash = elem_entries::hash<TagElem>,
    .debug = tag_end_debug,
    .params = Lazy<std::vector<NativeParamInfo>>(tag_end_params),
};

// Realization makes tags for an element it is preparing: meeting them again, it must leave them be.
Content TagElem::packed(Tag tag) {
  Content content = pack(TagElem{std::move(tag), Tag()});
  content.mark_prepared();
  return content;
}

std::pair<Content, Content> TagElem::packed_pair(Tag start, Tag end) {
  Content first = pack(TagElem{std::move(start), std::move(end)});
  first.mark_prepared();
  // The second handle takes a count of its own on the box, prepared bit and all.
  auto* box = const_cast<ContentHeader*>(first.raw_box());
  box->refs.retain();
  Content second = Content::from_raw(box, kTagEndElem);
  return {std::move(first), std::move(second)};
}

}  // namespace runel
