/*
 * Finds DOI candidates with one regular expression, trims what the surrounding sentence left at
 * their end, and checks them with a second, anchored one. captures() does the searching for
 * containsDOI and both extract functions, and cleaned() the trimming; normalize and doiURL
 * validate as well. A pattern that fails to compile acts as one that never matches.
 */
#include "bibtexkit/doi_detector.h"

#include <QByteArray>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "bibtexkit/doi_resolver.h"
#include "bibtexkit/text_chars.h"

#include <memory>
#include <mutex>
#include <vector>

namespace {

struct Patterns {
  std::unique_ptr<icu::RegexPattern> search, validation;
};

std::unique_ptr<icu::RegexPattern> compilePattern(const char* source) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError;
  std::unique_ptr<icu::RegexPattern> pattern(
      icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(source), 0, parseError, status));
  if (U_FAILURE(status)) return nullptr;
  return pattern;
}

const Patterns& patterns() {
  static Patterns built;
  static std::once_flag once;
  std::call_once(once, [] {
    // The prefix is optional and outside group 1, so "doi:10.1000/abc" and a bare "10.1000/abc"
    // both capture "10.1000/abc". A ")" is let in, and cleaned() settles whether it belongs.
    built.search = compilePattern(
        "(?:(?:https?://)?(?:dx\\.)?doi\\.org/|(?:doi:|DOI:)\\s*)?"
        "(10\\.\\d{4,}(?:\\.\\d+)*/[^\\s\\]\\},\"']+)");
    built.validation = compilePattern("^10\\.\\d{4,}(?:\\.\\d+)*/[^\\s]+$");
  });
  return built;
}

// Borrows the string's buffer without copying, so the text must stay alive and unchanged while the
// result is in use. Both sides count UTF-16 units, which lets captures() use match offsets
// directly on the QString.
icu::UnicodeString alias(const QString& text) {
  return icu::UnicodeString(false, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

// Capture group 1 of the search pattern's matches, first only or all.
QStringList captures(const QString& text, bool all) {
  QStringList found;
  const icu::RegexPattern* pattern = patterns().search.get();
  if (!pattern) return found;
  icu::UnicodeString input = alias(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
  if (U_FAILURE(status)) return found;
  while (matcher->find(status) && U_SUCCESS(status)) {
    int32_t start = matcher->start(1, status), end = matcher->end(1, status);
    if (U_FAILURE(status) || start < 0 || end > text.size()) break;
    found.append(text.mid(start, end - start));
    if (!all) break;
  }
  return found;
}

QString cleaned(const QString& doi) {
  // Working in clusters means that a period carrying a combining mark is not taken for a plain
  // period.
  std::vector<qsizetype> bounds = BibTeXChars::graphemeBounds(doi);
  // The characters as they end up: each is one cluster, compared whole.
  std::vector<QString> characters;
  characters.reserve(bounds.size());
  for (size_t i = 0; i + 1 < bounds.size(); ++i) characters.push_back(doi.mid(bounds[i], bounds[i + 1] - bounds[i]));
  auto is = [](const QString& character, char16_t c) { return character.size() == 1 && character[0] == c; };
  while (!characters.empty()) {
    const QString& last = characters.back();
    if (!is(last, u'.') && !is(last, u',') && !is(last, u';') && !is(last, u':')) break;
    characters.pop_back();
  }
  auto count = [&](char16_t c) {
    qsizetype n = 0;
    for (const QString& character : characters) n += is(character, c);
    return n;
  };
  // A closing bracket goes only while it outnumbers its opening one: "10.1000/a(b))" loses one ")"
  // and stays "10.1000/a(b)". A final ">" goes in any case.
  while (!characters.empty()) {
    const QString& last = characters.back();
    if (is(last, u')')) {
      if (count(u'(') >= count(u')')) break;
    } else if (is(last, u']')) {
      if (count(u'[') >= count(u']')) break;
    } else if (!is(last, u'>')) {
      break;
    }
    characters.pop_back();
  }
  QString out;
  for (const QString& character : characters) out += character;
  return out;
}

}  // namespace

bool DOIDetector::containsDOI(const QString& text) { return !captures(text, false).isEmpty(); }

std::optional<QString> DOIDetector::extractDOI(const QString& text) {
  QStringList found = captures(text, false);
  if (found.isEmpty()) return std::nullopt;
  return cleaned(found.first());
}

// Keeps the order of the text, and duplicates too.
QStringList DOIDetector::extractAllDOIs(const QString& text) {
  QStringList found = captures(text, true);
  for (QString& doi : found) doi = cleaned(doi);
  return found;
}

bool DOIDetector::isValidDOI(const QString& text) {
  const icu::RegexPattern* pattern = patterns().validation.get();
  if (!pattern) return false;
  icu::UnicodeString input = alias(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
  if (U_FAILURE(status)) return false;
  bool found = matcher->find(status);
  return U_SUCCESS(status) && found;
}

std::optional<QString> DOIDetector::normalize(const QString& text) {
  std::optional<QString> doi = extractDOI(text);
  // Checked after the trimming, which can empty the suffix: "10.1000/." is captured but cleaned to
  // "10.1000/", which fails here.
  if (!doi || !isValidDOI(*doi)) return std::nullopt;
  return doi;
}

std::optional<QUrl> DOIDetector::doiURL(const QString& text) {
  // The fallback matters for text the search cannot match but the validation accepts, such as
  // "10.1000/,x".
  QString doi = extractDOI(text).value_or(text);
  if (!isValidDOI(doi)) return std::nullopt;
  // The listed characters stay as they are, so the slash still separates; "#", "?" and "%" are
  // encoded, or they would change how the URL is parsed: "a#b" becomes "a%23b".
  QByteArray encoded = doi.toUtf8().toPercentEncoding("!$&'()*+,-./:;=@_~");
  QUrl url(QString::fromLatin1(BibTeXDOI::resolverAddress) + QString::fromLatin1(encoded), QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  return url;
}
