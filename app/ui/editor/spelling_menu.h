// The spelling items of the editor's context menu: the suggestions for the misspelled word under
// the click, "Ignore Spelling" and "Learn Spelling". Main thread.
#pragma once

#include <QtGlobal>

class EditorCore;
class QMenu;

// Adds the section, followed by a separator, when `offset` lies in a misspelled word of `core`.
void addSpellingSection(QMenu& menu, EditorCore& core, qint64 offset);
