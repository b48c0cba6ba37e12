// Reads arbitrary bytes as CSV data with the delimiter taken from the first byte, as rows of arrays
// and of dictionaries: each read must give rows or one "failed to parse CSV" error, and every row
// of arrays must have as many fields as the first.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "loading/mod.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  runel::loading::Delimiter delimiter{static_cast<char>(data[0] & 0x7F)};
  runel::LoadedData loaded{
      runel::Span::detached(), std::nullopt,
      runel::Bytes::from_string(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1))};
  for (runel::RowType type : {runel::RowType::Array, runel::RowType::Dict}) {
    auto rows = runel::loading::parse_csv(loaded, delimiter, type);
    if (rows.is_err()) {
      if (rows.error().size() != 1 || !rows.error()[0].message.view().starts_with("failed to parse CSV")) std::abort();
      continue;
    }
    if (type != runel::RowType::Array || rows.value().empty()) continue;
    size_t width = rows.value().as_slice()[0].as<runel::Array>().size();
    for (const runel::Value& row : rows.value()) {
      if (row.as<runel::Array>().size() != width) std::abort();
    }
  }
  return 0;
}
