/*
 * Paints the two theme previews of the settings: a selectable card and a short source sample. Both
 * work out their geometry from the constants below and from font metrics, and sizeHint() and
 * paintEvent() have to agree on it, or text gets cut off. Colours are converted while painting, so
 * a repaint picks up the current light or dark appearance. Setters store the new state and ask for
 * a repaint; painting itself changes nothing.
 */
#include "ui/settings/theme_card.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "core/editor/services/named_colors.h"
#include "render/editor/appearance.h"
#include "render/editor/qt_color.h"

namespace {

constexpr double kCardPadding = 10;
constexpr double kSwatchHeight = 50;
constexpr double kNameGap = 8;
constexpr double kDot = 12;
constexpr double kDotGap = 8;
constexpr double kDotInset = 14;
// The sample's margin on all sides.
constexpr double kSampleMargin = 12;

QColor themeCardColor(const EditorColor& color) { return toQColor(color, Appearance::isDark()); }
QColor themeCardNamedColor(NamedColor name) { return toQColor(namedColor(name), Appearance::isDark()); }

// The trailing spaces are part of the pieces: each piece starts where the previous one's advance
// ends, so the gaps between words come from here.
QString sampleText(int index) {
  switch (index) {
    case 0: return ThemeSampleView::tr("#let ");
    case 1: return ThemeSampleView::tr("answer ");
    case 2: return ThemeSampleView::tr("= ");
    case 3: return ThemeSampleView::tr("42");
    case 4: return ThemeSampleView::tr("*Runel* ");
    default: return ThemeSampleView::tr("is awesome!");
  }
}

// Entry i colours sampleText(i): 0 paints "#let " as a keyword and 3 paints "42" as a number. The
// two lists must keep the same order and length, and the loops below rely on there being six
// pieces with a line break after index 3.
constexpr EditorColor EditorTheme::*kSampleColors[] = {&EditorTheme::keyword,  &EditorTheme::plainText,
                                                       &EditorTheme::operatorToken, &EditorTheme::number,
                                                       &EditorTheme::heading,  &EditorTheme::string};

}  // namespace

ThemeCard::ThemeCard(const EditorTheme& theme, QWidget* parent) : QAbstractButton(parent), theme_(theme) {
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(theme.name);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ThemeCard::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  // The selected state is what assistive tools read as checked.
  setCheckable(selected);
  // setChecked() has no effect on a button that is not checkable, so it has to follow
  // setCheckable(). On deselection, setCheckable(false) has already cleared the checked state.
  setChecked(selected);
  update();
}

// The weight depends on the selection, so measuring and drawing both go through this method to use
// the same font.
QFont ThemeCard::nameFont() const {
  QFont font = this->font();
  font.setPointSizeF(font.pointSizeF() * 0.92);
  font.setWeight(selected_ ? QFont::Medium : QFont::Normal);
  return font;
}

QRectF ThemeCard::swatchRect() const {
  return QRectF(kCardPadding, kCardPadding, width() - 2 * kCardPadding, kSwatchHeight);
}

QSize ThemeCard::sizeHint() const {
  const double nameHeight = QFontMetricsF(nameFont()).height();
  // The fixed parts add up to 2 * 10 + 50 + 8 = 78. With a name 15.2 high that makes 93.2, rounded
  // up to 94 so the name's last pixel row is not lost.
  return QSize(minimumWidth, int(std::ceil(2 * kCardPadding + kSwatchHeight + kNameGap + nameHeight)));
}

// Narrow: the grid picks its columns so a card gets its minimum width wherever that fits.
QSize ThemeCard::minimumSizeHint() const { return QSize(1, sizeHint().height()); }

void ThemeCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor accent = themeCardNamedColor(NamedColor::controlAccent);
  if (selected_) {
    QColor ground = accent;
    ground.setAlphaF(0.10f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ground);
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
  }
  const QRectF swatch = swatchRect();
  painter.setPen(Qt::NoPen);
  painter.setBrush(themeCardColor(theme_.background));
  painter.drawRoundedRect(swatch, 8, 8);

  const EditorColor EditorTheme::*dots[] = {&EditorTheme::keyword, &EditorTheme::string, &EditorTheme::function,
                                            &EditorTheme::number, &EditorTheme::heading};
  // At the minimum width of 150 the swatch runs from 10 to 140, and the dots start at 24, 44, 64,
  // 84 and 104. The last ends at 116, inside the clip's right edge at 126.
  double x = swatch.left() + kDotInset;
  const double y = swatch.center().y() - kDot / 2;
  painter.save();
  // On a card squeezed below its minimum width the dots are cut off at the inset instead of
  // running over the swatch's edge. The save() and restore() around the loop keep this clip away
  // from the outline and the name.
  painter.setClipRect(swatch.adjusted(kDotInset, 0, -kDotInset, 0));
  for (auto dot : dots) {
    // A faint shadow under the dot, one unit lower and half a unit larger on each side. It is
    // drawn first so the dot covers its middle.
    painter.setBrush(QColor(0, 0, 0, 26));
    painter.drawEllipse(QRectF(x, y + 1, kDot, kDot).adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.setBrush(themeCardColor(theme_.*dot));
    painter.drawEllipse(QRectF(x, y, kDot, kDot));
    x += kDot + kDotGap;
  }
  painter.restore();

  // The outline lies inside the swatch: inset by half the pen.
  const double pen = selected_ ? 2 : 1;
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(selected_ ? accent : themeCardNamedColor(NamedColor::separator), pen));
  // The radius shrinks with the inset so the outline's outer edge follows the swatch's corner: a
  // pen of 2 gives an inset of 1 and a radius of 7, and half the pen outside that is 8 again.
  painter.drawRoundedRect(swatch.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2), 8 - pen / 2, 8 - pen / 2);

  painter.setFont(nameFont());
  painter.setPen(themeCardNamedColor(selected_ ? NamedColor::label : NamedColor::secondaryLabel));
  const QRectF nameRect(kCardPadding, swatch.bottom() + kNameGap, swatch.width(), QFontMetricsF(nameFont()).height());
  // A name too wide for the swatch ends in an ellipsis instead of spilling into the padding.
  painter.drawText(nameRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                   QFontMetricsF(nameFont()).elidedText(theme_.name, Qt::ElideRight, nameRect.width()));
}

ThemeSampleView::ThemeSampleView(QWidget* parent) : QWidget(parent), theme_(EditorTheme::xcodeDefault()) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ThemeSampleView::setLook(const EditorTheme& theme, const QFont& font) {
  theme_ = theme;
  font_ = font;
  // The size hint depends on the font, so the layout has to ask for it again; update() alone would
  // repaint at the old size.
  updateGeometry();
  update();
}

QRectF ThemeSampleView::keywordRect() const {
  // Must match the first piece in paintEvent(): its baseline is the margin plus the ascent, which
  // puts the top of the text at the margin.
  const QFontMetricsF metrics(font_);
  return QRectF(kSampleMargin, kSampleMargin, metrics.horizontalAdvance(sampleText(0)), metrics.height());
}

QSize ThemeSampleView::sizeHint() const {
  const QFontMetricsF metrics(font_);
  double wide = 0, line = 0;
  for (int i = 0; i < 6; ++i) {
    line += metrics.horizontalAdvance(sampleText(i));
    // Index 3 ends the first line and 5 the second; the wider one counts. Advances of 30, 50, 15
    // and 14 make 109, then 52 and 80 make 132, so the hint is 132 + 24 = 156 wide.
    if (i == 3 || i == 5) wide = std::max(wide, line), line = 0;
  }
  return QSize(int(std::ceil(wide + 2 * kSampleMargin)), int(std::ceil(2 * metrics.lineSpacing() + 2 * kSampleMargin)));
}

void ThemeSampleView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), 8, 8);
  painter.fillPath(shape, themeCardColor(theme_.background));
  painter.setFont(font_);
  const QFontMetricsF metrics(font_);
  // drawText() with a point takes the baseline, not the top of the text, hence the added ascent.
  double x = kSampleMargin, baseline = kSampleMargin + metrics.ascent();
  for (int i = 0; i < 6; ++i) {
    const QString text = sampleText(i);
    painter.setPen(themeCardColor(theme_.*kSampleColors[i]));
    painter.drawText(QPointF(x, baseline), text);
    x += metrics.horizontalAdvance(text);
    if (i == 3) x = kSampleMargin, baseline += metrics.lineSpacing();  // "42" ends the first line
  }
  painter.setPen(QPen(themeCardNamedColor(NamedColor::separator), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
}
