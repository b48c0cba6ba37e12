// The click feedback of the page views: at the click point a white glow and three accent-coloured
// rings grow and fade. Each click gets an overlay widget of its own over the page view, driven by
// one QVariantAnimation and deleted 1.04 s after the click. Main thread.
#pragma once

#include <QColor>
#include <QPointF>
#include <QWidget>
#include <vector>

class QVariantAnimation;

class ClickFeedbackOverlay : public QWidget {
  Q_OBJECT
public:
  // Centred on `point` in `view`'s coordinates; it passes mouse events through.
  ClickFeedbackOverlay(QWidget* view, QPointF point);

  void addGlow();
  void addRing(double delaySeconds);
  // Starts the clock; the overlay deletes itself when it runs out.
  void start();

  // Time since the click is the animation's current time, which tests set directly.
  QVariantAnimation* animation() const { return animation_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  struct Element {
    bool ring;
    double delay;
  };
  QVariantAnimation* animation_;
  QColor accent_;
  std::vector<Element> elements_;
};

void playClickGlow(ClickFeedbackOverlay* container);
void playClickRing(ClickFeedbackOverlay* container, double delaySeconds);

// The whole feedback for one click, or nothing (null) while the setting is off.
ClickFeedbackOverlay* playClickFeedback(QWidget* view, QPointF point);
