// BibTeX text of an entry under a formatting style.
#include "bibtexkit/bibtex_entry.h"

#include "bibtexkit/text_chars.h"

#include <utility>
#include <vector>

// Doubles as the sequence of output and as the list of known names: a field not in it is written
// after these by styles that include unordered fields. Being a local static, it is built on first
// use, so the styles below can copy it whenever they are first asked for.
const QStringList& BibTeXEntry::FormattingStyle::standardFieldOrder() {
  static const QStringList order{
      QStringLiteral("author"),       QStringLiteral("title"),       QStringLiteral("journal"),
      QStringLiteral("booktitle"),    QStringLiteral("year"),        QStringLiteral("volume"),
      QStringLiteral("number"),       QStringLiteral("pages"),       QStringLiteral("month"),
      QStringLiteral("publisher"),    QStringLiteral("address"),     QStringLiteral("edition"),
      QStringLiteral("editor"),       QStringLiteral("series"),      QStringLiteral("chapter"),
      QStringLiteral("school"),       QStringLiteral("institution"), QStringLiteral("organization"),
      QStringLiteral("howpublished"), QStringLiteral("doi"),         QStringLiteral("url"),
      QStringLiteral("isbn"),         QStringLiteral("issn"),        QStringLiteral("note"),
      QStringLiteral("abstract"),     QStringLiteral("keywords"),
  };
  return order;
}

const BibTeXEntry::FormattingStyle& BibTeXEntry::FormattingStyle::standard() {
  static const FormattingStyle style{standardFieldOrder(), true, QStringLiteral("    "), false};
  return style;
}

// With unordered fields off, a field outside these five is left out of the text altogether.
const BibTeXEntry::FormattingStyle& BibTeXEntry::FormattingStyle::compact() {
  static const FormattingStyle style{{QStringLiteral("author"), QStringLiteral("title"), QStringLiteral("year"),
                                      QStringLiteral("doi"), QStringLiteral("url")},
                                     false, QStringLiteral("    "), false};
  return style;
}

const BibTeXEntry::FormattingStyle& BibTeXEntry::FormattingStyle::minimal() {
  static const FormattingStyle style{
      {QStringLiteral("author"), QStringLiteral("title"), QStringLiteral("year")}, false, QStringLiteral("    "), false};
  return style;
}

const BibTeXEntry::FormattingStyle& BibTeXEntry::FormattingStyle::aligned() {
  static const FormattingStyle style{standardFieldOrder(), true, QStringLiteral("    "), true};
  return style;
}

// Gathers the fields to write first and prints them afterwards, because both the column width and
// the last comma depend on the complete list.
QString BibTeXEntry::formatted(const FormattingStyle& style) const {
  QString text = u'@' + m_type.rawValue() + u'{' + m_citationKey;
  std::vector<std::pair<QString, QString>> lines;
  for (const QString& name : style.fieldOrder) {
    // An exact lookup, unlike the subscript: a field stored as "Title" is missed here and is
    // written in the unordered part, if the style has one.
    auto found = m_fields.constFind(name);
    if (found != m_fields.constEnd()) lines.emplace_back(name, *found);
  }
  if (style.includeUnorderedFields) {
    // QMap keeps its names in code-unit order, upper case before lower case.
    for (auto it = m_fields.constBegin(); it != m_fields.constEnd(); ++it)
      if (!style.fieldOrder.contains(it.key())) lines.emplace_back(it.key(), it.value());
  }
  // An entry with nothing to write stays on one line, as in "@misc{key}".
  if (lines.empty()) return text + u'}';
  text += QStringView(u",\n");
  // Counts characters rather than UTF-16 units, so that a name with combining marks does not widen
  // the column.
  qsizetype width = 0;
  if (style.alignEquals)
    for (const auto& line : lines) width = std::max(width, BibTeXChars::characterCount(line.first));
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto& [name, value] = lines[i];
    text += style.indentation + name;
    // With "author" and "year" the width is 6, so "year" gets two extra blanks and both equals
    // signs stand in one column.
    if (style.alignEquals) text += QString(std::max<qsizetype>(0, width - BibTeXChars::characterCount(name)), u' ');
    text += QStringView(u" = {");
    text += value;
    text += u'}';
    // The last field takes no comma.
    text += i + 1 < lines.size() ? QStringView(u",\n") : QStringView(u"\n");
  }
  return text + u'}';
}
