// The XML reader under the SVG loader: expat into a flat element tree, with names the reader's own
// errors lack taken from our stack of open elements, and a cap on the number of nodes built.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "runel/library/load_error.h"
#include "runel/utils/result.h"

namespace runel::svg {

inline constexpr uint32_t kNoNode = UINT32_MAX;

struct XmlNode {
  // Text nodes have an empty name and carry their characters in `text`.
  std::string ns, name, text;
  std::vector<std::pair<std::string, std::string>> attrs;  // local names, namespaces dropped
  uint32_t parent = kNoNode, first_child = kNoNode, last_child = kNoNode, next = kNoNode;

  bool is_text() const { return name.empty(); }
  const std::string* attr(std::string_view key) const {
    for (const auto& [k, v] : attrs)
      if (k == key) return &v;
    return nullptr;
  }
};

struct XmlDoc {
  std::vector<XmlNode> nodes;  // nodes[0] is the root element
};

// Parses UTF-8 XML text; more than `node_limit` nodes stop it with "nodes limit reached".
Result<XmlDoc, XmlError> parse_xml(std::string_view text, size_t node_limit);

}  // namespace runel::svg
