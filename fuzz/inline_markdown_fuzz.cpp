// Bytes as one line of the release notes: the inline parser either formats it, keeping every
// character that is not markup, or fails, and the caller shows the line unchanged. The parser is
// one pass, so libFuzzer's timeouts catch any quadratic turn.
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "core/shell/inline_markdown.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString line = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  const std::optional<QList<InlineRun>> runs = parseInlineMarkdown(line);
  if (!runs) return 0;
  qsizetype shown = 0;
  for (const InlineRun& run : *runs) {
    if (run.text.isEmpty()) std::abort();
    shown += run.text.size();
  }
  // Markup only ever removes characters.
  if (shown > line.size()) std::abort();
  return 0;
}
