// SearchSpinner: the indeterminate progress indicator of the search panel, twelve fading spokes
// turning once a second while it is shown. Main thread.
#pragma once

#include <QWidget>

class QTimer;

class SearchSpinner : public QWidget {
  Q_OBJECT
public:
  // `diameter` in points; the small one sits in the query field, the regular one fills the list.
  explicit SearchSpinner(double diameter, QWidget* parent = nullptr);
  bool isSpinning() const;
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  double diameter_;
  int step_ = 0;
  QTimer* timer_;
};
