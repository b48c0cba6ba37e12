#include "bibtexkit/text_chars.h"

#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

#include <algorithm>

namespace BibTeXChars {

std::vector<qsizetype> graphemeBounds(const QString& text) {
  // Between two ASCII units there is always a boundary but for CR LF, so only the stretches
  // around other characters go through the boundary finder, each from the ASCII unit before it
  // (which no cluster rule looks behind) to the next pair of ASCII units.
  std::vector<qsizetype> bounds;
  bounds.reserve(size_t(text.size()) + 1);
  const qsizetype n = text.size();
  auto ascii = [&](qsizetype i) { return text[i].unicode() < 0x80; };
  qsizetype i = 0;
  while (i < n) {
    if (ascii(i) && (i + 1 >= n || ascii(i + 1))) {
      if (!(i > 0 && text[i] == u'\n' && text[i - 1] == u'\r')) bounds.push_back(i);
      ++i;
      continue;
    }
    if (i > 0 && text[i] == u'\n' && text[i - 1] == u'\r') {
      bounds.pop_back();
      --i;
    }
    // The stretch runs past its first non-ASCII unit (at i, i + 1, or i + 2 after a CR LF).
    qsizetype j = i;
    while (j < n && ascii(j)) ++j;
    ++j;
    while (j < n && !(ascii(j - 1) && ascii(j))) ++j;
    j = std::min(j, n);
    const QString stretch = text.mid(i, j - i);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, stretch);
    qsizetype at = 0;
    while (at < stretch.size()) {
      bounds.push_back(i + at);
      qsizetype next = finder.toNextBoundary();
      if (next <= at) next = stretch.size();
      at = next;
    }
    i = j;
  }
  bounds.push_back(n);
  return bounds;
}

qsizetype characterCount(const QString& text) { return qsizetype(graphemeBounds(text).size()) - 1; }

bool isLetterSlow(char32_t c) { return u_isUAlphabetic(UChar32(c)); }

bool isNumberSlow(char32_t c) { return u_getIntPropertyValue(UChar32(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE; }

bool isWhitespaceSlow(char32_t c) { return u_isUWhiteSpace(UChar32(c)); }

Characters::Characters(const QString& text) : m_text(text), m_bounds(graphemeBounds(text)) {
  m_units.resize(m_bounds.size() - 1);
  for (size_t i = 0; i + 1 < m_bounds.size(); ++i)
    m_units[i] = m_bounds[i + 1] - m_bounds[i] == 1 ? text[m_bounds[i]].unicode() : char16_t(0xFFFF);
}

char32_t Characters::firstSlow(qsizetype i) const {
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
