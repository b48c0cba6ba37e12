/*
 * Reads BibTeX text in one forward pass and turns it into entries. `parse` trims the input and
 * hands it to a `Reader`, whose single position moves on through `run`, `readEntry` and
 * `readValue`; each leaves it just past what it has consumed. The first error ends the pass and
 * discards the entries read so far. Positions count characters, not UTF-16 units, from the start
 * of the trimmed text: "  @{x}" reports an invalid entry type at position 1.
 */
#include "bibtexkit/bibtex_parser.h"

#include "bibtexkit/latex_converter.h"
#include "bibtexkit/text_chars.h"

using BibTeXChars::Characters;

const BibTeXParser::Options BibTeXParser::Options::default_{false, true, true, true};
const BibTeXParser::Options BibTeXParser::Options::strict{true, true, true, false};

QString BibTeXParser::Error::errorDescription() const {
  QString at = QString::number(position);
  switch (kind) {
  case Kind::invalidEntryType: return QStringLiteral("Invalid entry type at position ") + at;
  case Kind::missingCitationKey: return QStringLiteral("Missing citation key for @") + text + QStringLiteral(" at position ") + at;
  case Kind::missingOpeningBrace: return QStringLiteral("Missing opening brace at position ") + at;
  case Kind::unmatchedBraces: return QStringLiteral("Unmatched braces at position ") + at;
  case Kind::invalidFieldValue:
    return QStringLiteral("Invalid value for field '") + text + QStringLiteral("' at position ") + at;
  case Kind::unexpectedCharacter:
    return QStringLiteral("Unexpected character '") + text + QStringLiteral("' at position ") + at;
  case Kind::emptyInput: return QStringLiteral("The input string is empty");
  case Kind::noEntriesFound: return QStringLiteral("No valid BibTeX entries were found");
  }
  return {};
}

namespace {

using Kind = BibTeXParser::Error::Kind;

const char16_t* const monthNames[][2] = {
    {u"jan", u"January"}, {u"feb", u"February"}, {u"mar", u"March"},     {u"apr", u"April"},
    {u"may", u"May"},     {u"jun", u"June"},     {u"jul", u"July"},      {u"aug", u"August"},
    {u"sep", u"September"}, {u"oct", u"October"}, {u"nov", u"November"}, {u"dec", u"December"},
};

// Works on bare words alone, since quoted and braced pieces do not pass through here: `jan`
// becomes "January" while `{jan}` stays "jan". The length test spares longer words the search.
QString monthOrWord(const QString& word) {
  if (word.size() != 3) return word;
  QString lower = word.toLower();
  for (const auto& month : monthNames)
    if (lower == QStringView(month[0])) return QString::fromUtf16(month[1]);
  return word;
}

bool isSpaceOrTab(QChar c) { return c == u' ' || c == u'\t'; }

QString trimSpacesAndTabs(const QString& text) {
  qsizetype from = 0, to = text.size();
  while (from < to && isSpaceOrTab(text[from])) ++from;
  while (to > from && isSpaceOrTab(text[to - 1])) --to;
  return text.mid(from, to - from);
}

// One pair of outer quotes, then one pair of outer braces.
QString stripped(QString value) {
  // The order lets a braced text inside quotes lose both layers, while doubled braces lose just
  // one: `{{NASA}}` gives `{NASA}`, which keeps the inner group for the LaTeX conversion.
  value = trimSpacesAndTabs(value);
  // The size test matters for a lone quote, which both starts and ends the value but is no pair.
  if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
    value = trimSpacesAndTabs(value.mid(1, value.size() - 2));
  if (value.size() >= 2 && value.startsWith(u'{') && value.endsWith(u'}'))
    value = trimSpacesAndTabs(value.mid(1, value.size() - 2));
  return value;
}

// Holds references to the characters and the options, so both must outlive it.
class Reader {
public:
  Reader(const Characters& chars, const BibTeXParser::Options& options) : m_c(chars), m_options(options) {}

