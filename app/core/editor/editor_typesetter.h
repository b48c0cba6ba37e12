// EditorTypesetter: what the editor core asks of the font side to lay its text out. The render
// layer answers it with QTextLayout; a core without one (tests, benchmarks) keeps no lines.
#pragma once

#include <QList>
#include <QString>

#include "core/editor/editor_layout_cache.h"

class EditorTypesetter {
public:
  virtual ~EditorTypesetter();
  virtual double lineHeight() const = 0;
  virtual double gutterWidth(qint64 largestLineNumber, bool showLineNumbers) const = 0;
  // Visual lines of the whole text, from y = 4, wrapped at `wrapWidth`.
  virtual QList<VorelLine> typeset(const QString& text, double wrapWidth) const = 0;
  // Where the caret before unit `index` of a line's drawn text sits, from the text's left edge.
  virtual double caretOffset(const QString& lineText, qint64 index) const = 0;
  // The caret position of a line's drawn text nearest to `x` (from the text's left edge).
  virtual qint64 indexAtX(const QString& lineText, double x) const = 0;
};
