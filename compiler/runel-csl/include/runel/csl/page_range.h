// Page ranges as a style formats them: "321-328" written out in full, cut to the digits that
// change, or by Chicago's rules, with the locale's range delimiter. A pure function of its text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runel/csl/style.h"

namespace runel::csl {

// Formats every range in `pages` (parts separated by "," or "&" are formatted one by one); a
// range is two numbers joined by a hyphen or an en dash, optionally spaced, and its joint becomes
// `delimiter`. Without a format only the joint changes; anything that is not a pair of plain
// numbers (or whose second number is below the first once expanded) keeps its numbers as written.
std::string format_page_range(std::string_view pages, std::optional<PageRangeFormat> format,
                              std::string_view delimiter = "\u2013");

}  // namespace runel::csl
