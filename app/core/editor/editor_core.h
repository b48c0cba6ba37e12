// EditorCore: the editor view's state without anything that draws: which document it presents,
// its configuration, selection, typing undo groups, layout bookkeeping, search and the per-view
// state a document switch resets. It is the presenter of its document; the widget (VorelTextView)
// forwards to it and paints what it holds, through the EditorHost it installs. Main thread only.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "core/compile/runel_bridge.h"
#include "core/compile/runel_syntax_token.h"
#include "core/editor/diagnostic_lines.h"
#include "core/editor/document_presenter.h"
#include "core/editor/editor_layout_cache.h"
#include "core/editor/editor_typesetter.h"
#include "core/editor/input_probe.h"
#include "core/editor/line_geometry.h"
#include "core/editor/services/editor_controllers.h"
#include "core/editor/services/editor_theme.h"
#include "core/editor/token_styling.h"

class OpenDocument;
class QThreadPool;
class VorelSpellChecker;

// A diagnostic banner as the core places it; the widget that shows it is found by `id`.
struct DiagnosticBanner {
  quint64 id = 0;
  DiagnosticSeverity severity = DiagnosticSeverity::error;
  QString message;
  bool hasHint = false;     // the detail says more than the message
  bool isExpanded = false;  // its line's panel is open (the banner then hides)
  std::optional<QRectF> frame;  // none: hidden
};

// The open detail panel: the line it belongs to, what it shows and where.
struct DiagnosticDetailPanel {
  qint64 line = 0;
  QString detail;
  DiagnosticSeverity severity = DiagnosticSeverity::error;
  QRectF frame;
};

// What the core asks of the widget that draws it. Every call has a default that does nothing, so a
// core without a widget (tests, benchmarks) runs the same steps.
class EditorHost {
public:
  virtual ~EditorHost();
  // The theme's colours go to the background, caret and highlights.
  virtual void applyThemeColors() {}
  // The lines changed: place the visible line views and the scroll geometry again.
  virtual void linesDidChange() {}
  virtual void updateCaret() {}
  virtual void markForDisplay() {}
  // The scroll position: the origin of the visible part of the text.
  virtual QPointF scrollOffset() const { return {}; }
  // Scrolls to `y`, clamped to the scrollable height by the widget.
  virtual void scrollToY(double y) { (void)y; }
  // The visible part of the view inside its scroll area; none: the view is not in one.
  virtual std::optional<QRectF> scrollVisibleRect() const { return std::nullopt; }
  // The height of the view itself (in a scroll area, of everything it can show).
  virtual double boundsHeight() const { return 0; }
  // The bracket highlight appeared, moved or went (EditorCore::bracketMatchRect).
  virtual void bracketMatchDidChange() {}
  // The selection changed; the core has placed the caret, scrolled and reported it already.
  virtual void selectionDidChange(bool scrollToHead, bool keepPreferredColumn, bool reportCursor) {
    (void)scrollToHead, (void)keepPreferredColumn, (void)reportCursor;
  }
  // The highlight of the current match or jump target (EditorCore::jumpHighlight) was placed or
  // hidden; with `bounce` it bounces once where it now is.
  virtual void focusedMatchDidChange(bool bounce) { (void)bounce; }
  // The view takes the keyboard focus.
  virtual void takeFocus() {}
  // Banners: the width a banner wants for its message; a new one (placed, to slide in); a changed
  // one (gliding to its frame with `glide`, else set at once); one that goes (sliding out, or at once).
  virtual double bannerWidth(const QString& message, bool hasHint) const { return 40 + 6.0 * message.size() + (hasHint ? 19 : 0); }
  virtual void bannerAdded(const DiagnosticBanner& banner) { (void)banner; }
  virtual void bannerChanged(const DiagnosticBanner& banner, bool glide) { (void)banner, (void)glide; }
  virtual void bannerRemoved(quint64 id, bool slideOut) { (void)id, (void)slideOut; }
  // The height of a detail's formatted text in `width`.
  virtual double detailTextHeight(const QString& detail, double width) const { (void)width; return 14.0 * (1 + detail.count(QLatin1Char('\n'))); }
  // The detail panel opened (fading in), moved or changed, or closed (fading out).
  virtual void detailPanelOpened() {}
  virtual void detailPanelChanged() {}
  virtual void detailPanelClosed() {}
  // Completion: ask for candidates at the caret, or end it; whether its popup shows.
  virtual void requestCompletion() {}
  virtual void dismissCompletion() {}
  virtual bool isCompletionShown() const { return false; }
  // Spelling: the marks of the misspelled words changed; whether the view has the keyboard focus
  // (the mark under the caret then hides).
  virtual void misspellingsDidChange() {}
  virtual bool isFirstResponder() const { return false; }
};

