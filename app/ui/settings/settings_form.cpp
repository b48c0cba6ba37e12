/*
 * Builds a settings page as one vertical column inside a scroll area. The constructor makes the
 * column; addSection() appends a title, a painted box and, if given, a footer, and the caller
 * fills the box through the layout it gets back. finishSections() belongs after the last section,
 * because its stretch takes up the spare height from that point on.
 */
#include "ui/settings/settings_form.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "core/editor/services/named_colors.h"
#include "render/editor/appearance.h"
#include "render/editor/qt_color.h"

namespace {

QColor formColor(NamedColor name) { return toQColor(namedColor(name), Appearance::isDark()); }

// The section's box: a faint fill with a hairline, corners of radius 8.
class SettingsSectionBox final : public QWidget {
public:
  SettingsSectionBox() { setAttribute(Qt::WA_StyledBackground, false); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Taken from the palette's text colour, so the same faint overlay darkens a light window and
    // lightens a dark one.
    QColor fill = palette().color(QPalette::Text);
    fill.setAlphaF(Appearance::isDark() ? 0.06f : 0.03f);
    painter.setBrush(fill);
    painter.setPen(QPen(formColor(NamedColor::separator), 1));
    // A pen 1 wide is centred on its path, so the half-unit inset keeps the whole hairline inside
    // the widget: a box 100 wide is outlined from 0.5 to 99.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }
};

}  // namespace

SettingsForm::SettingsForm(QWidget* parent) : QScrollArea(parent) {
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  column_ = new QWidget;
  columnLayout_ = new QVBoxLayout(column_);
  columnLayout_->setContentsMargins(20, 16, 20, 16);
  columnLayout_->setSpacing(6);
  setWidget(column_);
}

QVBoxLayout* SettingsForm::addSection(const QString& header, const QString& footer) {
  // The extra gap separates sections, so the first one, added while the layout is still empty,
  // gets none.
  if (columnLayout_->count() > 0) columnLayout_->addSpacing(14);
  auto* title = new QLabel(header);
  QFont bold = title->font();
  bold.setWeight(QFont::DemiBold);
  title->setFont(bold);
  columnLayout_->addWidget(title);
  auto* box = new SettingsSectionBox;
  auto* rows = new QVBoxLayout(box);
  rows->setContentsMargins(12, 10, 12, 10);
  rows->setSpacing(8);
  columnLayout_->addWidget(box);
  if (!footer.isEmpty()) columnLayout_->addWidget(captionText(footer));
  return rows;
}

void SettingsForm::finishSections() { columnLayout_->addStretch(1); }

QLabel* SettingsForm::captionText(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  // Plain text keeps characters such as < and & literal instead of letting the label detect
  // markup.
  label->setTextFormat(Qt::PlainText);
  QFont caption = label->font();
  caption.setPointSizeF(caption.pointSizeF() * 0.85);
  label->setFont(caption);
  QPalette ink = label->palette();
  ink.setColor(QPalette::WindowText, formColor(NamedColor::secondaryLabel));
  label->setPalette(ink);
  return label;
}
