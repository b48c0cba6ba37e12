// The XML reader under the SVG loader: the formats' reader with the SVG node limit, its failures
// as the library's XML errors.
#pragma once

#include <string_view>

#include "runel/formats/xml.h"
#include "runel/library/load_error.h"
#include "runel/utils/result.h"

namespace runel::svg {

using formats::kNoNode;
using formats::XmlDoc;
using formats::XmlNode;

// Parses UTF-8 XML text; more than `node_limit` nodes stop it with "nodes limit reached". With
// `reads_text`, characters go only into elements whose local name it accepts; the rest are
// dropped before they count.
Result<XmlDoc, XmlError> parse_xml(std::string_view text, size_t node_limit,
                                   bool (*reads_text)(std::string_view name) = nullptr);

}  // namespace runel::svg
