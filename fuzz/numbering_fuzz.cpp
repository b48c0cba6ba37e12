// Numbering patterns from arbitrary bytes: the text up to the first NUL is the pattern, every
// following 8 bytes one number, the last byte a level index. Parsing must fail with its message or
// round-trip, applying must never crash, and with an engine it must never fail.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "runel/compiler/library.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/model/numbering.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t split = input.find('\0');
  std::string_view text = input.substr(0, split);
  std::vector<uint64_t> numbers;
  if (split != std::string_view::npos) {
    std::string_view rest = input.substr(split + 1);
    while (rest.size() >= 8) {
      uint64_t n = 0;
      std::memcpy(&n, rest.data(), 8);
      numbers.push_back(n);
      rest.remove_prefix(8);
    }
  }
  auto pattern = runel::NumberingPattern::from_str(runel::Str(text));
  if (pattern.is_err()) {
    check(pattern.error().view() == "invalid numbering pattern");
    return 0;
  }
  check(pattern.value().text().view() == text);
  auto again = runel::NumberingPattern::from_str(pattern.value().text());
  check(again.is_ok() && again.value() == pattern.value());

  runel::Sink sink;
  runel::Route route = runel::Route::root();
  runel::Engine engine{sink, route, runel::routines()};
  const runel::Span span = runel::Span::detached();
  check(pattern.value().apply(&engine, span, numbers).is_ok());
  check(pattern.value().trimmed_form().apply(&engine, span, numbers).is_ok());
  (void)pattern.value().apply(nullptr, span, numbers);
  size_t k = size > 0 ? data[size - 1] : 0;
  for (uint64_t n : numbers) (void)pattern.value().apply_kth(engine, span, k, n);
  return 0;
}