  // Text between entries is passed over one character at a time until an "@" turns up. Input
  // without one gives an empty list and no error.
  BibTeXParser::Result run() {
    BibTeXParser::Result result;
    while (m_at < m_c.size()) {
      skip();
      if (m_at >= m_c.size()) break;
      if (m_c.unit(m_at) != u'@') {
        ++m_at;
        continue;
      }
      std::optional<BibTeXEntry> entry;
      if (std::optional<BibTeXParser::Error> error = readEntry(entry)) {
        result.error = std::move(error);
        result.entries.clear();
        return result;
      }
      if (entry) result.entries.append(std::move(*entry));
    }
    return result;
  }

private:
  qsizetype n() const { return m_c.size(); }
  // False at the end of the input, so callers need no bounds test of their own.
  bool at(char16_t c) const { return m_at < n() && m_c.unit(m_at) == c; }
  bool white(qsizetype i) const { return BibTeXChars::isWhitespace(m_c.first(i)); }
  bool lineBreak(qsizetype i) const { return m_c.first(i) == U'\n' || m_c.first(i) == U'\r'; }

  // White space and «%» comments up to the line break.
  void skip() {
    while (m_at < n()) {
      if (white(m_at)) {
        ++m_at;
      } else if (m_c.unit(m_at) == u'%') {
        while (m_at < n() && !lineBreak(m_at)) ++m_at;
      } else {
        return;
      }
    }
  }

  // Has three outcomes: an error, no error with `entry` filled, or no error with `entry` left
  // empty for a comment block. Starts on the "@", which `run` has already checked.
  std::optional<BibTeXParser::Error> readEntry(std::optional<BibTeXEntry>& entry) {
    qsizetype entryStart = m_at++;
    qsizetype typeStart = m_at;
    while (m_at < n() && BibTeXChars::isLetter(m_c.first(m_at))) ++m_at;
    if (m_at == typeStart) return BibTeXParser::Error{Kind::invalidEntryType, typeStart, {}};
    QString typeName = m_c.mid(typeStart, m_at);
    skip();
    if (m_at >= n() || (m_c.unit(m_at) != u'{' && m_c.unit(m_at) != u'('))
      return BibTeXParser::Error{Kind::missingOpeningBrace, m_at, {}};
    char16_t open = m_c.unit(m_at);
    // The entry ends with the partner of its own opening delimiter, so a "}" does not close an
    // entry opened with "(".
    char16_t close = open == u'{' ? u'}' : u')';
    ++m_at;
    QString lowerType = typeName.toLower();
    if (lowerType == u"comment") {
      // Starts at 1 because the opening delimiter is already consumed. Just the block's own kind
      // of delimiter is counted: in `@comment(a (b) c)` the depth goes 1, 2, 1, 0.
      qsizetype depth = 1;
      while (m_at < n() && depth > 0) {
        char16_t c = m_c.unit(m_at++);
        if (c == open) ++depth;
        else if (c == close) --depth;
      }
      return std::nullopt;
    }
    skip();
    qsizetype keyStart = m_at;
    while (m_at < n() && m_c.unit(m_at) != u',' && m_c.unit(m_at) != close && !white(m_at)) ++m_at;
    QString key = trimSpacesAndTabs(m_c.mid(keyStart, m_at));
    // These two kinds of block may come without a key. For others, "@article{," reports position
    // 9, where the key should have begun.
    if (key.isEmpty() && lowerType != u"preamble" && lowerType != u"string")
      return BibTeXParser::Error{Kind::missingCitationKey, keyStart, typeName};
    skip();
    if (at(u',')) ++m_at;

    QMap<QString, QString> fields;
    while (m_at < n()) {
      if (at(close)) break;
      skip();
      if (m_at >= n() || at(close)) break;
      qsizetype nameStart = m_at;
      while (m_at < n() && m_c.unit(m_at) != u'=' && !white(m_at)) ++m_at;
      QString name = m_c.mid(nameStart, m_at);
      if (m_options.normalizeFieldNames) name = name.toLower();
      skip();
      // The loop still advances here: after `skip` the name has at least one character unless it
      // stands on the "=". In `foo bar = {x}` the word foo is dropped and bar gets the value.
      if (!at(u'=')) continue;  // a name without "=" is dropped
      // An empty name: «@string{name = value}» reads its name as the key. Its value is read and
      // dropped so that string macros parse and no nameless field is stored.
      ++m_at;
      skip();
      QString value = readValue(close);
      if (!name.isEmpty()) {
        // Delimiters go first, so that the conversion works on the bare value and not on its outer
        // quotes or braces.
        if (m_options.stripDelimiters) value = stripped(value);
        if (m_options.convertLaTeXToUnicode) value = LaTeXConverter::convert(value);
        // A repeated name overwrites the earlier value; with normalized names "Title" and "title"
        // are the same field.
        fields.insert(name, value);
      }
      skip();
      if (at(u',')) ++m_at;
    }
    if (at(close)) ++m_at;
    std::optional<QString> raw;
    // Taken after the closing delimiter is consumed, so the raw text runs from the "@" through
    // that delimiter.
    if (m_options.preserveRawBibTeX) raw = m_c.mid(entryStart, m_at);
    entry.emplace(BibTeXEntryType(typeName), key, std::move(fields), std::move(raw));
    return std::nullopt;
  }

