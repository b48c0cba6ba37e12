// VorelTextView: the project window's source editor, a widget over an EditorCore. The core holds
// the state and is the presenter of the document shown; the widget forwards its calls there,
// draws what the core holds and answers the core's host calls. Until the full drawing exists it
// paints the gutter, the bracket highlight and one pooled line view per visible line. Main thread.
#pragma once

#include <QFont>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "core/editor/editor_core.h"
#include "core/editor/editor_selector.h"
#include "core/editor/services/vim/vim_engine.h"
#include "core/editor/services/completion_engine.h"
#include "render/editor/line_view_pool.h"

class CaretView;
class CompletionPopupView;
class CompletionRequester;
class DiagnosticBannerView;
class DiagnosticDetailView;
class FontTypesetter;
class OpenDocument;
class QAbstractScrollArea;
class QMenu;
class QPainter;
class QVariantAnimation;
class UndoManager;

class VorelTextView : public QWidget, public EditorHost {
public:
  // The only way to make the view: it presents a new untitled document holding `text`.
  VorelTextView(const QString& text, const QFont& font, QWidget* parent = nullptr);
  ~VorelTextView() override;

  EditorCore& core() { return core_; }
  const EditorCore& core() const { return core_; }
  // The optional Vim mode, offered every key first; the code view switches it.
  VimEngine& vimEngine() { return vimEngine_; }

  void presentDocument(std::shared_ptr<OpenDocument> document) { core_.presentDocument(std::move(document)); }
  const std::shared_ptr<OpenDocument>& presentedDocument() const { return core_.presentedDocument; }
  TextRange replaceCharacters(TextRange range, const QString& text) { return core_.replaceCharacters(range, text); }
  void closeTypingUndoGroup() { core_.closeTypingUndoGroup(); }
  // The presented document's history, so that each document keeps its own.
  UndoManager* undoManager() const;

  void setTheme(const EditorTheme& theme) { core_.setTheme(theme); }
  const EditorTheme& theme() const { return core_.theme(); }
  // Relays out only when the font is not equal to the one shown.
  void setEditorFont(const QFont& font);
  const QFont& editorFont() const { return font_; }
  void setPlainText(bool on) { core_.setPlainText(on); }
  void setSpellCheckingEnabled(bool on) { core_.setSpellCheckingEnabled(on); }

  bool isDarkAppearance() const;
  CaretView* caretView() const { return caretView_; }
  CaretView* dropCaretView() const { return dropCaretView_; }
  // The views of the visible lines.
  const LineViewPool& lineViews() const { return lineViews_; }
  // The top of the text shown at the view's top edge: the scroll area's vertical value. Points
  // of the text are view points moved by it.
  double scrollY() const { return scrollY_; }
  void setScrollY(double y);
  // The height scrolled over: room for the last line to reach the top of the view.
  double contentHeight() const;
  // Set by the scroll area the view is the viewport of; scrolling then goes through it.
  void setScrollArea(QAbstractScrollArea* area) { scrollArea_ = area; }
  // Called after every change of the lines, so the scroll range can follow the text's height.
  std::function<void()> onContentHeightChange;

  // Jumps from other panes: the caret to `offset`, or to a range, taking the focus when asked.
  void moveCaret(qint64 offset, bool focus);
  void selectRange(qint64 location, qint64 length, bool select);

  // The context menu: Cut and Copy need a selection, Paste text on the clipboard. Over a misspelled
  // word at text offset `at` the spelling items come first.
  std::unique_ptr<QMenu> makeContextMenu(std::optional<qint64> at = std::nullopt);

  // The bracket highlight's fade: 1 for 0.54 s, then out by 0.9 s.
  QVariantAnimation* bracketFade() const { return bracketFade_; }
  // The bounce of the match highlight: its scale 1, 1.18 and 1 again over 0.22 s.
  QVariantAnimation* matchBounce() const { return matchBounce_; }
  double matchScale() const { return matchScale_; }
  // The views of the diagnostic banners (by the core's banner id) and the open detail panel.
  DiagnosticBannerView* bannerView(quint64 id) const;
  DiagnosticDetailView* detailView() const;

  // EditorHost
  void applyThemeColors() override;
  void linesDidChange() override;
  void updateCaret() override;
  void markForDisplay() override;
  double boundsHeight() const override { return scrollArea_ ? contentHeight() : height(); }
  QPointF scrollOffset() const override { return QPointF(0, scrollY_); }
  void scrollToY(double y) override;
  std::optional<QRectF> scrollVisibleRect() const override;
  void bracketMatchDidChange() override;
  void focusedMatchDidChange(bool bounce) override;
  void takeFocus() override;
  double bannerWidth(const QString& message, bool hasHint) const override;
  void bannerAdded(const DiagnosticBanner& banner) override;
  void bannerChanged(const DiagnosticBanner& banner, bool glide) override;
  void bannerRemoved(quint64 id, bool slideOut) override;
  double detailTextHeight(const QString& detail, double width) const override;
  void detailPanelOpened() override;
  void detailPanelChanged() override;
  void detailPanelClosed() override;

