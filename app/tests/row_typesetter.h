// A typesetter for the editor core's tests without fonts: one row per logical line, numbered, 10
// points high from y = 4, each unit `advance` points wide, and a gutter of `gutter` points.
#pragma once

#include "core/editor/editor_typesetter.h"

namespace vorel_test {

struct RowTypesetter final : EditorTypesetter {
  double advance = 7;
  double gutter = 30;
  double lineHeight() const override { return 10; }
  double gutterWidth(qint64, bool) const override { return gutter; }
  QList<VorelLine> typeset(const QString& text, double) const override {
    QList<VorelLine> lines;
    qint64 start = 0, number = 1;
    for (;;) {
      const qsizetype feed = text.indexOf(QLatin1Char('\n'), start);
      VorelLine line;
      line.range = TextRange{start, (feed < 0 ? text.size() : feed + 1) - start};
      line.yPos = 4 + 10.0 * double(number - 1);
      line.height = 10;
      line.logicalLineNumber = number++;
      lines.append(line);
      if (feed < 0) return lines;
      start = feed + 1;
    }
  }
  double caretOffset(const QString&, qint64 index) const override { return advance * double(index); }
  qint64 indexAtX(const QString&, double x) const override { return qint64(x / advance + 0.5); }
};

}  // namespace vorel_test