  // Pieces up to a "," or the closing delimiter at the value's own level, or the end.
  QString readValue(char16_t close) {
    QString value;
    while (m_at < n()) {
      char16_t c = m_c.unit(m_at);
      // Commas inside quotes or braces never reach this test, because those pieces are consumed
      // whole below.
      if (c == u',' || c == close) break;
      qsizetype start = m_at;
      if (c == u'"') {
        ++m_at;
        while (m_at < n()) {
          char16_t d = m_c.unit(m_at);
          if (d == u'\\') {
            // Steps over the escaped character too, so `\"` does not end the string. The bound
            // covers a backslash that is the last character.
            m_at = std::min(m_at + 2, n());
          } else {
            ++m_at;
            if (d == u'"') break;
          }
        }
        value += m_c.mid(start, m_at);
      } else if (c == u'{') {
        // Starts at 0 because the loop counts the opening brace itself. For `{A {B} C}` the depth
        // goes 1, 2, 1, 0 and the piece ends at the outer brace.
        qsizetype depth = 0;
        while (m_at < n()) {
          char16_t d = m_c.unit(m_at++);
          if (d == u'{') ++depth;
          else if (d == u'}' && --depth == 0) break;
        }
        value += m_c.mid(start, m_at);
      } else if (c == u'#') {
        // The concatenation sign adds nothing to the value; the pieces on either side are simply
        // appended in turn.
        ++m_at;
        skip();
      } else if (BibTeXChars::isNumber(m_c.first(m_at))) {
        while (m_at < n() && BibTeXChars::isNumber(m_c.first(m_at))) ++m_at;
        value += m_c.mid(start, m_at);
      } else if (BibTeXChars::isLetter(m_c.first(m_at))) {
        while (m_at < n() && (BibTeXChars::isLetter(m_c.first(m_at)) || BibTeXChars::isNumber(m_c.first(m_at)) ||
                              m_c.unit(m_at) == u'_'))
          ++m_at;
        value += monthOrWord(m_c.mid(start, m_at));
      } else {
        // Moving on even past a character that starts no piece, such as a space, keeps the loop
        // from standing still.
        ++m_at;
      }
    }
    return value;
  }

  const Characters& m_c;
  const BibTeXParser::Options& m_options;
  qsizetype m_at = 0;
};

}  // namespace

BibTeXParser::Result BibTeXParser::parse(const QString& input) const {
  // Trimmed of white space by characters, so that a CR LF or a space with a combining mark at
  // either end goes as one.
  Characters all(input);
  qsizetype from = 0, to = all.size();
  while (from < to && BibTeXChars::isWhitespace(all.first(from))) ++from;
  while (to > from && BibTeXChars::isWhitespace(all.first(to - 1))) --to;
  // Input of white space alone is reported as empty too.
  if (from == to) return Result{{}, Error{Error::Kind::emptyInput, 0, {}}};
  QString text = all.mid(from, to);
  // Built anew from the trimmed text, so that index 0 is its first character.
  Characters chars(text);
  return Reader(chars, m_options).run();
}

// For callers that need no reason for a failure: the error is dropped.
std::optional<QList<BibTeXEntry>> BibTeXParser::parseOrNil(const QString& text, const Options& options) {
  Result result = parse(text, options);
  if (!result.ok()) return std::nullopt;
  return std::move(result.entries);
}
