// Converts arbitrary bytes as text: the converter never fails, and since every key it replaces is
// longer than its value, the result is never longer in UTF-16 units than the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QString>

#include "bibtexkit/latex_converter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  if (LaTeXConverter::convert(text).size() > text.size()) std::abort();
  LaTeXConverter::toLaTeX(text);
  return 0;
}
