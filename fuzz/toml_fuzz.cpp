// Reads arbitrary texts as TOML: each read must give a document or one positioned message, every
// range must lie inside the text, and writing the document back must not crash, however deep or
// odd the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runel/syntax/toml.h"

namespace {

void check_range(const runel::TomlRange& range, size_t size) {
  if (range.start > range.end || range.end > size) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto doc = runel::TomlDocument::parse(input);
  if (doc.is_err()) {
    if (doc.error().message.empty()) std::abort();
    check_range(doc.error().range, size);
    return 0;
  }
  const runel::TomlDocument& document = doc.value();
  for (runel::TomlId id = 0; id < document.size(); id++) {
    const runel::TomlNode& node = document.node(id);
    check_range(node.range, size);
    for (const runel::TomlEntry& entry : node.entries) check_range(entry.key_range, size);
  }
  (void)document.fmt_inline(document.root());
  return 0;
}
