// SmartQuoteElem: a quote that becomes the opening or closing quote fitting its context;
// SmartQuotes: the four quotes of a language; SmartQuoter: the choice, quote by quote, within one
// paragraph.
//
// SmartQuotes borrows its strings, from static text or from the quote settings it was made from,
// and must not outlive them. A SmartQuoter is a 32-bit mask and a count; it belongs to one
// paragraph and never allocates.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "runel/library/gen/text/smartquote.gen.h"
#include "runel/library/text/lang.h"

namespace runel {

struct SmartQuotes {
  std::string_view single_open;
  std::string_view single_close;
  std::string_view double_open;
  std::string_view double_close;

  // The quotes of a language and region, with explicit quotes winning over the language's.
  static SmartQuotes get(const Smart<SmartQuoteDict>& quotes, Lang lang, std::optional<Region> region,
                         bool alternative);

  std::string_view open(bool double_) const { return double_ ? double_open : single_open; }
  std::string_view close(bool double_) const { return double_ ? double_close : single_close; }
};

class SmartQuoter {
 public:
  // The quote to emit after `before` (none at the start of a paragraph): an opening or closing
  // quote, an apostrophe or a prime. Never fails; nesting beyond 32 levels is not recorded.
  std::string_view quote(std::optional<char32_t> before, const SmartQuotes& quotes, bool double_);

  // What a smart quote element becomes under its styles: the straight character when disabled,
  // else the quote chosen for the text's language and region.
  SharedString quote_elem(const SmartQuoteElem& elem, StyleChain styles, std::optional<char32_t> before);

  // How many quotes are open, 0 to 32.
  uint8_t depth() const { return m_count; }

 private:
  static constexpr uint8_t kMaxDepth = 32;

  uint32_t m_double = 0;  // bit i: the quote opened at level i is double
  uint8_t m_count = 0;
};

}  // namespace runel
