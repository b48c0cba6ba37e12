/*
 * Shows a notice strip whose state lives in CompatNotice, not in the widget. Clicks call the
 * notice, its changed signal runs refresh(), and refresh() works out the strip's visibility,
 * button text and busy bar from it again.
 */
#include "ui/window/compat_notice_banner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include "core/editor/services/named_colors.h"
#include "core/window/compat_notice.h"
#include "render/editor/appearance.h"
#include "render/editor/qt_color.h"
#include "ui/preview/preview_colors.h"
#include "ui/symbols/symbol_catalog.h"

namespace {

QColor noticeOrange() { return toQColor(namedColor(NamedColor::orange), Appearance::isDark()); }

}  // namespace

CompatNoticeBanner::CompatNoticeBanner(CompatNotice& notice, QWidget* parent) : QWidget(parent), notice_(notice) {
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Window);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 8, 12, 9);  // the last point is the divider's
  row->setSpacing(10);
  icon_ = new QLabel;
  icon_->setPixmap(
      QPixmap::fromImage(SymbolCatalog::image(u"exclamationmark.triangle.fill", noticeOrange(), 16, devicePixelRatioF())));
  message_ = new QLabel(tr("This file uses deprecated Runel features — it may target an older version."));
  message_->setWordWrap(true);
  // Ignoring the label's width hint keeps the long sentence from forcing a minimum width on the
  // window; the stretch of 1 in the row gives it the space left over, and it wraps there.
  message_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  action_ = new QPushButton;
  action_->setFocusPolicy(Qt::NoFocus);
  // The prominent look: the accent as fill.
  QPalette prominent = action_->palette();
  prominent.setColor(QPalette::Button, accentColor(prominent));
  prominent.setColor(QPalette::ButtonText, prominent.color(QPalette::HighlightedText));
  action_->setPalette(prominent);
  // A flat button normally paints no background until pressed, so the accent shows only because
  // the widget fills itself with the palette's Button colour.
  action_->setAutoFillBackground(true);
  action_->setFlat(true);
  spinner_ = new QProgressBar;
  // An empty range turns the bar into a busy indicator with no percentage.
  spinner_->setRange(0, 0);
  spinner_->setTextVisible(false);
  spinner_->setFixedSize(60, 8);
  dismiss_ = new QToolButton;
  dismiss_->setAutoRaise(true);
  dismiss_->setFocusPolicy(Qt::NoFocus);
  dismiss_->setToolTip(tr("Dismiss"));
  dismiss_->setIcon(SymbolCatalog::icon(u"xmark", secondaryLabelColor(palette()), 11));
  row->addWidget(icon_);
  row->addWidget(message_, 1);
  row->addSpacing(8);
  row->addWidget(action_);
  row->addWidget(spinner_);
  row->addWidget(dismiss_);
  // Both clicks act through the reference to the notice, so it has to outlive the banner.
  connect(action_, &QPushButton::clicked, this, [this] { notice_.perform(); });
  connect(dismiss_, &QToolButton::clicked, this, [this] { notice_.setDismissed(true); });
  connect(&notice_, &CompatNotice::changed, this, &CompatNoticeBanner::refresh);
  // The signal reports only later changes, so the first state is read by hand.
  refresh();
}

void CompatNoticeBanner::refresh() {
  // Without a parent yet, showing would open a window of its own; it shows with its parent.
  if (!notice_.isVisible() || parentWidget()) setVisible(notice_.isVisible());
  const CompatNotice::Action action = notice_.action();
  // The spinner and the button swap places: while downloading only the spinner shows, otherwise
  // only the button.
  spinner_->setVisible(action == CompatNotice::Action::downloading);
  action_->setVisible(action != CompatNotice::Action::downloading);
  action_->setText(action == CompatNotice::Action::use ? tr("Use Runel 0.14") : tr("Download Runel 0.14"));
}

void CompatNoticeBanner::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QPainter painter(this);
  QColor divider = palette().color(QPalette::WindowText);
  divider.setAlphaF(0.15f);
  // Fills the bottom row of pixels: at a height of 40 that is row 39, inside the 9-point bottom
  // margin, so the row's widgets do not cover it.
  painter.fillRect(QRect(0, height() - 1, width(), 1), divider);
}
