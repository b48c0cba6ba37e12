/*
 * Turns the part of the window under the host into a still picture when the gate calls back. The
 * callback hands the gate the new label, or null when there is nothing to capture. Destroying that
 * label ends the freeze, which restores mouse pass-through.
 */
#include "ui/workspace/switch_freeze_cover_host.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPixmap>

#include "core/compile/switch_freeze_gate.h"

SwitchFreezeCoverHost::SwitchFreezeCoverHost(SwitchFreezeGate& gate, QWidget* parent) : QWidget(parent), gate_(&gate) {
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
  gate.setCoverHost(this, [this] { return installCover(); });
}

SwitchFreezeCoverHost::~SwitchFreezeCoverHost() {
  // The label is a child, so the base destructor deletes it after this class's part is gone; its
  // destroyed handler must not run then.
  if (cover_) cover_->disconnect(this);
}

void SwitchFreezeCoverHost::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (gate_) gate_->setCoverHost(this, [this] { return installCover(); });
}

void SwitchFreezeCoverHost::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (cover_) cover_->setGeometry(rect());
}

QObject* SwitchFreezeCoverHost::installCover() {
  QWidget* content = window();
  if (!content || content == this) {
    freezeGateLog(QStringLiteral("🧊 freeze SKIPPED: cover host has no window"));
    return nullptr;
  }
  // grab() takes window coordinates: a 600×400 host at (200, 40) in the window gives {200, 40,
  // 600, 400}.
  const QRect area(mapTo(content, QPoint(0, 0)), size());
  if (area.width() < 1 || area.height() < 1) {
    freezeGateLog(QStringLiteral("🧊 freeze SKIPPED: zero capture rect {{%1, %2}, {%3, %4}}")
                      .arg(area.x())
                      .arg(area.y())
                      .arg(area.width())
                      .arg(area.height()));
    return nullptr;
  }
  QElapsedTimer timer;
  timer.start();
  // grab() renders the window's widgets in that rectangle, the host (which paints nothing) included.
  const QPixmap snapshot = content->grab(area);
  const double snapshotMs = double(timer.nsecsElapsed()) / 1e6;
  if (snapshot.isNull()) {
    freezeGateLog(QStringLiteral("🧊 freeze SKIPPED: snapshot failed"));
    return nullptr;
  }
  // Created only after the grab, so the label cannot appear in its own picture.
  auto* cover = new QLabel(this);
  cover->setPixmap(snapshot);
  // Lets the picture stretch when resizeEvent refits the label.
  cover->setScaledContents(true);
  cover->setGeometry(rect());
  cover->show();
  cover_ = cover;
  setAttribute(Qt::WA_TransparentForMouseEvents, false);
  connect(cover, &QObject::destroyed, this, [this] { setAttribute(Qt::WA_TransparentForMouseEvents, true); });
  freezeGateLog(QStringLiteral("🧊 froze %1×%2 snapshot=%3ms").arg(area.width()).arg(area.height()).arg(snapshotMs, 0, 'f', 1));
  return cover;
}
