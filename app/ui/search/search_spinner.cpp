/*
 * Showing or hiding the widget starts or stops the timer, a tick advances step_ and asks for a
 * repaint, and painting works out the fade of each spoke from step_ alone.
 */
#include "ui/search/search_spinner.h"

#include <QPainter>
#include <QTimer>

#include "ui/sidebar/sidebar_style.h"

namespace {
constexpr int kSpokes = 12;
}

SearchSpinner::SearchSpinner(double diameter, QWidget* parent) : QWidget(parent), diameter_(diameter), timer_(new QTimer(this)) {
  // Integer division gives 83 ms, so twelve ticks make a turn of 996 ms.
  timer_->setInterval(1000 / kSpokes);
  connect(timer_, &QTimer::timeout, this, [this] {
    step_ = (step_ + 1) % kSpokes;
    update();
  });
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFixedSize(sizeHint());
}

bool SearchSpinner::isSpinning() const { return timer_->isActive() && isVisible(); }

QSize SearchSpinner::sizeHint() const { return QSize(qCeil(diameter_), qCeil(diameter_)); }

void SearchSpinner::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  timer_->start();
}

void SearchSpinner::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  timer_->stop();
}

void SearchSpinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(QRectF(rect()).center());
  const double outer = diameter_ / 2;
  const double inner = outer * 0.45;
  QColor ink = SidebarStyle::color(NamedColor::secondaryLabel);
  for (int i = 0; i < kSpokes; ++i) {
    // Ticks since spoke i was the brightest. Adding kSpokes keeps the sum from going negative:
    // step_ 2 and i 3 give age 11, so the alpha factor below is about 0.31.
    const int age = (step_ - i + kSpokes) % kSpokes;
    QColor spoke = ink;
    spoke.setAlphaF(float(ink.alphaF() * (1.0 - 0.75 * age / kSpokes)));
    painter.setPen(QPen(spoke, std::max(1.0, diameter_ / 12), Qt::SolidLine, Qt::RoundCap));
    painter.save();
    painter.rotate(360.0 * i / kSpokes);
    painter.drawLine(QPointF(0, -inner), QPointF(0, -outer + 1));
    painter.restore();
  }
}
