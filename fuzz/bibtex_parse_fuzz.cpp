// Reads arbitrary bytes as BibTeX text under all sixteen option sets: each parse must give entries
// or one of the four errors the parser reports, with a position within the trimmed text's
// characters, and every kept raw text must be a piece of the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QString>
#include <QTextBoundaryFinder>

#include "bibtexkit/bibtex_parser.h"

namespace {

qsizetype characterCount(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype count = 0;
  while (finder.toNextBoundary() != -1) ++count;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  const qsizetype characters = characterCount(text);
  using Kind = BibTeXParser::Error::Kind;
  for (int bits = 0; bits < 16; ++bits) {
    BibTeXParser::Options options{bool(bits & 1), bool(bits & 2), bool(bits & 4), bool(bits & 8)};
    BibTeXParser::Result result = BibTeXParser::parse(text, options);
    if (result.error) {
      Kind kind = result.error->kind;
      if (kind != Kind::emptyInput && kind != Kind::invalidEntryType && kind != Kind::missingOpeningBrace &&
          kind != Kind::missingCitationKey)
        std::abort();
      if (result.error->position < 0 || result.error->position > characters) std::abort();
      if (!result.entries.isEmpty()) std::abort();
      continue;
    }
    for (const BibTeXEntry& entry : result.entries) {
      if (entry.rawBibTeX().has_value() != options.preserveRawBibTeX) std::abort();
      if (entry.rawBibTeX() && !text.contains(*entry.rawBibTeX())) std::abort();
    }
  }
  return 0;
}
