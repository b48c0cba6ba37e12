/*
 * Runs the formats' XML reader with the given node limit and text filter, and rebuilds its
 * failures field by field as the library's own error type.
 */
#include "visualize/svg/xml.h"

#include <utility>

namespace runel::svg {

static_assert(static_cast<int>(XmlError::Kind::Other) == static_cast<int>(formats::XmlReadError::Kind::Other) &&
                  static_cast<int>(XmlError::Kind::NoRootElement) ==
                      static_cast<int>(formats::XmlReadError::Kind::NoRootElement),
              "the two kinds of XML error list the same variants in the same order");

Result<XmlDoc, XmlError> parse_xml(std::string_view text, size_t node_limit,
                                   bool (*reads_text)(std::string_view name)) {
  Result<XmlDoc, formats::XmlReadError> doc =
      formats::read_xml(text, formats::XmlOptions{.node_limit = node_limit, .reads_text = reads_text});
  if (doc.is_ok()) return doc.release_value();
  const formats::XmlReadError& e = doc.error();
  // The kind crosses by its number, so a variant added to one enum needs the same place in the
  // other.
  return Err(XmlError{static_cast<XmlError::Kind>(e.kind), SharedString(e.expected), SharedString(e.found),
                      SharedString(e.text), e.row, e.column});
}

}  // namespace runel::svg
