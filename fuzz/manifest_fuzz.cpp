// Reads arbitrary texts as package manifests: each read must give a manifest or one message, a
// manifest must validate or give one message, and nothing may crash, however deep or odd the TOML.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runel/syntax/package.h"
#include "runel/syntax/package_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto manifest = runel::PackageManifest::from_toml(input);
  if (manifest.is_err()) {
    if (manifest.error().view().empty()) std::abort();
    return 0;
  }
  static const runel::PackageSpec spec = runel::PackageSpec::from_str("@preview/example:0.1.0").release_value();
  if (auto mismatch = manifest.value().validate(spec); mismatch && mismatch->view().empty()) std::abort();
  for (const auto& [key, value] : manifest.value().other_keys) (void)value.fmt();
  return 0;
}
