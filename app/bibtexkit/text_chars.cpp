#include "bibtexkit/text_chars.h"

#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

namespace BibTeXChars {

std::vector<qsizetype> graphemeBounds(const QString& text) {
  std::vector<qsizetype> bounds;
  bounds.reserve(size_t(text.size()) + 1);
  bool ascii = true;
  for (QChar c : text) {
    if (c.unicode() >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) {
    // Every ASCII unit is a cluster of its own but for CR LF, which the boundary finder would
    // find too, at a fraction of its cost.
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (i > 0 && text[i] == u'\n' && text[i - 1] == u'\r') continue;
      bounds.push_back(i);
    }
    bounds.push_back(text.size());
    return bounds;
  }
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype at = 0;
  while (at < text.size()) {
    bounds.push_back(at);
    qsizetype next = finder.toNextBoundary();
    if (next <= at) next = text.size();
    at = next;
  }
  bounds.push_back(text.size());
  return bounds;
}

qsizetype characterCount(const QString& text) { return qsizetype(graphemeBounds(text).size()) - 1; }

bool isLetter(char32_t c) { return u_isUAlphabetic(UChar32(c)); }

bool isNumber(char32_t c) { return u_getIntPropertyValue(UChar32(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE; }

bool isWhitespace(char32_t c) { return u_isUWhiteSpace(UChar32(c)); }

Characters::Characters(const QString& text) : m_text(text), m_bounds(graphemeBounds(text)) {
  m_units.resize(m_bounds.size() - 1);
  for (size_t i = 0; i + 1 < m_bounds.size(); ++i)
    m_units[i] = m_bounds[i + 1] - m_bounds[i] == 1 ? text[m_bounds[i]].unicode() : char16_t(0xFFFF);
}

char32_t Characters::first(qsizetype i) const {
  qsizetype at = m_bounds[size_t(i)];
  QChar c = m_text[at];
  if (c.isHighSurrogate() && at + 1 < m_text.size() && m_text[at + 1].isLowSurrogate())
    return QChar::surrogateToUcs4(c, m_text[at + 1]);
  return c.unicode();
}

QString Characters::mid(qsizetype from, qsizetype to) const {
  return m_text.mid(m_bounds[size_t(from)], m_bounds[size_t(to)] - m_bounds[size_t(from)]);
}

}  // namespace BibTeXChars
