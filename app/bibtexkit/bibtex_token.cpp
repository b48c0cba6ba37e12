/*
 * Maps token kinds to their names and back through one table indexed by the enumerator's number,
 * which also underlies the list of cases and the hash.
 */
#include "bibtexkit/bibtex_token.h"

#include <QHashFunctions>

namespace {

struct TokenNames {
  const char* raw;
  const char* description;
};

// Rows must follow the enum's order, since lookups in both directions use the position.
constexpr TokenNames tokenNames[] = {
    {"entryType", "Entry Type"},   {"citationKey", "Citation Key"},
    {"fieldName", "Field Name"},   {"string", "String Value"},
    {"number", "Number"},          {"operator", "Operator"},
    {"punctuation", "Punctuation"}, {"comment", "Comment"},
    {"special", "Special Directive"}, {"constant", "Constant"},
    {"command", "LaTeX Command"},  {"math", "Math Mode"},
    {"environment", "Environment"}, {"accent", "Accent"},
    {"specialChar", "Special Character"}, {"whitespace", "Whitespace"},
    {"text", "Text"},
};
// Catches a missing or extra row, though not a wrong order.
static_assert(std::size(tokenNames) == 17);

}  // namespace

namespace BibTeXTokens {

QString rawValue(BibTeXToken token) { return QString::fromLatin1(tokenNames[size_t(token)].raw); }

QString description(BibTeXToken token) { return QString::fromLatin1(tokenNames[size_t(token)].description); }

// A linear search; an unknown or differently cased name gives nullopt.
std::optional<BibTeXToken> fromRawValue(const QString& rawValue) {
  for (size_t i = 0; i < std::size(tokenNames); ++i)
    if (rawValue == QLatin1String(tokenNames[i].raw)) return BibTeXToken(i);
  return std::nullopt;
}

// Built once, by casting 0 to 16, so the enumerators must stay contiguous from zero.
const std::array<BibTeXToken, 17>& allCases() {
  static const std::array<BibTeXToken, 17> cases = [] {
    std::array<BibTeXToken, 17> all{};
    for (size_t i = 0; i < all.size(); ++i) all[i] = BibTeXToken(i);
    return all;
  }();
  return cases;
}

}  // namespace BibTeXTokens

// Hashes the name, so the result does not depend on enumerator numbers.
size_t qHash(BibTeXToken token, size_t seed) { return qHash(BibTeXTokens::rawValue(token), seed); }
