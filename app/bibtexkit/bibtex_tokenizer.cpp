/*
 * Cuts BibTeX text into consecutive tokens in one forward pass, without building entries or
 * reporting errors. The scanner moves over characters but reports UTF-16 offsets, and each token
 * starts where the last one ended, so together they cover the whole input. What a word or digit
 * means depends on three pieces of state: whether a citation key is due, whether a value has just
 * begun, and how deep the value's braces are. Both scan functions and the list-building calls rest
 * on this one scanner, so they agree on token boundaries.
 */
#include "bibtexkit/bibtex_tokenizer.h"

#include "bibtexkit/text_chars.h"
#include "bibtexkit/token_scan.h"

namespace {

using BibTeXChars::Characters;

// Some marks are letters, so a match alone is not enough; command() also checks what follows.
bool isAccentMark(char16_t c) {
  switch (c) {
  case u'\'': case u'`': case u'^': case u'"': case u'~': case u'=': case u'.':
  case u'u': case u'v': case u'H': case u't': case u'c': case u'd': case u'b': case u'r': case u'k':
    return true;
  default:
    return false;
  }
}

bool isEscapable(char16_t c) {
  switch (c) {
  case u'\\': case u'&': case u'%': case u'$': case u'#': case u'_': case u'{': case u'}':
    return true;
  default:
    return false;
  }
}

// Compares exactly, so the caller must lower-case first: "JAN" matches once lowered, "january"
// fails on its length.
bool isMonth(const QString& lower) {
  static const char16_t* const months[] = {u"jan", u"feb", u"mar", u"apr", u"may", u"jun",
                                           u"jul", u"aug", u"sep", u"oct", u"nov", u"dec"};
  if (lower.size() != 3) return false;
  for (const char16_t* month : months)
    if (lower == QStringView(month)) return true;
  return false;
}

// Serves a single run, as its position and state are never reset. It keeps a reference to the
// characters, which must outlive it.
class Scanner {
public:
  explicit Scanner(const Characters& chars) : m_c(chars) {}

  template <class Sink>
  void run(Sink&& sink) {
    while (m_at < n()) {
      qsizetype start = m_at;
      BibTeXToken kind = next();
      if (m_at <= start) {  // every rule takes a character; stay safe should one not
        m_at = start + 1;
        kind = BibTeXToken::text;
      }
      // Turns character indexes into offsets in the original string.
      sink(kind, m_c.start(start), m_c.start(m_at));
    }
  }

private:
  qsizetype n() const { return m_c.size(); }
  char16_t unit(qsizetype i) const { return m_c.unit(i); }
  bool letter(qsizetype i) const { return BibTeXChars::isLetter(m_c.first(i)); }
  bool number(qsizetype i) const { return BibTeXChars::isNumber(m_c.first(i)); }
  bool white(qsizetype i) const { return BibTeXChars::isWhitespace(m_c.first(i)); }
  bool lineBreak(qsizetype i) const { return m_c.first(i) == U'\n' || m_c.first(i) == U'\r'; }

  // From a "{" through its matching "}", or to the end.
  qsizetype braceGroupEnd(qsizetype from) const {
    qsizetype depth = 0;
    for (qsizetype i = from; i < n(); ++i) {
      // For "{a{b}c}" the depth goes 1, 2, 1, 0 and the result is 7, one past the last brace.
      if (unit(i) == u'{') ++depth;
      else if (unit(i) == u'}' && --depth == 0) return i + 1;
    }
    return n();
  }

