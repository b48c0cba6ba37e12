// Reads arbitrary bytes as YAML data: each read must give a value or one "failed to parse YAML"
// error, and a value written back must read again and write the same text; alias bombs stop at
// the reader's budget.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "loaded_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto value = runel::loading::parse_yaml(fuzz::loaded(input));
  if (value.is_err()) {
    fuzz::expect_one_error(value, "failed to parse YAML");
    return 0;
  }
  // Byte strings cannot come from YAML; dates come back as their representation.
  auto text = runel::loading::encode_yaml(value.value());
  if (text.is_err()) std::abort();
  auto again = runel::loading::parse_yaml(fuzz::loaded(text.value()));
  if (again.is_err()) std::abort();
  auto second = runel::loading::encode_yaml(again.value());
  if (second.is_err() || second.value() != text.value()) std::abort();
  return 0;
}
