/*
 * Finds and replaces query matches in a text, by plain substring search or through ICU. Word and
 * regex queries are compiled, given a matcher with a step and stack budget, and walked with find;
 * a failure on that path ends in an empty result. Replacement reuses the match ranges except in
 * regex mode, where ICU has to expand the template match by match. The compile status is kept, so
 * the same compile step can also explain a bad pattern to the user.
 */
#include "core/search/search_options.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>

namespace {

// A pattern that backtracks without end («(a+)+$» over a long run of a's) must not hold a scan
// thread. ICU counts its steps (some ten thousand engine operations each) over all the matches in
// one text, so the budget grows with the text: linear work always fits, exponential work runs out.
// Running out of steps or of backtracking memory counts as no match.
constexpr int32_t kMatchStepsBase = 1000;
// A text of 6,400 units adds 100 steps to the base, 1,100 in all.
constexpr int32_t kMatchTextUnitsPerStep = 64;
// In bytes, for one matcher; scans running side by side each have their own.
constexpr int32_t kMatchStackLimit = 4 * 1024 * 1024;

// ICU reads the text in place: the alias must not outlive the QString it points into.
icu::UnicodeString aliasOf(const QString& text) {
  // The false says that the text need not end in a zero, so only the length bounds it. ICU and
  // QString both count UTF-16 units, so positions carry over unchanged.
  return icu::UnicodeString(false, reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()));
}

// Copies the units, so the string does not depend on the ICU buffer.
QString fromUnicode(const icu::UnicodeString& text) {
  return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// The pattern is null when status holds a failure; status and where then say what went wrong and
// at which place.
struct CompiledPattern {
  std::unique_ptr<icu::RegexPattern> pattern;
  UErrorCode status = U_ZERO_ERROR;
  UParseError where{};
};

CompiledPattern compile(const QString& pattern, bool caseSensitive) {
  CompiledPattern compiled;
  compiled.pattern.reset(icu::RegexPattern::compile(aliasOf(pattern), caseSensitive ? 0 : UREGEX_CASE_INSENSITIVE,
                                                    compiled.where, compiled.status));
  if (U_FAILURE(compiled.status)) compiled.pattern.reset();
  return compiled;
}

// The matcher refers to the pattern and the input instead of copying them, so both must outlive
// it. The callers declare them before the matcher, which is therefore destroyed first. Null means
// that it could not be set up.
std::unique_ptr<icu::RegexMatcher> matcherOver(const icu::RegexPattern& pattern, const icu::UnicodeString& input) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(input, status));
  if (U_FAILURE(status)) return nullptr;
  matcher->setTimeLimit(kMatchStepsBase + int32_t(input.length() / kMatchTextUnitsPerStep), status);
  matcher->setStackLimit(kMatchStackLimit, status);
  // ICU calls do nothing when handed a failed status, so one test covers both limits.
  if (U_FAILURE(status)) return nullptr;
  return matcher;
}

QList<TextRange> regexRanges(const QString& text, const QString& pattern, bool caseSensitive) {
  const CompiledPattern compiled = compile(pattern, caseSensitive);
  if (!compiled.pattern) return {};
  const icu::UnicodeString input = aliasOf(text);
  std::unique_ptr<icu::RegexMatcher> matcher = matcherOver(*compiled.pattern, input);
  if (!matcher) return {};
  QList<TextRange> ranges;
  UErrorCode status = U_ZERO_ERROR;
  // Empty matches are kept, and find steps past them by itself, so the loop ends: "x*" over "ab"
  // gives ranges of length 0 at 0, 1 and 2. An exhausted budget shows up as a failed status, not
  // as a plain end of matches.
  while (matcher->find(status) && U_SUCCESS(status)) {
    const int32_t start = matcher->start(status);
    const int32_t end = matcher->end(status);
    if (U_FAILURE(status)) break;
    ranges.append(TextRange{start, end - start});
  }
  // A match that ran out of time or stack leaves the file without any.
  if (U_FAILURE(status)) return {};
  return ranges;
}

// In word mode the query is literal text between two word boundaries: a.b becomes \ba\.b\b. A
// regex query passes through as typed.
QString patternFor(SearchMatchMode mode, const QString& query) {
  if (mode == SearchMatchMode::word) return QStringLiteral("\\b") + SearchOptions::escapedPattern(query) + QStringLiteral("\\b");
  return query;
}

// Returns only the start of a sentence, without a full stop; regexError adds the rest.
QString describe(UErrorCode code) {
  switch (code) {
    case U_REGEX_MISMATCHED_PAREN: return QStringLiteral("Unbalanced parenthesis");
    case U_REGEX_MISSING_CLOSE_BRACKET: return QStringLiteral("Missing closing bracket");
    case U_REGEX_BAD_ESCAPE_SEQUENCE: return QStringLiteral("Unknown escape sequence");
    case U_REGEX_PROPERTY_SYNTAX: return QStringLiteral("Malformed Unicode property");
    case U_REGEX_RULE_SYNTAX: return QStringLiteral("Syntax error");
    case U_REGEX_BAD_INTERVAL: return QStringLiteral("Malformed repetition count");
    case U_REGEX_MAX_LT_MIN: return QStringLiteral("Repetition maximum below its minimum");
    case U_REGEX_NUMBER_TOO_BIG: return QStringLiteral("Number too large");
    case U_REGEX_INVALID_BACK_REF: return QStringLiteral("Reference to a missing group");
    case U_REGEX_INVALID_FLAG: return QStringLiteral("Unknown flag");
    case U_REGEX_LOOK_BEHIND_LIMIT: return QStringLiteral("Look-behind without a bounded length");
    case U_REGEX_SET_CONTAINS_STRING: return QStringLiteral("Set containing a string");
    case U_REGEX_OCTAL_TOO_BIG: return QStringLiteral("Octal value too large");
    case U_REGEX_INVALID_RANGE: return QStringLiteral("Range out of order");
    case U_REGEX_PATTERN_TOO_BIG: return QStringLiteral("Pattern too large");
    case U_REGEX_INVALID_CAPTURE_GROUP_NAME: return QStringLiteral("Invalid group name");
    case U_REGEX_UNIMPLEMENTED: return QStringLiteral("Unsupported construct");
    default: return QStringLiteral("Invalid pattern");
  }
}

}  // namespace

