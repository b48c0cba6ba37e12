// Reads arbitrary bytes as a YAML bibliography: entries, or one error whose range lies inside the
// text, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runel/bib/yaml_bibliography.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto read = runel::bib::read_yaml_bibliography(text);
  if (read.is_ok()) return 0;
  const auto& error = read.error();
  if (error.message.empty()) std::abort();
  if (error.range && (error.range->start > error.range->end || error.range->end > size + 1)) std::abort();
  return 0;
}
