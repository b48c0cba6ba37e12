/*
 * Lays one line of text out in a QTextLayout and paints it, with its zigzag marks, at a frame the
 * owner sets. lineFormats turns style runs into format ranges, setContent builds the layout from
 * them, and draw and zigzag read that layout, giving nothing before the first setContent. Text and
 * marks both take their height from baseline(), so they stay aligned wherever the frame moves.
 */
#include "render/editor/line_fragment_view.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "core/editor/services/editor_theme.h"
#include "render/editor/qt_color.h"

double editorLineMetrics(double pointSize) {
  static QHash<double, double> cache;
  const auto found = cache.constFind(pointSize);
  if (found != cache.constEnd()) return *found;
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  if (pointSize > 0) mono.setPointSizeF(pointSize);
  mono.setWeight(QFont::Normal);
  const QFontMetricsF m(mono);
  // The layout's default baseline offset is the ascent; Qt's descent is positive.
  const double ascender = m.ascent();
  const double descender = -m.descent();
  const double cap = m.capHeight();
  // With ascent 12, descent 3 and cap height 9 this is 12 - 0.75 - 7.5 - 3 = 0.75; descender is
  // negative here, so subtracting it adds the descent.
  const double correction =
      ascender - 0.25 * std::max(0.0, ascender - cap) - 0.5 * (ascender - descender) - 0.5 * (cap + descender);
  cache.insert(pointSize, correction);
  return correction;
}

namespace {

bool familyHasBold(const QFont& font) {
  // The family the font resolves to can differ from the one asked for, and the styles that count
  // are those of the font really drawn.
  const QString family = QFontInfo(font).family();
  const QStringList styles = QFontDatabase::styles(family);
  return std::any_of(styles.begin(), styles.end(),
                     [&family](const QString& style) { return QFontDatabase::weight(family, style) >= QFont::Bold; });
}

}  // namespace

QFont boldFont(const QFont& font) {
  static QHash<QString, QFont> cache;
  // The key covers size and style as well as the family, so every size of a family has its own
  // cached bold face.
  const QString key = font.key();
  const auto found = cache.constFind(key);
  if (found != cache.constEnd()) return *found;
  QFont bold = font;
  bold.setWeight(QFont::Bold);
  if (!familyHasBold(font)) {
    bold = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    bold.setPointSizeF(font.pointSizeF());
    bold.setWeight(QFont::Bold);
  }
  cache.insert(key, bold);
  return bold;
}

QList<QTextLayout::FormatRange> lineFormats(const QList<LineFormatRun>& runs, const QList<TextStyle>& table,
                                            const EditorTheme& theme, bool dark, const QFont& font) {
  QList<QTextLayout::FormatRange> formats;
  if (runs.isEmpty()) return formats;
  const QColor plain = toQColor(theme.plainText, dark);
  const QFont bold = boldFont(font);  // once per line, not per run
  for (const LineFormatRun& run : runs) {
    // A run whose index lies past the table gets no format, and its text is drawn with the pen
    // that draw sets.
    if (run.format >= quint32(table.size())) continue;
    const TextStyle& style = table[run.format];
    QTextCharFormat format;
    format.setForeground(style.foreground ? toQColor(*style.foreground, dark) : plain);
    // This writes all font properties, italic and underline among them, so it has to come before
    // the slant and underline steps or it would undo them.
    if (style.bold) format.setFont(bold, QTextCharFormat::FontPropertiesAll);
    if (style.slant) format.setFontItalic(true);
    if (style.underline) {
      format.setFontUnderline(true);
      if (style.underlineColor) format.setUnderlineColor(toQColor(*style.underlineColor, dark));
    }
    formats.append(QTextLayout::FormatRange{int(run.range.location), int(run.range.length), format});
  }
  return formats;
}

bool LineFragmentView::setContent(const QString& text, const QList<QTextLayout::FormatRange>& formats,
                                  const QFont& font, double tabInterval) {
  // The tab interval is not compared, so a call that changes it alone keeps the old layout.
  // LineViewPool derives the interval from the font, so there the two change together. The test of
  // layout_ makes the first call lay out even an empty text.
  if (layout_ && text == text_ && formats == formats_ && font == font_) return false;
  text_ = text;
  formats_ = formats;
  font_ = font;
  layout_ = std::make_unique<QTextLayout>(text_, font_);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTabStopDistance(tabInterval);
  layout_->setTextOption(option);
  layout_->setFormats(formats_);
  layout_->setCacheEnabled(true);
  layout_->beginLayout();
  QTextLine line = layout_->createLine();
  if (line.isValid()) line.setPosition(QPointF(0, 0));
  layout_->endLayout();
  ++redisplays_;
  return true;
}

bool LineFragmentView::setMisspelledRanges(const QList<TextRange>& ranges) {
  if (ranges == misspelled_) return false;
  misspelled_ = ranges;
  return true;
}

double LineFragmentView::baseline() const {
  const QFontMetricsF m(font_);
  // With a frame 20 high, cap height 9, descent 3 and a correction of 0.75, the baseline lies at
  // 10 + 3 + 0.75 = 13.75.
  return 0.5 * frame.height() + 0.5 * (m.capHeight() - m.descent()) + editorLineMetrics(font_.pointSizeF());
}

QList<QPointF> LineFragmentView::zigzag(qint64 start, qint64 end) const {
  QList<QPointF> points;
  if (!layout_ || layout_->lineCount() == 0) return points;
  const qint64 length = text_.size();
  // setContent leaves the misspelled ranges as they were, so a range can reach past a text that
  // has become shorter; clamping cuts its mark or drops it.
  start = std::max<qint64>(0, std::min(start, length));
  end = std::min(end, length);
  if (start >= end) return points;
  const QTextLine line = layout_->lineAt(0);
  const double x1 = line.cursorToX(int(start));
  const double x2 = line.cursorToX(int(end));
  if (x1 >= x2) return points;
  const double y = baseline() + 1.5;
  points.append(QPointF(x1, y));
  bool up = true;
  for (double x = x1; x < x2;) {
    // From x 10 to 15 with y 20 the points are (10, 20), (12, 19), (14, 21) and (15, 19): steps of
    // 2, the last one cut short at x2.
    x = std::min(x + 2, x2);
    points.append(QPointF(x, up ? y - 1 : y + 1));
    up = !up;
  }
  return points;
}

void LineFragmentView::draw(QPainter& painter, const QColor& textColor, const QColor& markColor) const {
  if (!layout_ || text_.isEmpty() || layout_->lineCount() == 0) return;
  const QTextLine line = layout_->lineAt(0);
  painter.save();
  painter.setPen(textColor);
  // QTextLayout draws from the line's top; its ascent puts the baseline where the rule wants it.
  layout_->draw(&painter, QPointF(frame.x(), frame.y() + baseline() - line.ascent()));
  if (!misspelled_.isEmpty()) {
    painter.setPen(QPen(markColor, 1));
    painter.setBrush(Qt::NoBrush);
    for (const TextRange& range : misspelled_) {
      const QList<QPointF> points = zigzag(range.location, range.location + range.length);
      if (points.size() < 2) continue;
      QPainterPath path(points.front() + frame.topLeft());
      for (qsizetype i = 1; i < points.size(); ++i) path.lineTo(points[i] + frame.topLeft());
      painter.drawPath(path);
    }
  }
  painter.restore();
}
