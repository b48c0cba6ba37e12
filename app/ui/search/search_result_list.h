// SearchResultList: the project search's result rows in one scroll area. It paints only the rows
// in view, straight from the results and the panel's folds (no widget or model row per match),
// and hands clicks, the context menu and the arrow keys, Return, Left and Right to the panel,
// consuming those keys. It reports its scroll geometry on every scroll and resize. Main thread.
#pragma once

#include <QAbstractScrollArea>

#include "core/search/search_rows.h"

class ProjectSearchView;

class SearchResultList : public QAbstractScrollArea {
  Q_OBJECT
public:
  explicit SearchResultList(ProjectSearchView& view, QWidget* parent = nullptr);

  // Only an active list can hold the keyboard.
  void setActive(bool active);
  // The content changed height (new results, a fold).
  void relayout();
  void scrollToOffset(double y);
  SearchRows::ScrollGeo geometry() const;
  // The line under a point of the viewport, if any.
  std::optional<SearchRows::Line> lineAt(QPointF point) const;
  // The viewport rectangle of a line's row.
  QRectF rowRect(const SearchRows::Line& line) const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

private:
  void paintFileRow(QPainter& painter, const QRectF& row, const FileSearchResult& result, bool highlighted) const;
  void paintMatchRow(QPainter& painter, const QRectF& row, const LineMatch& match, bool highlighted) const;
  void paintNoteRow(QPainter& painter, const QRectF& row, const FileSearchResult& result) const;
  void report();

  ProjectSearchView& view_;
};
