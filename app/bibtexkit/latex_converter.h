// LaTeXConverter: LaTeX markup in BibTeX field values (accents, Greek letters, math and text
// symbols, escapes, dash and quote ligatures, braces around single letters) to plain Unicode, and
// Unicode back to LaTeX commands. Stateless; the lookup tables are built once per process on first
// use and shared read-only, so both functions may run on any thread.
#pragma once

#include <QString>

class LaTeXConverter {
public:
  LaTeXConverter() = delete;

  // Never fails; text that no table or pattern knows passes through unchanged.
  static QString convert(const QString& text);
  // Every character with a reverse-table entry is replaced by it, the rest is kept.
  static QString toLaTeX(const QString& text);

  struct TableSizes {
    int greek = 0;
    int accents = 0;
    int accentPairs = 0;
    int math = 0;
    int text = 0;
    int reverse = 0;
  };
  static TableSizes tableSizes();
};