// Whether a document shows as plain text: it has a URL whose lower-cased extension is "txt",
// "text", "log" or "toml".
bool isPlainTextDocument(const QUrl& url);
// "name@13.0": the font's name and its point size in shortest decimal form with a fraction.
QString editorFontKey(const QString& fontName, double pointSize);

class EditorCore : public QObject, public DocumentPresenter {
public:
  // Presents a new untitled document holding `text`, in the font of `fontKey` at `fontSize`.
  EditorCore(const QString& text, const QString& fontKey, double fontSize);
  ~EditorCore() override;

  void setHost(EditorHost* host) { host_ = host; }
  // The typesetter of the current font, owned by the caller; null: no lines are typeset.
  void setTypesetter(const EditorTypesetter* typesetter) {
    typesetter_ = typesetter;
    rowEndCache_.clear();
  }

  // Configuration with a reaction; each does nothing when the value does not change (a theme
  // counts as unchanged when its id is the same, and is then stored without a refresh).
  void setTheme(const EditorTheme& theme);
  const EditorTheme& theme() const { return theme_; }
  void setFontKey(const QString& key);
  const QString& fontKey() const { return fontKey_; }
  void setPlainText(bool on);
  bool plainText() const { return plainText_; }
  void setSpellCheckingEnabled(bool on);
  bool spellCheckingEnabled() const { return spellCheckingEnabled_; }

  // The only way the editor changes text: replaces `range` with `text` in the presented document,
  // joining typing into undo runs, and returns where the new text lies.
  TextRange replaceCharacters(TextRange range, const QString& text);
  std::optional<TypingEditKind> classifyTypingEdit(TextRange range, const QString& text) const;
  // `removedLength`: the units a deletion takes (a cluster may be several).
  void extendTypingUndoGroup(TypingEditKind kind, qint64 location, qint64 insertedLength, qint64 removedLength = 1);
  // The undo and redo commands: the open run ends first.
  void undo();
  void redo();

  // Sets the selection from `anchor` to `head` (clamped to the text) and runs the reactions that
  // scroll to the head and report it, as every editing command ends.
  void selectAndReveal(qint64 anchor, qint64 head);
  void placeCaretAndReveal(qint64 at) { selectAndReveal(at, at); }
  // Selects `range` (clamped) as the search and jump code does: ends the typing run first.
  void selectRange(TextRange range);
  // A jump from another pane: selects the range (`select`), or puts the caret at its start and
  // highlights a non-empty range (jumpHighlight); either way the caret line is centred.
  void jumpTo(TextRange range, bool select);
  // The one highlight of the current search match or of a jump target; none while hidden.
  std::optional<QRectF> jumpHighlight;

