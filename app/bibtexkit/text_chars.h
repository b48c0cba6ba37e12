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

bool isLetter(char32_t c);
bool isNumber(char32_t c);
bool isWhitespace(char32_t c);

// A text's clusters with what the readers ask of each: the single UTF-16 unit when the cluster is
// one unit (0xFFFF otherwise, which no ASCII test matches) and the first code point.
class Characters {
public:
  explicit Characters(const QString& text);
  qsizetype size() const { return qsizetype(m_bounds.size()) - 1; }
  char16_t unit(qsizetype i) const { return m_units[size_t(i)]; }
  char32_t first(qsizetype i) const;
  qsizetype start(qsizetype i) const { return m_bounds[size_t(i)]; }
  QString mid(qsizetype from, qsizetype to) const;
  const QString& text() const { return m_text; }

private:
  const QString& m_text;
  std::vector<qsizetype> m_bounds;
  std::vector<char16_t> m_units;
};

}  // namespace BibTeXChars
