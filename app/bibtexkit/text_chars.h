// User-perceived characters for the kit: grapheme-cluster boundaries of a QString and the classes
// the readers judge a character by (its first code point, through ICU). Private to the kit.
#pragma once

#include <QString>

#include <vector>

namespace BibTeXChars {

// Cluster starts in UTF-16 units, followed by the text's length: cluster i is
// [bounds[i], bounds[i + 1]).
std::vector<qsizetype> graphemeBounds(const QString& text);
qsizetype characterCount(const QString& text);

// ASCII is answered here, the rest by ICU.
bool isLetterSlow(char32_t c);
bool isNumberSlow(char32_t c);
bool isWhitespaceSlow(char32_t c);
inline bool isLetter(char32_t c) {
  if (c < 0x80) return (c | 0x20) >= u'a' && (c | 0x20) <= u'z';
  return isLetterSlow(c);
}
inline bool isNumber(char32_t c) {
  if (c < 0x80) return c >= u'0' && c <= u'9';
  return isNumberSlow(c);
}
inline bool isWhitespace(char32_t c) {
  if (c < 0x80) return c == u' ' || (c >= u'\t' && c <= u'\r');
  return isWhitespaceSlow(c);
}

// A text's clusters with what the readers ask of each: the single UTF-16 unit when the cluster is
// one unit (0xFFFF otherwise, which no ASCII test matches) and the first code point.
class Characters {
public:
  explicit Characters(const QString& text);
  qsizetype size() const { return qsizetype(m_bounds.size()) - 1; }
  char16_t unit(qsizetype i) const { return m_units[size_t(i)]; }
  char32_t first(qsizetype i) const {
    char16_t u = m_units[size_t(i)];
    return u != 0xFFFF && (u < 0xD800 || u > 0xDFFF) ? u : firstSlow(i);
  }
  qsizetype start(qsizetype i) const { return m_bounds[size_t(i)]; }
  QString mid(qsizetype from, qsizetype to) const;
  const QString& text() const { return m_text; }

private:
  char32_t firstSlow(qsizetype i) const;

  const QString& m_text;
  std::vector<qsizetype> m_bounds;
  std::vector<char16_t> m_units;
};

}  // namespace BibTeXChars