  // Takes one token from m_at and updates the state. The order of the tests matters: a percent
  // sign starts a comment even inside a braced value, while quoted strings and math consume theirs
  // themselves.
  BibTeXToken next() {
    const qsizetype i = m_at;
    const char16_t c = unit(i);
    if (c == u'%') {
      while (m_at < n() && !lineBreak(m_at)) ++m_at;
      return BibTeXToken::comment;
    }
    if (white(i)) {
      while (m_at < n() && white(m_at)) ++m_at;
      return BibTeXToken::whitespace;
    }
    if (c == u'@') {
      ++m_at;
      while (m_at < n() && (letter(m_at) || unit(m_at) == u'*')) ++m_at;
      // Skips the at sign and lowers the case, so "@STRING" is also special.
      QString name = m_c.mid(i + 1, m_at).toLower();
      m_expectingCitationKey = true;
      return name == u"preamble" || name == u"string" || name == u"comment" ? BibTeXToken::special
                                                                            : BibTeXToken::entryType;
    }
    if (c == u'{' || c == u'(') {
      ++m_at;
      // In "title = {A {B}}" the equals sign marks a value, the first brace sets the depth to 1
      // and the inner one makes it 2. The entry's own brace finds no value begun and leaves it at
      // 0.
      if (m_inValue) m_valueBraceDepth = 1;
      else if (m_valueBraceDepth > 0) ++m_valueBraceDepth;
      m_inValue = false;
      return BibTeXToken::punctuation;
    }
    if (c == u'}' || c == u')') {
      ++m_at;
      // The brace that closes the entry arrives at depth 0, and the test keeps the count from
      // going negative.
      if (m_valueBraceDepth > 0) --m_valueBraceDepth;
      return BibTeXToken::punctuation;
    }
    if (c == u',') {
      ++m_at;
      m_inValue = false;
      return BibTeXToken::punctuation;
    }
    if (c == u'=' || c == u'#') {
      ++m_at;
      m_inValue = true;
      return BibTeXToken::operator_;
    }
    if (c == u'"') {
      ++m_at;
      while (m_at < n()) {
        char16_t d = unit(m_at);
        // A backslash takes the next character with it, so an escaped quote does not end the
        // string; the minimum covers a backslash at the very end. An unclosed string runs to the
        // end of the text.
        if (d == u'\\') {
          m_at = std::min(m_at + 2, n());
          continue;
        }
        ++m_at;
        if (d == u'"') break;
      }
      m_inValue = false;
      return BibTeXToken::string;
    }
    if (c == u'\\') return command();
    if (c == u'$') return math();
    // Digits form a number only at the start of an unbraced value: "year = 2024" gives one number
    // token, while in "{2024}" each digit is a text token.
    if (m_inValue && m_valueBraceDepth == 0 && number(i)) {
      while (m_at < n() && number(m_at)) ++m_at;
      m_inValue = false;
      return BibTeXToken::number;
    }
    if (c == u'_' || letter(i)) return identifier();
    ++m_at;
    return BibTeXToken::text;
  }

  // Inside a braced value the sequence is still consumed as a unit but reported as text.
  BibTeXToken command() {
    const bool inBraces = m_valueBraceDepth > 0;
    const qsizetype d = m_at + 1;
    if (d >= n()) {
      m_at = n();
      return inBraces ? BibTeXToken::text : BibTeXToken::command;
    }
    if (isEscapable(unit(d))) {
      m_at = d + 1;
      return inBraces ? BibTeXToken::text : BibTeXToken::specialChar;
    }
    // A mark that is a letter counts only when no letter follows: "\c{c}" is an accent, "\cite" a
    // command.
    if (isAccentMark(unit(d)) && (!letter(d) || d + 1 >= n() || !letter(d + 1))) {
      m_at = d + 1;
      // The group is skipped whole, so its balanced braces need not touch the depth count.
      if (m_at < n() && unit(m_at) == u'{') m_at = braceGroupEnd(m_at);
      else if (m_at < n() && letter(m_at)) ++m_at;
      return inBraces ? BibTeXToken::text : BibTeXToken::accent;
    }
    m_at = d;
    while (m_at < n() && letter(m_at)) ++m_at;
    if (m_at < n() && unit(m_at) == u'*') ++m_at;
    if (inBraces) return BibTeXToken::text;
    QString name = m_c.mid(d, m_at);
    if (name == u"begin" || name == u"end") {
      if (m_at < n() && unit(m_at) == u'{') m_at = braceGroupEnd(m_at);
      return BibTeXToken::environment;
    }
    return BibTeXToken::command;
  }

