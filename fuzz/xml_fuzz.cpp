// Reads arbitrary bytes as XML data: each read must give an array of nodes or one error, however
// deep, large or odd the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "loading/mod.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  runel::LoadedData loaded{runel::Span::detached(), std::nullopt,
                           runel::Bytes::from_string(std::string_view(reinterpret_cast<const char*>(data), size))};
  auto value = runel::loading::parse_xml(loaded);
  if (value.is_err()) {
    if (value.error().size() != 1) std::abort();
    return 0;
  }
  if (value.value().kind() != runel::ValueKind::Array) std::abort();
  return 0;
}