  // Completion (completion_text_view.cpp). Every qualifying edit asks the engine off the main
  // thread; only the answer to the newest request, for the caret it was made at, shows.
  void requestCompletion() override;
  void dismissCompletion() override;
  bool isCompletionShown() const override;
  void misspellingsDidChange() override;
  bool isFirstResponder() const override { return hasFocus(); }
  void showCompletion(const CompletionEngine::Context& context);
  // The popup's onCommit: replaces the typed word, leaving the candidate's tab stops.
  void applyCompletion(const CompletionItem& item);
  CompletionPopupView* completionPopup() const;
  const std::optional<CompletionEngine::Context>& completionContext() const { return completionContext_; }
  // Where candidates come from; the compiler's unless a test says otherwise.
  void setCompletionRequest(CompletionEngine::Request request);
  CompletionRequester& completionRequester() const { return *completionRequester_; }

protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Tab and Shift+Tab are the editor's own keys (indenting, snippet stops), not focus moves.
  bool focusNextPrevChild(bool) override { return false; }
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

private:
  void appearanceDidChange();
  void syncVisibleLineViews();
  // A press of the left button, the `clickCount`th of a run of clicks in one place.
  void pressAt(QPointF point, int clickCount, bool extending);
  void copySelection();
  // A key from keyPressEvent, after its typing-run and probe bookkeeping.
  void handleKey(QKeyEvent* event);
  // Ctrl+=, Ctrl+- and Ctrl+0: a new point size within 8 to 48, applied only when it differs.
  void stepFontSize(EditorSelector selector);
  // Extends the selection to the text point under `point` (view coordinates) during a drag.
  void dragTo(QPointF point, bool byUnits);
  // One step of the drag's scrolling while the pointer is outside the visible part.
  void autoscrollTick();
  // The drawing passes, in text coordinates, limited to the lines meeting `dirty`.
  void drawCurrentLineHighlight(QPainter& painter, const QRectF& dirty, bool dark);
  void drawSelection(QPainter& painter, const QRectF& dirty, bool dark);
  void drawLineNumbers(QPainter& painter, const QRectF& dirty, bool dark);
  void drawSearchMatches(QPainter& painter, const QRectF& dirty, bool dark);
  void drawDiagnosticTints(QPainter& painter, const QRectF& dirty, bool dark);
  // Colours and text of a banner's view, and where it shows (in view coordinates).
  void configureBanner(DiagnosticBannerView& view, const DiagnosticBanner& banner);
  QRect viewRect(const QRectF& textRect) const { return textRect.translated(0, -scrollY_).toAlignedRect(); }
  // Banners and the panel follow a scroll.
  void placeDiagnosticViews();
  void configureDetail();
  void drawFocusedMatch(QPainter& painter, bool dark);
  // The view rectangle the match highlight covers at its largest, shadow included.
  QRect focusedMatchArea(const QRectF& rect) const;
  CompletionPopupView* makeCompletionPopup();
  void positionCompletionPopup(CompletionPopupView& popup, qint64 offset);
  void completionAnswered(qint64 caret, const std::optional<CompletionEngine::Context>& context);
  // The keys a shown popup or a snippet session takes first; true when nothing else may act.
  bool completionKey(QKeyEvent* event);

  QFont font_;
  std::unique_ptr<FontTypesetter> typesetter_;
  EditorCore core_;
  VimEngine vimEngine_;
  CaretView* caretView_;
  CaretView* dropCaretView_;
  LineViewPool lineViews_;
  QVariantAnimation* bracketFade_;
  QVariantAnimation* caretSlide_;
  QVariantAnimation* matchBounce_;
  double matchScale_ = 1;
  std::optional<QRectF> shownMatch_;  // where the highlight was last painted
  QHash<quint64, QPointer<DiagnosticBannerView>> banners_;
  QPointer<DiagnosticDetailView> detail_;
  double bracketOpacity_ = 0;
  double scrollY_ = 0;
  QAbstractScrollArea* scrollArea_ = nullptr;
  // The run of clicks: where and when the last press was, and how many came in a row.
  QPointF lastPressPoint_;
  quint64 lastPressTime_ = 0;
  int clickCount_ = 0;
  QPointF lastDragPoint_;
  std::unique_ptr<QObject> dragTimer_;
  QColor background_;
  std::unique_ptr<CompletionRequester> completionRequester_;
  quint64 completionToken_ = 0;  // the request whose answer may show
  QPointer<CompletionPopupView> completionPopup_;
  std::optional<CompletionEngine::Context> completionContext_;
  QRectF completionFrame_;  // in text coordinates, so it follows a scroll
};