  // One or two dollar signs open the span and the same number closes it. In "$$a$b$$" the single
  // sign in the middle is passed over. An unclosed span runs to the end.
  BibTeXToken math() {
    ++m_at;
    const bool display = m_at < n() && unit(m_at) == u'$';
    if (display) ++m_at;
    while (m_at < n()) {
      char16_t c = unit(m_at);
      if (c == u'\\') {
        m_at = std::min(m_at + 2, n());
      } else if (c == u'$' && !display) {
        ++m_at;
        break;
      } else if (c == u'$' && m_at + 1 < n() && unit(m_at + 1) == u'$') {
        m_at += 2;
        break;
      } else {
        ++m_at;
      }
    }
    return BibTeXToken::math;
  }

  BibTeXToken identifier() {
    const qsizetype start = m_at;
    while (m_at < n() && (letter(m_at) || number(m_at) || unit(m_at) == u'_' || unit(m_at) == u'-' || unit(m_at) == u':'))
      ++m_at;
    // A pending key wins over the other meanings and is used up here, so only the first identifier
    // after the at-sign name becomes a key.
    if (m_expectingCitationKey) {
      m_expectingCitationKey = false;
      return BibTeXToken::citationKey;
    }
    if (m_valueBraceDepth > 0) return BibTeXToken::text;
    if (m_inValue) {
      m_inValue = false;
      return BibTeXToken::constant;
    }
    // Looks past white space without moving m_at, so the gap remains a token of its own.
    qsizetype ahead = m_at;
    while (ahead < n() && white(ahead)) ++ahead;
    if (ahead < n() && unit(ahead) == u'=') return BibTeXToken::fieldName;
    return isMonth(m_c.mid(start, m_at).toLower()) ? BibTeXToken::constant : BibTeXToken::text;
  }

  const Characters& m_c;
  qsizetype m_at = 0;
  bool m_expectingCitationKey = false;
  bool m_inValue = false;
  qsizetype m_valueBraceDepth = 0;
};

}  // namespace

QList<BibTeXTokenInfo> BibTeXTokenizer::tokenize(const QString& text) const {
  // Ranges first, into plain records that grow cheaply; then the list at its exact size.
  std::vector<BibTeXTokenScan::Span> spans;
  BibTeXTokenScan::scan(text, spans);
  QList<BibTeXTokenInfo> tokens;
  tokens.reserve(qsizetype(spans.size()));
  for (const BibTeXTokenScan::Span& span : spans)
    tokens.append({span.token, text.mid(span.from, span.to - span.from), {span.from, span.to}});
  return tokens;
}

void BibTeXTokenScan::scan(const QString& text, std::vector<Span>& spans) {
  // Cleared before the empty check, so a reused vector never keeps old spans.
  spans.clear();
  if (text.isEmpty()) return;
  Characters chars(text);
  // Most tokens are a few characters long; a rough guess saves the growing copies of a large text.
  spans.reserve(size_t(chars.size() / 2 + 1));
  Scanner(chars).run([&](BibTeXToken kind, qsizetype from, qsizetype to) { spans.push_back({kind, from, to}); });
}

// Reports each token straight to the callback and stores none; the context pointer is passed
// through untouched.
void BibTeXTokenScan::scan(const QString& text, void* context, Sink sink) {
  if (text.isEmpty()) return;
  Characters chars(text);
  Scanner(chars).run([&](BibTeXToken kind, qsizetype from, qsizetype to) { sink(context, kind, from, to); });
}

QList<std::pair<QString, BibTeXToken>> BibTeXTokenizer::tokenizePairs(const QString& text) const {
  QList<std::pair<QString, BibTeXToken>> pairs;
  // The loop keeps the temporary list alive, so its texts can be moved out instead of copied.
  for (BibTeXTokenInfo& info : tokenize(text)) pairs.append({std::move(info.text), info.token});
  return pairs;
}
