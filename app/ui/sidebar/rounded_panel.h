// RoundedPanel: the faint rounded rectangle behind a row of the sidebar's controls (the tab strip,
// the search fields, the palette's search row), filled with a colour read at each paint so that an
// appearance switch recolours it. GUI thread.
#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

class RoundedPanel : public QWidget {
public:
  explicit RoundedPanel(std::function<QColor()> fill, QWidget* parent = nullptr)
      : QWidget(parent), fill_(std::move(fill)) {}

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  std::function<QColor()> fill_;
};

// The label colour at `alpha`, the fill most panels use.
std::function<QColor()> faintLabelFill(float alpha);