  // In-editor search (editor_search.cpp). A search is active while the query is not empty; the
  // matches are found again after every edit. Matching is plain and case-insensitive.
  void setSearchQuery(const QString& query);
  // Finds every match, the one nearest `near` current (the earlier on a tie), and places the
  // highlight, bouncing with `flash`.
  void recomputeSearchMatches(qint64 near, bool flash);
  // Cyclic steps; the selection stays where it is.
  void findNext();
  void findPrevious();
  void replaceCurrentMatch(const QString& replacement);
  // Every match, last first, in one undo step.
  void replaceAllMatches(const QString& replacement);
  // Closing the find bar: the current match becomes the selection, the search ends and the view
  // takes the focus.
  void finishSearch();
  // Places the highlight over the current match, or hides it unless a jump highlight shows.
  void flashFocusedMatch(bool animate);

  // The view's width changed. In a scroll area a change of half a point or less only places the
  // lines again; a jump of over 200 points after 100 ms of stillness rebuilds at once; other steps
  // rewrap the lines around the visible part and rebuild everything 0.12 s after the last,
  // keeping the text at the top of the view. Outside a scroll area every change rebuilds.
  void setBoundsWidth(double width);
  double boundsWidth() const { return boundsWidth_; }
  void handleResize();
  // The owed full rewrap after resize steps, keeping the top of the view.
  void performResizeRebuild();
  bool pendingResizeRebuild = false;
  // Rewraps the whole logical lines within 200 points of the visible part at the current width.
  void rewrapVisibleLines();
  // Seconds of a monotonic clock; tests replace it.
  std::function<double()> clock;
  double lastHandleResizeTime = 0;
  double lastWidthChangeTime = 0;
  // The height the view scrolls over for a visible height: room to scroll the last line to the top.
  double scrollHeight(double visibleHeight) const;
  // A text offset and the distance from the top of its line to the top of the visible part.
  struct ScrollAnchor {
    qint64 offset = 0;
    double distance = 0;
  };
  std::optional<ScrollAnchor> captureScrollAnchor() const;
  void restoreScrollAnchor(const std::optional<ScrollAnchor>& anchor);
  // Lays the text out again, taking the parked layout when it still fits.
  void rebuildLines();
  bool canReuseParkedLayout(const OpenDocument& document) const;
  // Lays out only the logical lines an edit touched and shifts the lines after them; false, with
  // nothing changed, when it cannot (the caller then lays out in full).
  bool relayoutIncrementally(qint64 location, qint64 editedLength, qint64 delta, bool largeDocument);
  // The path the newest edit took: "incr", "full", "incr-local" or "full-largeDoc".
  QString lastEditPath;
  // Why the newest incremental relayout gave up; empty when it did not.
  QString lastIncrementalBail;

