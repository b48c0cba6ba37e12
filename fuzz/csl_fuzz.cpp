// Reads arbitrary bytes as a CSL style and as a CSL locale: each read must give a style (a locale)
// or one error with a message, however deep, large or odd the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runel/csl/read.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto style = runel::csl::read_style(text);
  if (style.is_err() && style.error().message.empty()) std::abort();
  if (style.is_ok()) {
    // Macro calls were resolved to existing macros.
    for (const auto& key : style.value().citation.sort) {
      if (key.macro != runel::csl::kNoMacro && key.macro >= style.value().macros.size()) std::abort();
    }
  }
  auto locale = runel::csl::read_locale(text);
  if (locale.is_err() && locale.error().message.empty()) std::abort();
  return 0;
}
