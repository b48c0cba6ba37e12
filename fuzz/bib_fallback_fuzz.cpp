// Bytes as a bibliography file's text through the pane's own scanner: every record lies inside
// the text and its raw text is its range, and each record written back in the canonical layout
// scans again to the same key and field names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QString>

#include "core/bibliography/bib_library.h"

namespace {

// Braces that open and close in order: a key, name or value without them cannot end the entry early
// or hide its end when it is written back.
bool balanced(const QString& text) {
  int depth = 0;
  for (QChar c : text) {
    if (c == u'{') ++depth;
    if (c == u'}' && --depth < 0) return false;
  }
  return depth == 0;
}

bool writesBack(const BibRecord& record) {
  if (record.key.contains(u'{') || record.key.contains(u'}')) return false;
  for (const BibField& field : record.fields)
    if (!balanced(field.rawValue) || field.name.contains(u'{') || field.name.contains(u'}')) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  for (const BibRecord& record : BibLibrary::parseFallback(text)) {
    if (record.range.location < 0 || record.range.length <= 0 ||
        record.range.location > text.size() - record.range.length)
      std::abort();
    if (record.raw != text.mid(record.range.location, record.range.length)) std::abort();
    if (!writesBack(record)) continue;
    const QList<BibRecord> again =
        BibLibrary::parseFallback(BibLibrary::serialize(record.entryType, record.key, record.fields));
    if (again.size() != 1 || again[0].key != record.key || again[0].fields.size() != record.fields.size()) std::abort();
    for (qsizetype i = 0; i < record.fields.size(); ++i)
      if (again[0].fields[i].name != record.fields[i].name) std::abort();
  }
  return 0;
}
