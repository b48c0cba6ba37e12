#include "runel/library/foundations/sequence.h"

#include <utility>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/content_repr.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/styles.h"

namespace runel {

namespace {

const std::vector<Content>& children_of(const Content& content) { return unpack<SequenceElem>(content).children; }

CastInfo children_input() { return CastInfo::type(types::array); }
bool always_set(const Content&) { return true; }
std::optional<Value> children_value(const Content& content) {
  Array items;
  items.reserve(children_of(content).size());
  for (const Content& child : children_of(content)) items.push(Value(child));
  return Value(std::move(items));
}
std::optional<Value> children_with_styles(const Content& content, StyleChain) { return children_value(content); }
std::optional<Value> no_value_from_styles(StyleChain) { return std::nullopt; }
void nothing_to_materialize(Content&, StyleChain) {}
bool children_eq(const Content& a, const Content& b) { return children_of(a) == children_of(b); }

const FieldVtable kFields[] = {{
    .name = "children",
    .docs = "The elements.",
    .source_path = "foundations/content",
    .qualified_name = "SequenceElem::children",
    .positional = true,
    .required = true,
    .input = children_input,
    .is_set = always_set,
    .get = children_value,
    .get_with_styles = children_with_styles,
    .get_from_styles = no_value_from_styles,
    .materialize = nothing_to_materialize,
    .eq = children_eq,
}};

SourceResult<Content> construct(Engine&, Args& args) {
  Spanned<Array> items = RUNEL_TRY(args.expect_positional<Spanned<Array>>("children"));
  SequenceElem elem;
  elem.children.reserve(items.v.size());
  for (const Value& item : items.v) {
    auto child = from_value<Content>(item);
    if (child.is_err()) return Err(child.error().into_diagnostics(items.span));
    elem.children.push_back(child.release_value());
  }
  return pack(std::move(elem));
}

const ContentVtable kVtable{
    .name = "sequence",
    .title = "Sequence",
    .docs = "A sequence of content.",
    .source_path = "foundations/content",
    .type_name = "SequenceElem",
    .keywords = {},
    .fields = kFields,
    .construct = construct,
    .set = set_nothing,
    .drop = elem_entries::drop<SequenceElem>,
    .clone = elem_entries::clone<SequenceElem>,
    .hash = elem_entries::hash<SequenceElem>,
    .debug = elem_entries::debug<SequenceElem>,
    .repr = repr_sequence,
};

}  // namespace

const ContentVtable& SequenceElem::vtable() { return kVtable; }

void SequenceElem::hash(StableHasher& h) const {
  h.write_usize(children.size());
  for (const Content& child : children) child.hash(h);
}

std::string SequenceElem::debug() const {
  std::string out = "Sequence [";
  for (size_t i = 0; i < children.size(); i++) {
    if (i > 0) out += ", ";
    out += children[i].debug();
  }
  out += "]";
  return out;
}

Content Content::sequence(std::vector<Content> children) {
  if (children.empty()) return Content::empty();
  if (children.size() == 1) return std::move(children.front());
  return pack(SequenceElem{std::move(children)});
}

Content operator+(Content a, const Content& b) {
  bool left_seq = a.is<SequenceElem>();
  bool right_seq = b.is<SequenceElem>();
  if (left_seq) {
    Packed<SequenceElem> left = *Packed<SequenceElem>::from(std::move(a));
    std::vector<Content>& children = left.get_mut().children;
    if (right_seq) {
      const std::vector<Content>& more = children_of(b);
      children.insert(children.end(), more.begin(), more.end());
    } else {
      children.push_back(b);
    }
    return std::move(left).into_content();
  }
  if (right_seq) {
    Packed<SequenceElem> right = *Packed<SequenceElem>::from(b);
    std::vector<Content>& children = right.get_mut().children;
    children.insert(children.begin(), std::move(a));
    return std::move(right).into_content();
  }
  return pack(SequenceElem{{std::move(a), b}});
}

Content& Content::operator+=(const Content& other) {
  if (&other == this) {
    Content twice = other;
    return *this += twice;
  }
  Content left = std::exchange(*this, Content::empty());
  *this = std::move(left) + other;
  return *this;
}

Content Content::repeat(uint64_t count) const {
  std::vector<Content> copies(count, *this);
  return Content::sequence(std::move(copies));
}

}  // namespace runel
