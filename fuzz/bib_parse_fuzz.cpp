// The bibliography entry on arbitrary text: NULL, or JSON that reads back as an array of entries
// whose start and len lie within the text's UTF-16 length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "runel/kit/json_value.h"
#include "runel/utils/utf8.h"
#include "runel_bridge.h"
#include "utf16.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// A number member's value: the reader names it as "integer `N`".
uint64_t number_of(const runel::kit::JsonValue& value) {
  check(value.kind == runel::kit::JsonValue::Kind::Number);
  size_t digits = value.text.find('`');
  check(digits != std::string::npos);
  return std::strtoull(value.text.c_str() + digits + 1, nullptr, 10);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.c_str();
  char* json = runel_bib_parse(text.c_str());
  if (json == nullptr) return 0;
  check(runel::validate_utf8(text).is_ok());
  uint64_t length = runel::bridge::utf16_offset_table(text).back();
  auto value = runel::kit::parse_json_value(json);
  runel_free_string(json);
  check(value.is_ok() && value.value().kind == runel::kit::JsonValue::Kind::Array);
  for (const runel::kit::JsonValue& entry : value.value().items) {
    const runel::kit::JsonValue* start = entry.last_member("start");
    const runel::kit::JsonValue* len = entry.last_member("len");
    check(start && len && entry.last_member("key") && entry.last_member("fields"));
    uint64_t s = number_of(*start);
    uint64_t l = number_of(*len);
    check(s + l <= length && l > 0);
  }
  return 0;
}
