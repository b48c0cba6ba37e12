// Fuzzes the tmTheme reader, then resolves a scope stack against what it read: an error or a
// theme, never a crash or hang.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runel/highlight/theme.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace runel::highlighting;
  auto theme = read_tmtheme(std::string_view(reinterpret_cast<const char*>(data), size));
  if (theme.is_err()) return 0;
  const std::vector<std::string> stack{"source.rust", "meta.function.rust", "keyword.other.fn.rust"};
  (void)theme.value().resolve(stack);
  return 0;
}
