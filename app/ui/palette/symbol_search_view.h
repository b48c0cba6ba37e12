// SymbolSearchView: the symbol palette of the sidebar's symbols tab. In text mode the user types
// part of a name and sees the matching symbols; in draw mode a drawing is recognised into up to
// six candidates. Clicking a cell hands the symbol's name (never its glyph) to `onInsert`. The
// query, drawing, candidates and hover survive mode switches. The symbol list is read on first
// use; the recogniser is first asked when draw mode shows. GUI thread.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "core/compile/runel_bridge.h"
#include "core/palette/symbol_recognizer.h"

class DrawingCanvasView;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;
class SymbolHoverModel;
class SymbolHoverTooltip;
class SymbolListModel;

class SymbolSearchView : public QWidget {
  Q_OBJECT
public:
  enum class Mode { text, draw };
  using SymbolSource = std::function<const QList<RunelBridge::MathSymbol>&()>;

  // The bridge's symbol table and the built-in recogniser.
  explicit SymbolSearchView(std::function<void(const QString& name)> onInsert, QWidget* parent = nullptr);
  // Another symbol list and recogniser, for tests and hosts that have their own.
  SymbolSearchView(std::function<void(const QString& name)> onInsert, SymbolSource symbols,
                   std::unique_ptr<SymbolRecognizer> recognizer, QWidget* parent = nullptr);
  ~SymbolSearchView() override;

  Mode mode() const { return mode_; }
  void setMode(Mode mode);
  QString query() const;
  void setQuery(const QString& query);
  const Drawing& strokes() const { return strokes_; }
  // Replaces the drawing and recognises it afresh.
  void setStrokes(Drawing strokes);
  const QStringList& drawCandidates() const { return drawCandidates_; }
  // The text mode's symbols for the current query.
  QList<RunelBridge::MathSymbol> filteredSymbols() const;
  // Empties drawing and candidates.
  void clearDrawing();

  SymbolHoverModel& hoverModel() { return *hoverModel_; }

  // The parts, for hosts that lay out around them and for tests.
  QPushButton* modeButton(Mode mode) const;
  QLineEdit* searchField() const { return searchField_; }
  QToolButton* clearQueryButton() const { return clearQuery_; }
  QListView* symbolGrid() const { return symbolGrid_; }
  QListView* candidateGrid() const { return candidateGrid_; }
  QLabel* textMessage() const { return textMessage_; }
  QLabel* drawMessage() const { return drawMessage_; }
  DrawingCanvasView* canvas() const { return canvas_; }
  QPushButton* clearButton() const { return clearButton_; }
  QWidget* tooltip() const;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  const QList<RunelBridge::MathSymbol>& symbols() const;
  void recognizeDrawing();
  void refreshText();
  void refreshDraw();
  void placeTooltip();
  // The symbols and messages in the current appearance's colours.
  void applyColours();
  QListView* makeGrid(SymbolListModel* model, int sidePadding, int bottomPadding, bool scrolls);

  std::function<void(const QString&)> onInsert_;
  SymbolSource symbols_;
  std::unique_ptr<SymbolRecognizer> recognizer_;
  Mode mode_ = Mode::text;
  Drawing strokes_;
  QStringList drawCandidates_;
  std::unique_ptr<SymbolHoverModel> hoverModel_;

  QPushButton* textButton_ = nullptr;
  QPushButton* drawButton_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  QLineEdit* searchField_ = nullptr;
  QToolButton* clearQuery_ = nullptr;
  QLabel* magnifier_ = nullptr;
  QStackedWidget* textResult_ = nullptr;
  QListView* symbolGrid_ = nullptr;
  QLabel* textMessage_ = nullptr;
  SymbolListModel* textModel_ = nullptr;
  DrawingCanvasView* canvas_ = nullptr;
  QPushButton* clearButton_ = nullptr;
  QStackedWidget* drawResult_ = nullptr;
  QListView* candidateGrid_ = nullptr;
  QLabel* drawMessage_ = nullptr;
  SymbolListModel* candidateModel_ = nullptr;
  SymbolHoverTooltip* tooltip_ = nullptr;
};
