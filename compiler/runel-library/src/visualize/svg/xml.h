// The XML reader under the SVG loader: expat into a flat element tree, with names the reader's own
// errors lack taken from our stack of open elements, and a cap on the number of nodes built.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runel/library/load_error.h"
#include "runel/utils/result.h"

namespace runel::svg {

inline constexpr uint32_t kNoNode = UINT32_MAX;

struct XmlNode {
  // Text nodes have an empty name and carry their characters in `text`. The namespace lives in
  // the document's list.
  std::string_view ns;
  std::string name, text;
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
  // The namespaces the nodes name, each once; moving the document keeps them in place.
  std::vector<std::unique_ptr<std::string>> namespaces;
};

// Parses UTF-8 XML text; more than `node_limit` nodes stop it with "nodes limit reached". With
// `reads_text`, characters go only into elements whose local name it accepts; the rest are
// dropped before they count.
Result<XmlDoc, XmlError> parse_xml(std::string_view text, size_t node_limit,
                                   bool (*reads_text)(std::string_view name) = nullptr);

}  // namespace runel::svg
