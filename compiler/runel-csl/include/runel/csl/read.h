// The CSL reader: XML text into a Style or a Locale. Reads CSL 1.0, 1.0.1 and 1.0.2 as 1.0.2;
// independent styles only. A failure says what is wrong and where: the XML reader's position, or
// the element or attribute at fault.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runel/csl/locale.h"
#include "runel/csl/style.h"
#include "runel/formats/byte_range.h"
#include "runel/utils/result.h"

namespace runel::csl {

struct CslError {
  std::string message;
  std::optional<formats::ByteRange> range;  // the element or attribute value at fault
  std::optional<formats::LineColumn> at;    // 0-based; the start of `range`, or the XML reader's position
};

Result<Style, CslError> read_style(std::string_view text);
Result<Locale, CslError> read_locale(std::string_view text);

}  // namespace runel::csl
