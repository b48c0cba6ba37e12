// What the template picker shows, as functions of plain values: the query, the categories and
// their chips, the filtered cards in display order, the selected template, display names, the
// grid's column count and the arrow keys' moves. Nothing is cached: the window asks again at every
// redraw. Main thread.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/templates/template_store.h"

namespace PickerLogic {

// The blank card's id, and the text a query must occur in to show it.
inline QString blankCardId() { return QStringLiteral("blank-document"); }
inline QString blankSearchText() { return QStringLiteral("blank document empty"); }

// The search with spaces and tabs (not line breaks) trimmed from both ends, lower-cased.
QString query(const QString& search);

// The templates' distinct categories (exact strings, so "CV" and "cv" are two), in code-point
// order.
QStringList allCategories(const QList<RunelTemplate>& templates);
// A category's chip label: each word's first letter upper case, the rest lower case.
QString capitalized(const QString& text);
// "modern-cv" → "Modern Cv": the name's pieces between hyphens, capitalised, joined by spaces.
QString displayName(const RunelTemplate& templ);

// Whether the template passes the category and the query: the query must occur in its name,
// description, keywords and categories (not its authors, id or version).
bool matches(const RunelTemplate& templ, const QString& query, const std::optional<QString>& category);
// The indices of the templates that pass, in catalogue order.
QList<int> filteredIndices(const QList<RunelTemplate>& templates, const QString& search,
                           const std::optional<QString>& category);
bool showsBlankCard(const QString& search, const std::optional<QString>& category);
// The visible cards' ids in display order: the blank card first when it shows.
QStringList navigationOrder(const QList<RunelTemplate>& templates, const QString& search,
                            const std::optional<QString>& category);
// The first template of the whole catalogue with the selected id; none for the blank card.
std::optional<RunelTemplate> selectedTemplate(const QList<RunelTemplate>& templates, const QString& selection);
// "Modern Cv  ·  v1.0.0", or nothing without a selected template.
QString footerCaption(const std::optional<RunelTemplate>& templ);
// The chip clicked: its category, or back to "All" (none) when it was the selected one.
std::optional<QString> toggledCategory(const std::optional<QString>& current, const QString& clicked);

// max(2, ⌊(width − 40 + 18) / 223⌋): four columns at the window's 980.
int columnCount(double width);

enum class Direction { up, down, left, right };
struct Move {
  QString selection;
  bool scroll = false;  // bring the new card into view
};
// An arrow key over the visible cards: a hidden selection comes back to the first card (without
// scrolling); otherwise one step, none past either end, neither wrapping nor clamping. None when
// nothing changes.
std::optional<Move> moveSelection(const QStringList& order, const QString& selection, Direction direction,
                                  int columns);

}  // namespace PickerLogic
