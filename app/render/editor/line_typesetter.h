// The editor's typesetting of plain text into wrapped visual lines, on QTextLayout: the metrics
// every line shares (line height, tab interval, gutter width) and the breaking of logical lines.
// Colours are not applied here. GUI thread (fonts).
#pragma once

#include <QFont>
#include <QList>
#include <QString>

#include "core/editor/editor_layout_cache.h"
#include "core/editor/editor_typesetter.h"

// ceil((ascent + descent + leading) × 1.2) of the font.
double editorLineHeight(const QFont& font);
// Two spaces of the font, at least 1 point.
double editorTabInterval(const QFont& font);
// 0 without line numbers; else the width of as many "8"s as the largest number has digits (at
// least two), in the condensed system font of the editor's size, rounded up, plus 12.
double editorGutterWidth(qint64 largestLineNumber, double pointSize, bool showLineNumbers);

// Breaks `text` into visual lines no wider than `wrapWidth`: at word boundaries, inside a word
// that is wider than the line, never into empty pieces. The line feed belongs to the last visual
// line of its logical line, so the ranges tile the text; an empty text is one empty line. Lines
// start at y = 4 and carry their logical line number (from 1) on their first piece.
QList<VorelLine> typesetLines(const QString& text, const QFont& font, double wrapWidth, double lineHeight);

// The editor core's typesetter for one font.
class FontTypesetter final : public EditorTypesetter {
public:
  explicit FontTypesetter(const QFont& font) : font_(font), lineHeight_(editorLineHeight(font)) {}
  double lineHeight() const override { return lineHeight_; }
  double gutterWidth(qint64 largestLineNumber, bool showLineNumbers) const override {
    return editorGutterWidth(largestLineNumber, font_.pointSizeF(), showLineNumbers);
  }
  QList<VorelLine> typeset(const QString& text, double wrapWidth) const override {
    return typesetLines(text, font_, wrapWidth, lineHeight_);
  }
  double caretOffset(const QString& lineText, qint64 index) const override;
  qint64 indexAtX(const QString& lineText, double x) const override;

private:
  QFont font_;
  double lineHeight_;
};
