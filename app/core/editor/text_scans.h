// The text questions the selection asks of the presented text, as plain functions of a QString:
// logical line bounds, the word under an offset and the partner of a bracket. Offsets are UTF-16
// units and are clamped to the text. Any thread.
#pragma once

#include <QString>
#include <optional>

#include "core/editor/text_range.h"

namespace TextScans {

// The logical line holding `offset`, without its line feed; (0, 0) for the empty text.
TextRange lineBounds(const QString& text, qint64 offset);

// The run of one character class at `offset`: word characters (letters, digits, "_", and a "."
// between two digits), whitespace, or anything else (surrogates included, so a pair is never
// split). Between two blanks, or with nothing on either side, the empty range at the offset.
TextRange wordRange(const QString& text, qint64 offset);

// Whether the unit before `offset` is a word character (a surrogate never is).
bool isWordCharacterBefore(const QString& text, qint64 offset);

// The partner of the bracket at `offset` by counting brackets, strings and comments alike: "(",
// "[" and "{" search forward, their closers backward. "$" and anything else have none.
std::optional<qint64> scanMatchingBracket(const QString& text, qint64 offset);

// The bridge's partner first (which pairs "$" too and knows strings and comments), else the scan.
std::optional<qint64> matchingBracket(const QString& text, qint64 offset);

}  // namespace TextScans