  // Selection geometry, from the lines and the typesetter. The text of every line starts at
  // x = gutterWidth + 5; offsets are clamped to the text.
  // The line holding `offset`; the last line holds every offset from its start on.
  std::optional<qsizetype> lineIndex(qint64 offset) const;
  // The zero-width caret box at `offset`; none without lines.
  std::optional<QRectF> caretRect(qint64 offset) const;
  // The offset nearest to `point`: the first line's start above the text, the text's length below.
  // Past a row's end it is the row's end (rowEnd); `atRowEnd`, when given, tells whether that
  // offset must show at the end of this row rather than at the start of the next.
  qint64 characterIndexAtPoint(QPointF point, bool* atRowEnd = nullptr) const;
  // Rows. A wrapped row is one whose logical line goes on in the next row. Its last caret stop is
  // before the blanks the wrap broke after, so text typed at its end stays on it; a row broken
  // inside a word ends where the next begins, and the caret there shows on this row when it came
  // from it (caretAtRowEnd).
  bool isWrappedRow(qsizetype index) const;
  qint64 rowEnd(qsizetype index) const;
  // Whether `offset` at the end of lines[index] must be shown there (a wrap inside a word).
  bool needsRowEndAffinity(qsizetype index, qint64 offset) const;
  // For the next selection change only: the head shows at the end of the row before its own.
  void keepCaretAtRowEnd() { pendingCaretAtRowEnd_ = true; }
  // The row the head shows on, and its caret box there.
  std::optional<qsizetype> headRow() const;
  std::optional<QRectF> headCaretRect() const;
  // The box of a range on the line holding its start, at least 2 points wide.
  std::optional<QRectF> rectForOffset(qint64 location, qint64 length) const;
  // The drawn text of lines[index], without its line feed.
  QString lineText(qsizetype index) const;
  // The caret's x before unit `at` of lines[index], and the unit nearest to `x`, both from the
  // text's left edge.
  double lineCaretX(qsizetype index, qint64 at) const;
  qint64 lineIndexAtX(qsizetype index, double x) const;
  // Text questions of the presented text (see TextScans).
  TextRange lineBounds(qint64 offset) const;
  TextRange wordRange(qint64 offset) const;
  bool isWordCharacterBefore(qint64 offset) const;
  std::optional<qint64> matchingBracket(qint64 offset) const;
  // The width of the character cell at `offset` (for a block caret): to the next caret position
  // on the same line, else the width of "n".
  double caretCellWidth(qint64 offset) const;
  // Half the rows that fit in the visible height (600 points without a scroll area), at least 1.
  int visibleLineCount() const;
  // The logical line numbers the selection touches.
  QSet<qint64> activeLineNumbers() const;
  // Places or hides the highlight of the bracket partnering the one before the caret.
  void updateBracketMatch();
  std::optional<QRectF> bracketMatchRect;
  // Reports the caret to onCursorChange: at once after an edit, else once it rests for 0.25 s.
  void reportCursor(bool movedByEdit);
  bool cursorReportPending() const { return bool(cursorReportTimer_); }
  // Vertical scrolling that brings the head's caret into view with a 12-point margin, or centres it.
  void scrollHeadIntoView();
  void centerHeadInView();
  // Scrolls the view to `y`, clamped by the widget.
  void scrollToY(double y);

  // The visible part of the view: the scroll area's, else the view's own height, else 2000 points.
  QRectF visibleRect() const;
  // The lines to show, recoloured first when any of them was coloured from older tokens.
  LineGeometry::Span prepareVisibleLines();

  // Background recolouring of large documents: the whole text is tokenised again off the main
  // thread 0.25 s after the newest edit, and the result is taken only if no edit came since.
  void scheduleRetokenize();
  bool retokenizePending() const { return bool(retokenizeTimer_); }
  void runRetokenize();
  void applyRetokenize(quint64 generation, const QList<RunelSyntaxToken>& tokens, double ms);
  // Colours the visible lines from cachedTokens; line breaks stay as they are.
  void recolorVisible();
  // The serial queue the tokeniser runs on.
  QThreadPool& retokenizeQueue() const { return *retokenizeQueue_; }

  // DocumentPresenter
  void finishEdit(bool forceIncremental) override;
  void closeTypingUndoGroup() override;
  void afterSelectionChange(bool scrollToHead, bool keepPreferredColumn, bool reportCursor) override;
  void presentDocument(std::shared_ptr<OpenDocument> document) override;
  void hideFocusedMatchLayer() override;

  // The view takes the keyboard focus (after a formatting button, say).
  void takeFocus() {
    if (host_) host_->takeFocus();
  }

  // Configuration read when needed.
  double defaultFontSize = 13;
  bool bracketMatchingImmediate = true;
  bool isPresenting = false;
  bool animatedCaret = true;
  bool roundedSelection = true;
  bool showLineNumbers = true;
  QUrl workspaceRoot;
  QUrl currentFileURL;

  // Callbacks to the host.
  std::function<void(const QString&)> onTextChange;
  std::function<void()> onFindShortcut;
  std::function<void()> onCancelOperation;
  std::function<void(int currentMatch, int matchCount)> onSearchStateChange;
  std::function<void(qint64 caret, bool movedByEdit)> onCursorChange;
  std::function<void(bool focused)> onFocusChange;

