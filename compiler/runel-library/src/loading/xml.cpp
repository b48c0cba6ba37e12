/*
 * Turns an XML document into nested values: text becomes a string, and other nodes become
 * dictionaries with the keys namespace, tag, attrs and children. The reader produces a flat list
 * of nodes linked by index, and node_value follows the child and sibling links from each top-level
 * node. Invalid UTF-8 and parse errors end the load with one diagnostic.
 */
#include "loading/mod.h"

#include <vector>

#include "runel/formats/xml.h"

namespace runel::loading {

namespace {

using formats::XmlNode;

// Children before their element, on our own stack: documents nest as deep as the reader lets them.
Value node_value(const formats::XmlDoc& doc, uint32_t root) {
  struct Frame {
    uint32_t node;
    // Index of the child to visit next, or kNoNode once all are done.
    uint32_t next_child;
    Array children;
  };
  // The keys every element repeats, made once: each dictionary shares them.
  const Str namespace_key("namespace"), tag_key("tag"), attrs_key("attrs"), children_key("children");
  auto element = [&](const XmlNode& node, Array children) {
    Dict dict;
    // A node that is neither text nor an element has the same four keys, with an empty tag and no
    // namespace, so a script can read them without testing the kind.
    dict.insert(namespace_key,
                node.kind == XmlNode::Kind::Element && !node.ns.empty() ? Value(Str(node.ns)) : Value());
    dict.insert(tag_key, Value(Str(node.kind == XmlNode::Kind::Element ? node.name : std::string())));
    Dict attrs;
    for (const auto& [name, value] : node.attrs) attrs.insert(Str(name), Value(Str(value)));
    dict.insert(attrs_key, Value(std::move(attrs)));
    dict.insert(children_key, Value(std::move(children)));
    return Value(std::move(dict));
  };
  // A text node has no children, so it needs no frame.
  if (doc.nodes[root].is_text()) return Value(Str(doc.nodes[root].text));
  std::vector<Frame> stack;
  stack.push_back({root, doc.nodes[root].first_child, Array()});
  for (;;) {
    Frame& top = stack.back();
    if (top.next_child == formats::kNoNode) {
      // The value is built before the pop because `top` refers to the frame being removed. It then
      // goes to the parent's children, or is the result if no parent is left.
      Value value = element(doc.nodes[top.node], std::move(top.children));
      stack.pop_back();
      if (stack.empty()) return value;
      stack.back().children.push(std::move(value));
      continue;
    }
    uint32_t child = top.next_child;
    // Stepped forward before the push below, which may move the frames and leave `top` dangling.
    top.next_child = doc.nodes[child].next;
    if (doc.nodes[child].is_text()) {
      top.children.push(Value(Str(doc.nodes[child].text)));
    } else {
      stack.push_back({child, doc.nodes[child].first_child, Array()});
    }
  }
}

}  // namespace

SourceResult<Value> parse_xml(const LoadedData& data) {
  Result<std::string_view, LoadError> text = as_text(data);
  if (text.is_err()) return Err(fail(data, text.release_error()));
  // The largest limit is passed, so in practice the count of nodes is not capped, and comments are
  // asked for.
  auto doc = formats::read_xml(text.value(), formats::XmlOptions{.node_limit = UINT32_MAX, .comments = true});
  if (doc.is_err()) {
    const formats::XmlReadError& e = doc.error();
    // The kind is carried over by number, so both enums must list their kinds in the same order.
    XmlError error{static_cast<XmlError::Kind>(e.kind),
                   SharedString(e.expected),
                   SharedString(e.found),
                   SharedString(e.text),
                   e.row,
                   e.column};
    return Err(fail(data, diag::format_xml_like_error("XML", error)));
  }
  // An array even when there is one root, since comments can stand beside the root element.
  Array top;
  for (uint32_t id : doc.value().top) top.push(node_value(doc.value(), id));
  return Value(std::move(top));
}

}  // namespace runel::loading
