// The picker's card grid: one scroll area that paints the visible cards itself (preview box,
// title, two-line subtitle, the selection border) and keeps thumbnail views only for the template
// cards in view, so a catalogue of any size costs one screenful. Arrow keys, clicks and double
// clicks go to the picker; a press on empty space is left to the window, which moves. Main thread.
#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QUrl>
#include <optional>

#include "core/templates/picker_logic.h"

class TemplateThumbnail;

struct GridCard {
  QString id;
  bool blank = false;
  QString title;
  QString subtitle;
  QString tooltip;
  std::optional<QUrl> thumbnail;
};

class TemplateGrid : public QAbstractScrollArea {
  Q_OBJECT
public:
  static constexpr int padding = 20, columnSpacing = 18, rowSpacing = 20, previewHeight = 230, previewInset = 14;

  explicit TemplateGrid(QWidget* parent = nullptr);

  void setCards(QList<GridCard> cards, const QString& selection);
  // The text the empty state quotes, as typed.
  void setSearch(const QString& search);
  // The empty state's line: "No templates match “SEARCH”".
  QString emptyText() const;
  void setSelection(const QString& selection);
  const QList<GridCard>& cards() const { return cards_; }
  int columns() const;
  // The card's rectangle in the viewport (scrolled); empty when it is not a card.
  QRect cardRect(int index) const;
  QRect previewRect(int index) const;
  int cardAt(const QPoint& viewportPos) const;
  // Scrolls just far enough to show the card.
  void ensureVisible(const QString& id);
  // The thumbnail views alive now: those of the template cards in view.
  QList<TemplateThumbnail*> thumbnails() const;
  TemplateThumbnail* thumbnail(const QString& id) const { return thumbnails_.value(id); }

Q_SIGNALS:
  void cardClicked(const QString& id);
  void cardActivated(const QString& id);
  void arrowPressed(PickerLogic::Direction direction);

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool viewportEvent(QEvent* event) override;

private:
  int cardHeight() const;
  double columnWidth() const;
  void relayout();
  void syncThumbnails();

  QList<GridCard> cards_;
  QString selection_;
  QString search_;
  QHash<QString, TemplateThumbnail*> thumbnails_;
};
