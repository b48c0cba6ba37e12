// BibTeXToken: the seventeen kinds of token the tokenizer cuts BibTeX text into, in a fixed order
// that themes index their colours by; BibTeXTokenInfo: one token with its text and its range of
// UTF-16 offsets in the input, on character boundaries. Plain values.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

enum class BibTeXToken : std::uint8_t {
  entryType,
  citationKey,
  fieldName,
  string,
  number,
  operator_,
  punctuation,
  comment,
  special,
  constant,
  command,
  math,
  environment,
  accent,
  specialChar,
  whitespace,
  text,
};

namespace BibTeXTokens {

// The case name: "entryType" … "text", "operator" for operator_.
QString rawValue(BibTeXToken token);
// The display name: "Entry Type" … "Text".
QString description(BibTeXToken token);
// Exactly the seventeen raw values, case-sensitive.
std::optional<BibTeXToken> fromRawValue(const QString& rawValue);
const std::array<BibTeXToken, 17>& allCases();

}  // namespace BibTeXTokens

size_t qHash(BibTeXToken token, size_t seed = 0);

struct BibTeXTokenInfo {
  struct Range {
    qsizetype lowerBound = 0;
    qsizetype upperBound = 0;
    friend bool operator==(const Range&, const Range&) = default;
  };

  BibTeXToken token = BibTeXToken::text;
  QString text;
  Range range;

  friend bool operator==(const BibTeXTokenInfo&, const BibTeXTokenInfo&) = default;
};
