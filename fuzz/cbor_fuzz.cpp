// Decodes arbitrary bytes as CBOR data: each decode must give a value or one "failed to parse
// CBOR" error, and a value encoded again must decode and encode to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "loaded_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto value = runel::loading::parse_cbor(fuzz::loaded(runel::Bytes::from_vec(std::vector<uint8_t>(data, data + size))));
  if (value.is_err()) {
    fuzz::expect_one_error(value, "failed to parse CBOR");
    return 0;
  }
  // Dates come back as their representation and NaN is unequal to itself: the bytes are the fixed point.
  auto bytes = runel::loading::encode_cbor(value.value());
  if (bytes.is_err()) std::abort();
  auto again = runel::loading::parse_cbor(fuzz::loaded(bytes.value()));
  if (again.is_err()) std::abort();
  auto second = runel::loading::encode_cbor(again.value());
  if (second.is_err() || !(second.value() == bytes.value())) std::abort();
  return 0;
}
