/*
 * Edits the string, then reports it in new-text positions: replacing 3 characters with 5 gives an
 * edited length of 5 and a change of +2.
 */
#include "core/workspace/text_storage.h"

void TextStorage::replaceCharacters(TextRange range, const QString& text) {
  Q_ASSERT(range.location >= 0 && range.length >= 0 && range.location + range.length <= length());
  string_.replace(range.location, range.length, text);
  if (observer_) observer_(TextRange{range.location, text.size()}, text.size() - range.length);
}
