/*
 * Builds the readable text of a content. An element whose vtable has a repr function uses it, and
 * the others are written as their name with a list of the fields that have a value. Sequences and
 * styled contents call back into the general function for their children, so the recursion goes as
 * deep as the content is nested.
 */
#include "runel/library/foundations/content_repr.h"

#include <optional>
#include <vector>

#include "runel/library/foundations/element.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/repr.h"
#include "runel/library/foundations/sequence.h"
#include "runel/library/foundations/styled.h"
#include "runel/library/foundations/value.h"

namespace runel {

SharedString repr_content(const Content& content) {
  const ContentVtable& vtable = content.vtable();
  if (vtable.repr) return vtable.repr(content);

  std::vector<SharedString> entries;
  for (const FieldVtable& field : vtable.fields) {
    // A table entry may have no getter; it is then skipped like an unset field.
    std::optional<Value> value = field.get ? field.get(content) : std::nullopt;
    if (!value) continue;
    SharedString entry(field.name);
    entry.push_str(": ");
    entry.push_str(value->repr());
    entries.push_back(std::move(entry));
  }
  SharedString out(vtable.name);
  out.push_str(repr::repr_paren_list(entries, false));
  return out;
}

SharedString repr_markup(std::string_view text) {
  SharedString out("[");
  out.push_str(text);
  out.push_str("]");
  return out;
}

SharedString repr_sequence(const Content& content) {
  const std::vector<Content>& children = unpack<SequenceElem>(content).children;
  // An empty sequence reads as empty markup, without the `sequence` name.
  if (children.empty()) return "[]";
  std::vector<SharedString> parts;
  parts.reserve(children.size());
  for (const Content& child : children) parts.push_back(repr_content(child));
  SharedString out("sequence");
  out.push_str(repr::repr_paren_list(parts, false));
  return out;
}

SharedString repr_styled(const Content& content) {
  SharedString out("styled(child: ");
  out.push_str(repr_content(unpack<StyledElem>(content).child));
  // The styles are left out of the text, and `..` stands in for them.
  out.push_str(", ..)");
  return out;
}

}  // namespace runel
