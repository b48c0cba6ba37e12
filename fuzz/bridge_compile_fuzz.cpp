// The bridge's compile and diagnostics entries on arbitrary bytes: the first line is the main
// file's path, the rest its text. Without a root the text is the only file, so every position must
// lie within its UTF-16 length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "runel_bridge.h"
#include "runel/utils/utf8.h"
#include "utf16.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t newline = input.find('\n');
  std::string path = newline == std::string::npos ? std::string() : input.substr(0, newline);
  std::string source = newline == std::string::npos ? input : input.substr(newline + 1);
  // The entries take NUL-terminated texts: what follows a NUL is not part of them.
  path = path.c_str();
  source = source.c_str();
  runel_compile_in_project(nullptr, path.c_str(), source.c_str(), nullptr, nullptr);
  // A text that is not UTF-8 counts as absent, and the bridge keeps the last one it was sent.
  static uint64_t length = 0;
  if (runel::validate_utf8(source).is_ok()) length = runel::bridge::utf16_offset_table(source).back();
  DiagnosticsResult result = runel_get_diagnostics(0);
  for (uint64_t i = 0; i < result.count; i++) {
    const DiagnosticItemRecord& item = result.items[i];
    if (item.start > length || item.end > length || item.start > item.end) std::abort();
  }
  runel_free_diagnostics_result(result);
  return 0;
}