  // Selection and caret.
  std::optional<double> preferredVerticalX;
  // The head sits at a wrap inside a word and shows at the end of the row above (see rowEnd).
  bool caretAtRowEnd = false;
  std::optional<TextRange> multiClickRange;
  bool cursorMovedByEdit = false;
  qint64 lastCaretOffset = -1;
  TextRange markedTextRange{-1, 0};  // location -1: no marked text
  std::optional<QChar> pendingAutoClose;
  std::optional<TextRange> lastCaretSuppressed;
  struct PendingJump {
    TextRange range;
    EditorJumpKind kind = EditorJumpKind::open;
  };
  std::optional<PendingJump> pendingJump;

  // Layout.
  QList<VorelLine> lines;
  bool pendingFullRebuild = false;
  QSet<qint64> cachedActiveLineNumbers;
  qint64 currentMaxLogicalLine = 1;
  double gutterWidth = 36;
  double lastWrappedWidth = -1;
  double cachedLineHeight = 0;
  std::optional<QString> layoutCacheFontKey;
  std::optional<QString> layoutCacheThemeID;
  // Whether the newest rebuild took a parked layout, and how many rebuilds ran.
  bool lastLayoutWasWarm = false;
  quint64 rebuildCount = 0;

  // Syntax colouring. The lines' format runs index formatTable, which a new theme empties.
  QList<RunelSyntaxToken> cachedTokens;
  QList<TextStyle> formatTable;
  // Edits made while nothing is laid out leave the tokens for the next full layout to compute.
  bool tokensStale = false;
  quint64 retokenizeGeneration = 0;
  quint64 colorGeneration = 0;
  bool coalescedTextPushScheduled = false;

  // Typing undo groups.
  bool typingGroupOpen = false;
  TypingEditKind typingGroupKind = TypingEditKind::insert;
  std::shared_ptr<TypingRunRecord> activeTypingRun;
  qint64 typingExpectedLocation = -1;

  // Diagnostics (editor_diagnostics.cpp): shown as line tints and banners, a list held back until
  // 1 s after the last edit. Lines are keyed by their number at the last refresh.
  // Takes a new list: shown at once, or when the display timer fires.
  void updateDiagnostics(const QList<RunelBridge::Diagnostic>& list);
  void armDiagnosticDisplayTimer();
  bool diagnosticTimerRunning() const { return bool(diagnosticDisplayTimer_); }
  // Moves, keeps or drops the line anchors after an edit of `newLength` units at `location`.
  void shiftDiagnosticAnchors(qint64 location, qint64 newLength, qint64 delta);
  // Re-places every banner and the open panel.
  void layoutDiagnosticBanners();
  // Opens the line's panel, or closes it when it is the open one.
  void toggleDiagnosticDetail(qint64 line);
  void collapseDiagnosticDetail();
  // The visual rows of a line key, first and last; none when it has none laid out.
  std::optional<std::pair<qsizetype, qsizetype>> lineFragmentsForDiagnosticLine(qint64 line) const;
  QList<RunelBridge::Diagnostic> diagnostics;
  std::optional<QList<RunelBridge::Diagnostic>> pendingDiagnostics;
  bool diagnosticsDirty = false;
  QMap<qint64, DiagnosticSeverity> diagnosticLines;
  QMap<qint64, QString> diagnosticDetails;
  QMap<qint64, BannerLineAnchor> diagnosticBannerLineAnchors;
  QMap<qint64, DiagnosticBanner> diagnosticBanners;
  std::optional<DiagnosticDetailPanel> expandedDetail;

  // Search and highlights.
  QString currentSearchQuery;
  int currentMatchIndex = -1;

  // Completion and spelling.
  quint64 completionRequestToken = 0;
  bool pendingCompletionRefresh = false;
  std::optional<SnippetSession> snippetSession;
  QList<TextRange> cachedProseRanges;
  bool spellNeedsReparse = false;
  std::optional<double> spellPendingDelay;
  quint64 spellRecheckRequests = 0;
  quint64 spellProseParses = 0;

