// BibTeXParser: a single pass over BibTeX text into BibTeXEntry values, in source order, with
// four options for post-processing names and values. Errors are values carrying a position in
// user-perceived characters from the first non-white character. A parser is an immutable value;
// each parse keeps only local state, so parsers may be used on any thread.
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "bibtexkit/bibtex_entry.h"

class BibTeXParser {
public:
  struct Options {
    bool preserveRawBibTeX = false;
    bool normalizeFieldNames = true;
    bool stripDelimiters = true;
    bool convertLaTeXToUnicode = true;

    static const Options default_;
    static const Options strict;

    friend bool operator==(const Options&, const Options&) = default;
  };

  struct Error {
    enum class Kind {
      invalidEntryType,
      missingCitationKey,
      missingOpeningBrace,
      unmatchedBraces,
      invalidFieldValue,
      unexpectedCharacter,
      emptyInput,
      noEntriesFound,
    };
    Kind kind = Kind::emptyInput;
    qsizetype position = 0;
    // The entry type for missingCitationKey, the field name for invalidFieldValue, the character
    // for unexpectedCharacter.
    QString text;

    QString errorDescription() const;
    friend bool operator==(const Error&, const Error&) = default;
  };

  // The entries, or the first error, which ends the parse and drops what was read before it.
  struct [[nodiscard]] Result {
    QList<BibTeXEntry> entries;
    std::optional<Error> error;
    bool ok() const { return !error; }
  };

  explicit BibTeXParser(Options options = Options::default_) : m_options(options) {}
  const Options& options() const { return m_options; }

  Result parse(const QString& text) const;
  static Result parse(const QString& text, const Options& options) { return BibTeXParser(options).parse(text); }
  static std::optional<QList<BibTeXEntry>> parseOrNil(const QString& text, const Options& options = Options::default_);

private:
  Options m_options;
};
