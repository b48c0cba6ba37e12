// Reads arbitrary texts as the registry's index and as a list of local namespaces: each read gives
// records or one message, and nothing may crash, however deep or odd the JSON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runel/kit/package_records.h"
#include "runel/kit/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto list = runel::kit::read_namespace_list(input);
  if (list.is_err() && list.error().view().empty()) std::abort();
  auto value = runel::kit::parse_json_value(input);
  if (value.is_err()) return 0;
  const auto& items = value.value().items;
  for (const runel::kit::JsonValue& item : items) {
    auto entry = runel::kit::PackageIndexEntry::from_value(item);
    if (entry.is_err() && entry.error().view().empty()) std::abort();
    auto minimal = runel::kit::MinimalPackageInfo::from_value(item);
    // What the client reads is what the full reader reads, less the description.
    if (minimal && entry.is_ok() && !(minimal->name == entry.value().name && minimal->version == entry.value().version)) {
      std::abort();
    }
  }
  return 0;
}
