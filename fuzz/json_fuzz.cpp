// Reads arbitrary bytes as JSON data: each read must give a value or one "failed to parse JSON"
// error, and a value written back (both forms) must read again and write the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "loaded_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto value = runel::loading::parse_json(fuzz::loaded(input));
  if (value.is_err()) {
    fuzz::expect_one_error(value, "failed to parse JSON");
    return 0;
  }
  for (bool pretty : {false, true}) {
    auto text = runel::loading::encode_json(value.value(), pretty);
    if (text.is_err()) std::abort();
    // Dates come back as their representation, so the written text is the fixed point.
    auto again = runel::loading::parse_json(fuzz::loaded(text.value()));
    if (again.is_err()) std::abort();
    auto second = runel::loading::encode_json(again.value(), pretty);
    if (second.is_err() || second.value() != text.value()) std::abort();
  }
  return 0;
}
