// Bytes as a display pattern: it parses or fails with a message naming a byte index inside it,
// and a parsed pattern formats a date, a time and both, or says which information is missing.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runel/library/foundations/datetime_format.h"

using namespace runel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view pattern(reinterpret_cast<const char*>(data), size);
  MessageResult<FormatItems> items = parse_format_description(pattern);
  if (items.is_err()) {
    std::string_view message = items.error().view();
    size_t at = message.rfind("at index ");
    if (at == std::string_view::npos) abort();
    if (std::stoull(std::string(message.substr(at + 9))) > size) abort();
    return 0;
  }
  const Datetime values[] = {
      Datetime::date(Date{static_cast<int32_t>(size) - 100, 12, 31}),
      Datetime::time(Time{0, 59, 59, 0}),
      Datetime::datetime(Date{2024, 2, 29}, Time{12, 0, 0, 0}),
  };
  for (const Datetime& value : values) {
    auto shown = format_datetime(items.value(), value);
    if (shown.is_err() && shown.error().kind != FormatFailure::Kind::InsufficientInformation) abort();
  }
  return 0;
}
