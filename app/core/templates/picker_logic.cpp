/*
 * Works out the picker's cards and the moves between them without keeping state. The raw search is
 * normalised by query, tested per template by matches, and turned by navigationOrder into the list
 * of visible ids. moveSelection then walks that list, so it needs the order and the column count
 * the grid is currently drawn with.
 */
#include "core/templates/picker_logic.h"

#include <QSet>
#include <algorithm>

namespace PickerLogic {

namespace {

bool isPickerBlank(QChar c) { return c == u' ' || c == u'\t'; }

}  // namespace

QString query(const QString& search) {
  qsizetype start = 0, end = search.size();
  while (start < end && isPickerBlank(search[start])) ++start;
  while (end > start && isPickerBlank(search[end - 1])) --end;
  return search.mid(start, end - start).toLower();
}

QStringList allCategories(const QList<RunelTemplate>& templates) {
  QSet<QString> seen;
  QStringList out;
  for (const RunelTemplate& templ : templates)
    for (const QString& category : templ.categories)
      if (!seen.contains(category)) {
        seen.insert(category);
        out.append(category);
      }
  // QString's operator< compares UTF-16 units, which orders the BMP by code point; compare the
  // code points themselves so that characters beyond it sort after it too.
  std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
  return out;
}

QString capitalized(const QString& text) {
  QString out;
  out.reserve(text.size());
  bool wordStart = true;
  for (QChar c : text) {
    // Only white space starts a new word: "CV tools" becomes "Cv Tools", but "cover-letter"
    // becomes "Cover-letter".
    if (c.isSpace()) {
      wordStart = true;
      out.append(c);
      continue;
    }
    out.append(wordStart ? c.toUpper() : c.toLower());
    wordStart = false;
  }
  return out;
}

QString displayName(const RunelTemplate& templ) {
  // Skipping empty pieces keeps doubled or leading hyphens from producing extra spaces.
  QStringList pieces = templ.name.split(u'-', Qt::SkipEmptyParts);
  for (QString& piece : pieces) piece = piece.left(1).toUpper() + piece.mid(1).toLower();
  return pieces.join(u' ');
}

// The query must already have gone through query(): only the template's text is lower-cased here,
// so a "CV" passed as typed would never match.
bool matches(const RunelTemplate& templ, const QString& q, const std::optional<QString>& category) {
  if (category && !templ.categories.contains(*category)) return false;
  if (q.isEmpty()) return true;
  // The fields joined by single spaces, so a query may span two of them as the user sees them.
  QString haystack = templ.name;
  haystack += u' ';
  haystack += templ.description;
  for (const QString& keyword : templ.keywords) {
    haystack += u' ';
    haystack += keyword;
  }
  for (const QString& item : templ.categories) {
    haystack += u' ';
    haystack += item;
  }
  return haystack.toLower().contains(q);
}

QList<int> filteredIndices(const QList<RunelTemplate>& templates, const QString& search,
                           const std::optional<QString>& category) {
  const QString q = query(search);
  QList<int> out;
  for (int i = 0; i < templates.size(); ++i)
    if (matches(templates[i], q, category)) out.append(i);
  return out;
}

bool showsBlankCard(const QString& search, const std::optional<QString>& category) {
  if (category) return false;
  const QString q = query(search);
  // Any part of the blank card's text will do, for instance "doc". A chosen category hides the
  // card whatever the search says.
  return q.isEmpty() || blankSearchText().contains(q);
}

QStringList navigationOrder(const QList<RunelTemplate>& templates, const QString& search,
                            const std::optional<QString>& category) {
  QStringList out;
  if (showsBlankCard(search, category)) out.append(blankCardId());
  for (int i : filteredIndices(templates, search, category)) out.append(templates[i].id);
  return out;
}

std::optional<RunelTemplate> selectedTemplate(const QList<RunelTemplate>& templates, const QString& selection) {
  for (const RunelTemplate& templ : templates)
    if (templ.id == selection) return templ;
  return std::nullopt;
}

QString footerCaption(const std::optional<RunelTemplate>& templ) {
  if (!templ) return {};
  return displayName(*templ) + QStringLiteral("  \u00B7  v") + templ->version;
}

std::optional<QString> toggledCategory(const std::optional<QString>& current, const QString& clicked) {
  if (current == clicked) return std::nullopt;
  return clicked;
}

int columnCount(double width) {
  const double columns = (width - 40 + 18) / 223;
  // The third column appears at a width of 691, where 669 / 223 is 3. The comparison also turns
  // negative and NaN results into 0 before the cast to int, and the minimum of 2 then applies.
  return std::max(2, columns > 0 ? int(columns) : 0);
}

std::optional<Move> moveSelection(const QStringList& order, const QString& selection, Direction direction,
                                  int columns) {
  if (order.isEmpty()) return std::nullopt;
  const qsizetype i = order.indexOf(selection);
  if (i < 0) return Move{order.front(), false};
  qsizetype t = i;
  switch (direction) {
    case Direction::left: t = i - 1; break;
    case Direction::right: t = i + 1; break;
    case Direction::up: t = i - columns; break;
    case Direction::down: t = i + columns; break;
  }
  // With 7 cards in 3 columns, down from 3 reaches 6, but down from 5 would be 8 and gives
  // nothing. Right from 2 goes on to 3, the start of the next row. A column count of 0 leaves t at
  // i, which is no move.
  if (t < 0 || t >= order.size() || t == i) return std::nullopt;
  return Move{order[t], true};
}

}  // namespace PickerLogic
