// The XML reader: expat into a flat node tree, with the names expat's own errors lack taken from
// our stack of open elements, and a cap on the number of nodes built.
//
// Namespaces are resolved per element; attributes are kept by local name in document order;
// adjacent text and CDATA are one text node. Document types and their internal entities are
// read, external entities never, and expat's guard against entity amplification stays on. The
// document owns its nodes; any thread may read a finished one. Each node keeps the bytes it was
// read from: an element from its start tag through its end tag, text from its first character
// through its last (the reference, where an entity gave it).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runel/formats/byte_range.h"
#include "runel/utils/result.h"

namespace runel::formats {

inline constexpr uint32_t kNoNode = UINT32_MAX;

struct XmlNode {
  enum class Kind : uint8_t { Element, Text, Comment, Instruction };
  Kind kind = Kind::Element;
  // Elements: the namespace URI (empty for none) and the local name; text: the characters.
  std::string ns, name, text;
  std::vector<std::pair<std::string, std::string>> attrs;  // local names, namespaces dropped
  uint32_t parent = kNoNode, first_child = kNoNode, last_child = kNoNode, next = kNoNode;
  ByteRange range;

  bool is_text() const { return kind == Kind::Text; }
  const std::string* attr(std::string_view key) const {
    for (const auto& [k, v] : attrs)
      if (k == key) return &v;
    return nullptr;
  }
};

struct XmlDoc {
  std::vector<XmlNode> nodes;  // without comments before it, nodes[0] is the root element
  std::vector<uint32_t> top;   // the document's own children: the root and what lies around it
};

struct XmlOptions {
  size_t node_limit = UINT32_MAX;
  // Comments and processing instructions become nodes too.
  bool comments = false;
  // When set, characters go only into elements whose local name it accepts; the rest are dropped
  // before they count against the limit.
  bool (*reads_text)(std::string_view name) = nullptr;
};

// A failed read, with the names that expat's own texts leave out.
struct XmlReadError {
  enum class Kind : uint8_t { UnexpectedCloseTag, UnknownEntity, DuplicateAttribute, NoRootElement, Other };
  Kind kind = Kind::Other;
  std::string expected;          // UnexpectedCloseTag: the open element
  std::string found;             // UnexpectedCloseTag: the closing tag; UnknownEntity, DuplicateAttribute: the name
  std::string text;              // Other: the reader's text
  uint64_t row = 1, column = 1;  // 1-based, the column in characters
};

// The bytes of the value of an element's attribute `key` (by local name) inside its quotes, found
// again in the `text` the element was read from; none if the start tag does not hold it.
std::optional<ByteRange> xml_attr_range(std::string_view text, const XmlNode& element, std::string_view key);

// Parses UTF-8 XML text; more than `node_limit` nodes stop it with "nodes limit reached".
Result<XmlDoc, XmlReadError> read_xml(std::string_view text, const XmlOptions& options);

}  // namespace runel::formats
