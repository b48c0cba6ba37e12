// Both package entries on arbitrary JSON: the first byte chooses the index or the namespaces. Only
// valid entries reach the tables: "preview" specs from the index, names without surrounding blanks
// or leading "@" and non-empty paths from the namespaces.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "packages.h"
#include "runel/kit/json_value.h"
#include "runel/kit/package_records.h"
#include "runel_bridge.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 1) {
    text = text.c_str();
    runel_set_local_namespaces(text.c_str());
    auto read = runel::kit::read_namespace_list(text);
    for (const runel::bridge::NamespaceEntry& entry :
         runel::bridge::normalise_namespace_entries(read.is_ok() ? read.value() : std::vector<runel::kit::NamespaceEntry>{})) {
      check(!entry.namespace_.empty() && !entry.path.empty() && entry.namespace_.front() != '@');
      check(runel::bridge::local_namespace_dir(entry.namespace_).has_value());
    }
    return 0;
  }
  auto value = runel::kit::parse_json_value(text);
  if (value.is_err() || value.value().kind != runel::kit::JsonValue::Kind::Array) return 0;
  for (const runel::bridge::KnownPackage& known : runel::bridge::index_entries_from_values(value.value().items)) {
    check(known.spec.namespace_.view() == "preview");
  }
  return 0;
}
