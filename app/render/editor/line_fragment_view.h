// LineFragmentView: one visible visual line of the editor, painted by the text view: the line's
// styled text and the zigzag marks under misspelled stretches. It knows nothing of the document;
// it sets its text again only when the text or its formats change, so a line that merely moves
// costs nothing. Also the editor's shared baseline rule and its bold font. GUI thread.
#pragma once

#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QTextLayout>
#include <memory>

#include "core/editor/editor_layout_cache.h"
#include "core/editor/token_styling.h"

class QPainter;
struct EditorTheme;

// The baseline correction the line text and the gutter's numbers share, for the fixed-pitch
// system font of `pointSize`; computed once per size.
double editorLineMetrics(double pointSize);

// The bold face of `font`; the bold fixed-pitch system font of its size when the family has none.
// Computed once per font for the life of the process.
QFont boldFont(const QFont& font);

// The formats of a line's runs (relative to its start) over the plain text colour of `theme`.
QList<QTextLayout::FormatRange> lineFormats(const QList<LineFormatRun>& runs, const QList<TextStyle>& table,
                                            const EditorTheme& theme, bool dark, const QFont& font);

class LineFragmentView {
public:
  QRectF frame;  // in the text view: x at the text's left edge, y at the line's top

  // Each returns whether the value changed, and a change redraws the line.
  bool setContent(const QString& text, const QList<QTextLayout::FormatRange>& formats, const QFont& font,
                  double tabInterval);
  bool setMisspelledRanges(const QList<TextRange>& ranges);
  const QString& text() const { return text_; }
  const QList<TextRange>& misspelledRanges() const { return misspelled_; }
  // How often the text was set again.
  quint64 redisplays() const { return redisplays_; }

  // The baseline's distance below the top of the frame.
  double baseline() const;
  // Draws the text and the marks (in `markColor`) at the frame; an empty text draws nothing.
  void draw(QPainter& painter, const QColor& textColor, const QColor& markColor) const;
  // The mark under misspelled [start, end) of the text, in frame coordinates; empty when the
  // stretch has no width.
  QList<QPointF> zigzag(qint64 start, qint64 end) const;

private:
  QString text_;
  QList<QTextLayout::FormatRange> formats_;
  QFont font_;
  QList<TextRange> misspelled_;
  std::unique_ptr<QTextLayout> layout_;
  quint64 redisplays_ = 0;
};
