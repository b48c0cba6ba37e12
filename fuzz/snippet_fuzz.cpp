// Bytes as a completion's apply text: every stop of the expansion lies within the expanded text.
// The expander walks the snippet once, so libFuzzer's time-out also catches a quadratic case.
#include <cstdint>
#include <cstdlib>

#include "core/compile/runel_bridge.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QString snippet = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  RunelBridge::SnippetExpansion expansion = RunelBridge::expandSnippet(snippet);
  for (const TextRange& stop : expansion.stops) {
    if (stop.location < 0 || stop.length < 0 || stop.location + stop.length > expansion.text.size()) std::abort();
  }
  if (expansion.text.size() > snippet.size()) std::abort();  // each scalar is output at most once
  return 0;
}
