// Loads arbitrary bytes as TOML data into values: each load must give a dictionary or one error,
// and a dictionary written back (both forms) must load again and write the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "loaded_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto dict = runel::loading::parse_toml(fuzz::loaded(input));
  if (dict.is_err()) {
    fuzz::expect_one_error(dict);
    return 0;
  }
  for (bool pretty : {false, true}) {
    auto text = runel::loading::encode_toml(dict.value(), pretty);
    if (text.is_err()) std::abort();
    // Dates come back as their representation, so the written text is the fixed point.
    auto again = runel::loading::parse_toml(fuzz::loaded(text.value()));
    if (again.is_err()) std::abort();
    auto second = runel::loading::encode_toml(again.value(), pretty);
    if (second.is_err() || second.value() != text.value()) std::abort();
  }
  return 0;
}
