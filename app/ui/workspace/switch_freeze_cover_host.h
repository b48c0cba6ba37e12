// SwitchFreezeCoverHost: marks the area of a window that the switch freeze gate covers. Laid
// over that area as a child widget, it becomes its gate's cover host: a freeze grabs what the
// window shows there and shows the picture on the host, which then takes the clicks. Without a
// cover, the mouse passes through to the widgets below. Main thread.
#pragma once

#include <QPointer>
#include <QWidget>

class SwitchFreezeGate;

class SwitchFreezeCoverHost : public QWidget {
  Q_OBJECT

public:
  SwitchFreezeCoverHost(SwitchFreezeGate& gate, QWidget* parent);
  ~SwitchFreezeCoverHost() override;

protected:
  void resizeEvent(QResizeEvent* event) override;
  // Shown (again) in a window: the host becomes its gate's cover host once more.
  void showEvent(QShowEvent* event) override;

private:
  QObject* installCover();

  QPointer<SwitchFreezeGate> gate_;
  QPointer<QWidget> cover_;
};
