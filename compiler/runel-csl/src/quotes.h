// Straight quotes and apostrophes of input text set as typography: an apostrophe becomes ’, and
// quote pairs take the locale's quote marks, outer and inner alternating with their depth.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace runel::csl {

struct QuoteMarks {
  std::string_view open = "\u201c", close = "\u201d", open_inner = "\u2018", close_inner = "\u2019";
};

// `depth`: how many quotes the text already sits in (one inside a quoted element).
std::string typographic_quotes(std::string_view text, const QuoteMarks& marks, int depth);
// The same over text in parts (runs of marked text), where a pair may open in one part and close
// in another; one output per part.
std::vector<std::string> typographic_quotes_split(std::span<const std::string_view> parts, const QuoteMarks& marks,
                                                  int depth);

// Whether `typographic_quotes` would change anything.
bool has_quote_marks(std::string_view text);

// Only the apostrophes: for names, where no quote pairs are expected.
std::string typographic_apostrophes(std::string_view text);

}  // namespace runel::csl
