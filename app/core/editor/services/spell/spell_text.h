// The text side of spell checking, free of any checker: blanking what is not prose, splitting the
// result into the words a checker is asked about, and the distance that ranks suggestions. All
// positions are UTF-16 units. Pure functions, safe on any thread.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

#include "core/editor/text_range.h"

namespace SpellText {

// The units of `range` of `text` with every unit outside `prose` replaced by a space, so an offset
// into it plus range.location is an offset into the text. None when the range is empty or no
// prose range meets it.
std::optional<QString> maskedProseText(QStringView text, TextRange range, const QList<TextRange>& prose);

// The words of `text` worth checking, in order: word boundaries as Unicode segments them («don't»
// is one), leaving out words with a digit and words over 100 units.
QList<TextRange> checkableWords(QStringView text);

// The first of `available` that is `code` itself, else its base language ("pt" of "pt-BR") or a
// regional variant of it ("pt_PT"); none for an empty code or "und".
std::optional<QString> matchLanguage(const QString& code, const QStringList& available);

// The Levenshtein distance counted in grapheme clusters.
int editDistance(const QString& a, const QString& b);

}  // namespace SpellText
