// Bytes as a match mode, a case flag, a query and a text: the ranges come in ascending order,
// never overlap and stay inside the text's UTF-16 length, and a plain or whole-word replacement
// replaces exactly as many as were found.
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "core/search/search_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const SearchOptions options{allSearchMatchModes[data[0] % 3], (data[0] & 4) != 0};
  const size_t cut = std::min<size_t>(data[1] % 32, size - 2);
  const QString query = QString::fromUtf8(reinterpret_cast<const char*>(data + 2), qsizetype(cut));
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 2 + cut), qsizetype(size - 2 - cut));

  const QList<TextRange> ranges = options.matchRanges(text, query);
  qint64 end = 0;
  for (qsizetype i = 0; i < ranges.size(); ++i) {
    const TextRange& range = ranges[i];
    if (range.length < 0 || range.location < end || range.location + range.length > text.size()) std::abort();
    // A zero-length match may sit right after the one before it, not on it.
    if (i > 0 && range.length == 0 && ranges[i - 1].length == 0 && range.location == ranges[i - 1].location) std::abort();
    end = range.location + range.length;
  }
  const std::optional<SearchReplacement> replaced = options.replaceMatches(query, QStringLiteral("#"), text);
  if (options.mode != SearchMatchMode::regex) {
    if (replaced.has_value() != !ranges.isEmpty()) std::abort();
    if (replaced && replaced->count != ranges.size()) std::abort();
  }
  return 0;
}
