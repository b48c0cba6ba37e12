// Reads arbitrary bytes as JSON data: each read must give a value or one "failed to parse JSON"
// error, and a value written back (both forms) must read again and write the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "loading/mod.h"

namespace {

runel::LoadedData loaded(std::string_view text) {
  return runel::LoadedData{runel::Span::detached(), std::nullopt, runel::Bytes::from_string(text)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto value = runel::loading::parse_json(loaded(input));
  if (value.is_err()) {
    if (value.error().size() != 1 || !value.error()[0].message.view().starts_with("failed to parse JSON")) std::abort();
    return 0;
  }
  for (bool pretty : {false, true}) {
    auto text = runel::loading::encode_json(value.value(), pretty);
    if (text.is_err()) std::abort();
    // Dates come back as their representation, so the written text is the fixed point.
    auto again = runel::loading::parse_json(loaded(text.value()));
    if (again.is_err()) std::abort();
    auto second = runel::loading::encode_json(again.value(), pretty);
    if (second.is_err() || second.value() != text.value()) std::abort();
  }
  return 0;
}