  // Spelling (editor_spelling.cpp): the visible prose and a margin are checked off the main thread
  // after a pause, faster once a word is finished; the checker holds the misspelled ranges.
  VorelSpellChecker& spellChecker() const { return *spellChecker_; }
  // Re-arms the one re-check: its delay is the smallest asked since it was armed.
  void scheduleSpellRecheck(bool reparse, double delaySeconds);
  bool spellRecheckPending() const { return bool(spellRecheckTimer_); }
  void runSpellRecheck();
  // The selection is a caret right after whitespace or punctuation.
  bool caretFollowsWordBreak() const;
  void pushMisspelledRanges();
  void updateCaretSpellSuppression();
  // The marks of the fragment [start, start + length), relative to its start; the word the focused
  // caret is in or right after has none.
  QList<TextRange> misspelledRangesInLine(qint64 start, qint64 length) const;

  // Input.
  QString killBuffer;
  // Counted by the input method's queries too, which are const.
  mutable InputProbe inputProbe;

protected:
  void textStorageDidEdit(TextRange edited, qint64 changeInLength) override;

private:
  void handleTextStorageEdit(TextRange edited, qint64 delta);
  void shiftSnippetStops(TextRange edited, qint64 delta);
  void scheduleCoalescedTextPush();
  void pushTextToModel();
  bool giveUp(const char* reason);
  // The focused match follows a new layout, without a bounce.
  void replaceFocusedMatch();
  // Scrolls the smallest distance that shows `rect` grown by 40 points above and below.
  void scrollMatchIntoView(const QRectF& rect);
  // Makes match `index` current, scrolls to it and bounces the highlight there.
  void showMatch(int index);
  void reportSearchState();
  void applyPendingDiagnostics();
  void refreshDiagnosticBanners();
  void rekeyDiagnosticBanners();
  std::optional<QRectF> bannerFrame(qint64 line, const DiagnosticBanner& banner) const;
  void dropDiagnosticLine(qint64 line);
  void layoutDiagnosticDetail();
  void refreshExpandedDiagnosticDetail();
  // What follows a new layout: the focused match and the banners.
  void placeOverlays();
  // The paragraphs around old lines first..last, at most 200 lines each way, in new offsets.
  TextRange localTokenRange(qsizetype first, qsizetype last, qint64 delta) const;
  QList<RunelSyntaxToken> tokensFor(const QString& text) const;
  void requestSpellCheck(double parseMs);
  void clearMisspellings();
  void spellTextDidEdit(qint64 location, qint64 editedLength, qint64 delta);
  void spellCaretDidSettle();

  EditorHost* host_ = nullptr;
  const EditorTypesetter* typesetter_ = nullptr;
  EditorTheme theme_;
  QString fontKey_;
  bool plainText_ = false;
  bool spellCheckingEnabled_ = true;
  double boundsWidth_ = 0;
  bool pendingCaretAtRowEnd_ = false;
  std::unique_ptr<QObject> typingTimer_;
  std::unique_ptr<QObject> cursorReportTimer_;
  std::unique_ptr<QObject> retokenizeTimer_;
  std::unique_ptr<QObject> resizeSettleTimer_;
  std::unique_ptr<QObject> diagnosticDisplayTimer_;
  // Where a row's drawn text ends, by its text: banners ask for every row with a diagnostic on
  // each refresh. Emptied with a new font or typesetter.
  mutable QHash<QString, double> rowEndCache_;
  quint64 nextBannerID_ = 1;
  std::unique_ptr<QThreadPool> retokenizeQueue_;
  std::unique_ptr<VorelSpellChecker> spellChecker_;
  std::unique_ptr<QObject> spellRecheckTimer_;
  bool spellEditPending_ = false;  // an edit waits for its caret to pick the re-check's delay
};
