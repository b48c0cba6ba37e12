/*
 * Builds a reference string from an entry and maps the five styles to and from their names.
 * citation() picks the order and punctuation of one style and feeds the pieces to Parts, which
 * leaves out absent fields and joins the rest with single spaces. The author text comes from
 * citationAuthors(), except in IEEE, where the names go through abbreviatedName() one by one.
 */
#include "bibtexkit/citation_style.h"

#include <QStringList>

#include "bibtexkit/doi_resolver.h"
#include "bibtexkit/text_chars.h"

namespace {

using Style = BibTeXEntry::CitationStyle;

// Indexed by the enumerator's value, and fromRawValue turns an index back into a style, so the
// order here must follow the enum.
constexpr const char* styleNames[] = {"APA", "MLA", "Chicago", "IEEE", "Harvard"};

// Holds the entry by reference, so it must not outlive it. Since joining puts a space between
// pieces, text that must touch, such as a volume and its "(number)", has to arrive as one piece.
class Parts {
public:
  explicit Parts(const BibTeXEntry& entry) : m_entry(entry) {}

  // The field's value between a lead and a tail, when the field is present (empty included).
  void add(const char* field, const char* lead, const char* tail) {
    if (std::optional<QString> value = m_entry[QString::fromLatin1(field)])
      m_parts.append(QString::fromUtf8(lead) + *value + QString::fromUtf8(tail));
  }
  void addText(const QString& text) { m_parts.append(text); }
  QString joined() const { return m_parts.join(u' '); }

private:
  const BibTeXEntry& m_entry;
  QStringList m_parts;
};

}  // namespace

namespace CitationStyles {

QString rawValue(Style style) { return QString::fromLatin1(styleNames[size_t(style)]); }

std::optional<Style> fromRawValue(const QString& rawValue) {
  for (size_t i = 0; i < std::size(styleNames); ++i)
    if (rawValue == QLatin1String(styleNames[i])) return Style(i);
  return std::nullopt;
}

const std::array<Style, 5>& allCases() {
  static const std::array<Style, 5> all{Style::apa, Style::mla, Style::chicago, Style::ieee, Style::harvard};
  return all;
}

}  // namespace CitationStyles

std::optional<QString> BibTeXEntry::citationAuthors() const {
  QStringList names = authors();
  if (names.isEmpty()) return std::nullopt;
  if (names.size() == 1) return names[0];
  if (names.size() == 2) return names[0] + QStringLiteral(" & ") + names[1];
  // Three names or more shrink to the first one.
  return names[0] + QStringLiteral(" et al.");
}

// Turns "Doe, Jane Mary" into "J. M. Doe"; a name without a comma and space comes back unchanged.
QString BibTeXEntry::abbreviatedName(const QString& name) {
  QStringList pieces = name.split(QStringLiteral(", "));
  if (pieces.size() < 2) return name;
  QStringList initials;
  // Skipping empty parts means that each given name has a first character to cut after.
  for (const QString& given : pieces[1].split(u' ', Qt::SkipEmptyParts)) {
    // The first character as a user sees it.
    initials.append(given.left(BibTeXChars::graphemeBounds(given)[1]) + u'.');
  }
  return initials.join(u' ') + u' ' + pieces[0];
}

QString BibTeXEntry::citation(CitationStyle style) const {
  Parts parts(*this);
  std::optional<QString> names = citationAuthors();
  switch (style) {
  case CitationStyle::apa: {
    if (names) parts.addText(*names);
    parts.add("year", "(", ").");
    parts.add("title", "", ".");
    // Volume, number and pages appear only along with a journal, and the number only with a
    // volume: Nature, 12, 3 and 4-5 give "*Nature*, *12*(3), 4-5."
    if (std::optional<QString> journalName = journal()) {
      QString block = u'*' + *journalName + u'*';
      if (std::optional<QString> volumeText = volume()) {
        block += QStringLiteral(", *") + *volumeText + u'*';
        if (std::optional<QString> numberText = number()) block += u'(' + *numberText + u')';
      }
      if (std::optional<QString> pagesText = pages()) block += QStringLiteral(", ") + *pagesText;
      parts.addText(block + u'.');
    }
    // No period follows the address, where it would read as part of the DOI.
    if (std::optional<QString> doiText = doi()) parts.addText(QString::fromLatin1(BibTeXDOI::resolverAddress) + *doiText);
    break;
  }
  case CitationStyle::mla:
    if (names) parts.addText(*names + u'.');
    parts.add("title", "\"", ".\"");
    parts.add("journal", "*", "*,");
    parts.add("volume", "vol. ", ",");
    parts.add("number", "no. ", ",");
    parts.add("year", "", ",");
    parts.add("pages", "pp. ", ".");
    break;
  case CitationStyle::chicago:
    if (names) parts.addText(*names + u'.');
    parts.add("title", "\"", ".\"");
    parts.add("journal", "*", "*");
    // Volume and number go in together or not at all, as in "12, no. 3".
    if (volume() && number()) parts.addText(*volume() + QStringLiteral(", no. ") + *number());
    parts.add("year", "(", ")");
    parts.add("pages", ": ", ".");
    break;
  case CitationStyle::ieee: {
    QStringList abbreviated;
    for (const QString& name : authors()) abbreviated.append(abbreviatedName(name));
    // The names end in a comma, as in «J. Doe, R. Roe, "On Things,"».
    if (!abbreviated.isEmpty()) parts.addText(abbreviated.join(QStringLiteral(", ")) + u',');
    parts.add("title", "\"", ",\"");
    parts.add("journal", "*", "*,");
    parts.add("volume", "vol. ", ",");
    parts.add("number", "no. ", ",");
    parts.add("pages", "pp. ", ",");
    parts.add("year", "", ".");
    break;
  }
  case CitationStyle::harvard:
    if (names) parts.addText(*names);
    parts.add("year", "(", ")");
    parts.add("title", "'", "',");
    parts.add("journal", "*", "*,");
    parts.add("volume", "vol. ", ",");
    parts.add("number", "no. ", ",");
    parts.add("pages", "pp. ", ".");
    break;
  }
  return parts.joined();
}
