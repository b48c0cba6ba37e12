#include "runel/library/foundations/bytes.h"

#include <algorithm>

namespace runel {

Bytes::Bytes() : Bytes(std::vector<uint8_t>{}) {}

Bytes::Bytes(std::vector<uint8_t> data) : m_inner(Arc<Inner>::make(std::move(data))) {}

Bytes Bytes::from_string(std::string_view text) {
  return Bytes(std::vector<uint8_t>(text.begin(), text.end()));
}

Result<Lines, Utf8Error> Bytes::lines() const {
  const Inner& inner = *m_inner;
  std::call_once(inner.lines_once, [&] {
    std::string_view text = as_chars();
    auto valid = validate_utf8(text);
    if (valid.is_err()) {
      inner.lines.emplace(Err(valid.error()));
    } else {
      inner.lines.emplace(Lines::new_(std::string(text)));
    }
  });
  return *inner.lines;
}

u128 Bytes::hash128() const {
  return m_inner->hash.get_or_insert_with([&] { return ::runel::hash128(as_slice()); });
}

}  // namespace runel