QString rawValue(SearchMatchMode mode) {
  switch (mode) {
    case SearchMatchMode::containing: return QStringLiteral("containing");
    case SearchMatchMode::word: return QStringLiteral("word");
    case SearchMatchMode::regex: return QStringLiteral("regex");
  }
  // Reached only by a value outside the enum.
  return QStringLiteral("containing");
}

// Compares against rawValue itself, so the two directions cannot drift apart. The match is exact:
// "Word" gives none.
std::optional<SearchMatchMode> searchMatchModeFromRaw(QStringView raw) {
  for (SearchMatchMode mode : allSearchMatchModes)
    if (raw == rawValue(mode)) return mode;
  return std::nullopt;
}

// The backslash is in the set too, so one in the query comes out doubled. Twice the size is
// reserved for a query in which every character needs escaping.
QString SearchOptions::escapedPattern(const QString& query) {
  static const QString special = QStringLiteral("\\^$.|?*+()[]{}/");
  QString escaped;
  escaped.reserve(query.size() * 2);
  for (QChar c : query) {
    if (special.contains(c)) escaped += QLatin1Char('\\');
    escaped += c;
  }
  return escaped;
}

QList<TextRange> SearchOptions::matchRanges(const QString& text, const QString& query) const {
  if (query.isEmpty()) return {};
  if (mode != SearchMatchMode::containing) return regexRanges(text, patternFor(mode, query), caseSensitive);
  const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
  QList<TextRange> ranges;
  qsizetype start = 0;
  while (start < text.size()) {
    const qsizetype found = text.indexOf(query, start, cs);
    if (found < 0) break;
    ranges.append(TextRange{found, query.size()});
    // Goes on after the whole match, which keeps the ranges from overlapping: "aa" in "aaaa" is
    // found at 0 and 2, not at 1.
    start = found + std::max<qsizetype>(query.size(), 1);
  }
  return ranges;
}

// Only regex mode reads the replacement as a template, where $1 stands for a group; in the other
// modes it is inserted as it is.
std::optional<SearchReplacement> SearchOptions::replaceMatches(const QString& query, const QString& replacement,
                                                               const QString& text) const {
  if (query.isEmpty()) return std::nullopt;
  if (mode == SearchMatchMode::regex) {
    const CompiledPattern compiled = compile(query, caseSensitive);
    if (!compiled.pattern) return std::nullopt;
    const icu::UnicodeString input = aliasOf(text);
    const icu::UnicodeString templ = aliasOf(replacement);
    std::unique_ptr<icu::RegexMatcher> matcher = matcherOver(*compiled.pattern, input);
    if (!matcher) return std::nullopt;
    // replaceAll's own loop, counting: it does not say how many it replaced.
    icu::UnicodeString result;
    qsizetype count = 0;
    UErrorCode status = U_ZERO_ERROR;
    while (matcher->find(status) && U_SUCCESS(status)) {
      // Appends the text since the previous match and then the expanded template. What follows the
      // last match is still absent until appendTail.
      matcher->appendReplacement(result, templ, status);
      if (U_FAILURE(status)) break;
      ++count;
    }
    // A template naming a missing group, or a match out of budget, replaces nothing.
    if (U_FAILURE(status) || count == 0) return std::nullopt;
    matcher->appendTail(result);
    return SearchReplacement{fromUnicode(result), count};
  }
  const QList<TextRange> ranges = matchRanges(text, query);
  if (ranges.isEmpty()) return std::nullopt;
  QString result = text;
  // Works from the last range to the first, so the locations still to come stay valid. Replacing
  // "a" by "bbb" in "a-a" has ranges at 0 and 2; starting with 0 would move the second one to 4.
  for (qsizetype i = ranges.size() - 1; i >= 0; --i) result.replace(ranges[i].location, ranges[i].length, replacement);
  return SearchReplacement{result, ranges.size()};
}

// Compiles the query as typed, whatever the mode. An error reads like "Unbalanced parenthesis in
// the regular expression at offset 3."; a negative offset is left out.
std::optional<QString> SearchOptions::regexError(const QString& query) const {
  const CompiledPattern compiled = compile(query, caseSensitive);
  if (compiled.pattern) return std::nullopt;
  QString sentence = describe(compiled.status) + QStringLiteral(" in the regular expression");
  if (compiled.where.offset >= 0) sentence += QStringLiteral(" at offset %1").arg(compiled.where.offset);
  return sentence + QLatin1Char('.');
}
