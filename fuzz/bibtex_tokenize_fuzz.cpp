// Tokenizes arbitrary bytes as text: the tokens must cover the text exactly, each non-empty, with
// ranges that meet, and highlighting them must give runs that cover the text the same way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QString>

#include "bibtexkit/bibtex_highlighter.h"
#include "bibtexkit/bibtex_tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  qsizetype at = 0;
  for (const BibTeXTokenInfo& info : BibTeXTokenizer().tokenize(text)) {
    if (info.text.isEmpty() || info.range.lowerBound != at) std::abort();
    if (text.mid(at, info.range.upperBound - at) != info.text) std::abort();
    at = info.range.upperBound;
  }
  if (at != text.size()) std::abort();
  at = 0;
  BibTeXAttributedText highlighted = BibTeXHighlighter(BibTeXColorScheme::dark).highlight(text);
  for (const BibTeXHighlightRun& run : highlighted.runs) {
    if (run.start != at || run.length <= 0) std::abort();
    at += run.length;
  }
  if (at != text.size() || highlighted.text != text) std::abort();
  return 0;
}
