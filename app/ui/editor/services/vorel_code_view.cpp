/*
 * Wraps the text editor in a scroll area and keeps it in step with the window's configuration.
 * make returns the held pane or builds one, then connectEditor installs closures between the
 * editor, the window's controllers and the callbacks of the configuration. Later updates replace
 * the stored configuration, which those closures read when they run, and pass changes on to the
 * editor. The scroll bar only supplies an offset: the viewport stays where it is and the editor
 * draws its text shifted.
 */
#include "ui/editor/services/vorel_code_view.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QScrollBar>
#include <cmath>

#include "core/editor/editor_log.h"
#include "core/editor/format_actions.h"
#include "core/editor/services/search_controller.h"
#include "core/window/vim_state_model.h"
#include "core/workspace/open_document.h"
#include "ui/editor/vorel_text_view.h"

namespace {

double msSince(const QElapsedTimer& clock) { return double(clock.nsecsElapsed()) / 1e6; }

// Reports a step only while editor logs are on and only when it took more than 3 ms, so quick
// updates leave no lines.
void logAbove3ms(const char* label, const QElapsedTimer& clock) {
  if (editorLogsOn() && msSince(clock) > 3) editorTimingLog(QLatin1String(label), msSince(clock));
}

}  // namespace

// A held pane keeps its editor and is only moved to the new parent, given the configuration and
// connected again. A holder with just one live view falls through to a new pane, which then
// overwrites both pointers.
VorelCodeView* VorelCodeView::make(const VorelCodeViewConfig& config, QWidget* parent) {
  EditorViewHolder* holder = config.viewHolder;
  if (holder && holder->scrollView && holder->textView) {
    VorelCodeView* held = holder->scrollView;
    if (parent && held->parentWidget() != parent) held->setParent(parent);
    // Stored before connectEditor, which takes the controllers, the search model and the Vim flag
    // from it.
    held->parent_ = config;
    held->lastFontFromParent_.reset();  // the update that follows hands the font over again
    held->connectEditor();
    if (config.document && config.document != held->textView_->presentedDocument())
      held->textView_->presentDocument(config.document);
    return held;
  }
  auto* view = new VorelCodeView(config, parent);
  if (holder) {
    holder->scrollView = view;
    holder->textView = view->textView_;
  }
  return view;
}

// The editor becomes the viewport, so the scroll area owns it. The flags are set before the
// document is presented, and the closures go in last, so nothing the setup does is reported
// through them.
VorelCodeView::VorelCodeView(const VorelCodeViewConfig& config, QWidget* parent)
    : QAbstractScrollArea(parent), textView_(new VorelTextView(config.text, config.font)), parent_(config) {
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setViewport(textView_);
  // The scroll area hands the focus on to the editor, which takes its own keys.
  textView_->setFocusProxy(nullptr);
  setFocusProxy(textView_);
  textView_->setScrollArea(this);

  EditorCore& core = textView_->core();
  textView_->setPlainText(config.plainText);
  textView_->setTheme(config.theme);
  core.roundedSelection = config.roundedSelection;
  setShowLineNumbers(config.showLineNumbers);
  core.animatedCaret = config.animatedCaret;
  core.bracketMatchingImmediate = config.bracketMatchingImmediate;
  textView_->setSpellCheckingEnabled(config.spellChecking);
  core.workspaceRoot = config.workspaceRoot;
  core.currentFileURL = config.currentFileURL;
  if (config.document) textView_->presentDocument(config.document);
  connectEditor();
  // The editor was built with this font, so a first update with the same font does not set it
  // again.
  lastFontFromParent_ = config.font;
}

// Runs for a new pane and again for a held one; each closure is assigned over its predecessor, so
// connecting twice does not report twice. The closures hold guarded pointers because the
// controllers can outlive the pane. The controllers themselves are bound here, not in update.
void VorelCodeView::connectEditor() {
  const QPointer<VorelCodeView> self(this);
  const QPointer<VorelTextView> view(textView_);
  EditorCore& core = textView_->core();
  core.onTextChange = [self](const QString& text) {
    // An editor in no shown window writes nothing back.
    if (!self || !self->window()->isVisible() || !self->parent_.setText) return;
    self->parent_.setText(text);
  };
  if (EditorJumpController* jumps = parent_.jumpController) {
    jumps->perform = [view](qint64 offset, bool focus) {
      if (view) view->moveCaret(offset, focus);
    };
    jumps->performSelect = [view](TextRange range, EditorJumpKind kind) {
      if (view) view->selectRange(range.location, range.length, kind == EditorJumpKind::open);
    };
    jumps->performQueue = [view](TextRange range, EditorJumpKind kind) {
      if (view) view->core().pendingJump = EditorCore::PendingJump{range, kind};
    };
    // The typing group is closed first, so the insertion does not join the typing before it as one
    // undo step. The caret goes behind what was put in: a returned range at 10 of length 4 puts it
    // at 14.
    jumps->performInsert = [view](const QString& text) {
      if (!view || text.isEmpty() || !view->presentedDocument()) return;
      EditorCore& editor = view->core();
      editor.closeTypingUndoGroup();
      const TextRange put = editor.replaceCharacters(editor.selection, text);
      const qint64 caret = put.location + put.length;
      editor.selectionAnchor = editor.selectionHead = caret;
      editor.selection = TextRange{caret, 0};
      editor.afterSelectionChange(false, false, true);
    };
  }
  if (EditorFormatController* formats = parent_.formatController)
    formats->perform = [view](EditorFormatAction action) {
      if (view && view->presentedDocument()) FormatActions::applyFormat(view->core(), action);
    };
  core.onCursorChange = [self](qint64 offset, bool movedByEdit) {
    if (self && self->parent_.onCursorChange) self->parent_.onCursorChange(offset, movedByEdit);
  };
  // Focus changes arrive in the middle of Qt's focus handling, so the report is queued. The pane
  // can go before the queued call runs, hence the second check of the pointer.
  core.onFocusChange = [self](bool focused) {
    if (!self) return;
    QMetaObject::invokeMethod(
        self.data(),
        [self, focused] {
          if (self && self->parent_.onFocusChange) self->parent_.onFocusChange(focused);
        },
        Qt::QueuedConnection);
  };
  textView_->onContentHeightChange = [self] {
    if (self) self->updateScrollGeometry();
  };
  if (VorelSearchController* search = parent_.search) connectSearch(*search);
  VimEngine& vim = textView_->vimEngine();
  vim.onModeChange = [self](std::optional<VimMode> mode) {
    if (self && self->parent_.vimState) self->parent_.vimState->setMode(mode);
  };
  // Switched after the mode handler is in place, so a mode reported by the switch reaches the
  // badge model.
  vim.setEnabled(parent_.vimMode);
}

// Ties the find bar's model and the editor together in both directions: the model's commands call
// the core, and the core's counts and shortcuts call the model. Each side is held by a guarded
// pointer, so either may go first.
void VorelCodeView::connectSearch(VorelSearchController& search) {
  const QPointer<VorelTextView> view(textView_);
  const QPointer<VorelSearchController> controller(&search);
  search.applyQuery = [view](const QString& query) {
    if (view) view->core().setSearchQuery(query);
  };
  search.goToNext = [view] {
    if (view) view->core().findNext();
  };
  search.goToPrevious = [view] {
    if (view) view->core().findPrevious();
  };
  search.doReplaceCurrent = [view](const QString& replacement) {
    if (view) view->core().replaceCurrentMatch(replacement);
  };
  search.doReplaceAll = [view](const QString& replacement) {
    if (view) view->core().replaceAllMatches(replacement);
  };
  // Showing the bar asks nothing of the editor, while hiding it ends the search there.
  search.doShow = [] {};
  search.doHide = [view] {
    if (view) view->core().finishSearch();
  };
  EditorCore& core = textView_->core();
  // The counts reach the bar on the next main-loop turn.
  core.onSearchStateChange = [controller](int index, int count) {
    if (!controller) return;
    QMetaObject::invokeMethod(
        controller.data(),
        [controller, index, count] {
          if (controller) controller->setMatchState(index, count);
        },
        Qt::QueuedConnection);
  };
  core.onFindShortcut = [controller] {
    if (controller) controller->show();
  };
  core.onCancelOperation = [controller] {
    if (controller) controller->hide();
  };
  // "/" opens the find bar; while it shows, Escape closes it before Vim sees it.
  VimEngine& vim = textView_->vimEngine();
  vim.onOpenFind = [controller] {
    if (controller) controller->show();
  };
  // Asked at the key press, so the answer follows the bar as it is then; once the model is gone it
  // is false and Vim keeps its Escape.
  vim.shouldDeferEscape = [controller] { return controller && controller->isVisible(); };
}

// The text view outlives this body (it is a child, deleted by QWidget): a focus change or a
// caret report while it goes must not reach this half-destroyed view through its closures.
VorelCodeView::~VorelCodeView() {
  EditorCore& core = textView_->core();
  core.onFocusChange = nullptr;
  core.onCursorChange = nullptr;
  core.onSearchStateChange = nullptr;
  textView_->onContentHeightChange = nullptr;
  textView_->vimEngine().onModeChange = nullptr;
}

// Returns at once when nothing changes, so update can call it every time. The text starts to the
// right of the gutter, so the lines are laid out first and the scroll range and caret follow from
// them.
void VorelCodeView::setShowLineNumbers(bool on) {
  EditorCore& core = textView_->core();
  if (core.showLineNumbers == on) return;
  core.showLineNumbers = on;
  core.rebuildLines();
  updateScrollGeometry();
  textView_->updateCaret();
  textView_->update();
}

// Applies the configuration piece by piece, comparing where a change would be costly. The document
// comes before its diagnostics, and the width and scroll range come last, when the content is
// settled. The clocks only feed the timing log.
void VorelCodeView::update(const VorelCodeViewConfig& config) {
  QElapsedTimer clock;
  clock.start();
  // Replaced first, so a callback fired by one of the steps below already reaches the new
  // configuration.
  parent_ = config;
  EditorCore& core = textView_->core();
  // Compared with the font last handed over, not with the editor's present one: the user may have
  // changed the size by key, and an unrelated update must not undo that.
  if (!lastFontFromParent_ || *lastFontFromParent_ != config.font) {
    lastFontFromParent_ = config.font;
    textView_->setEditorFont(config.font);
  }
  // Themes are the same theme when their ids are.
  if (textView_->theme().id != config.theme.id) textView_->setTheme(config.theme);
  if (core.roundedSelection != config.roundedSelection) {
    core.roundedSelection = config.roundedSelection;
    textView_->update();
  }
  setShowLineNumbers(config.showLineNumbers);
  core.animatedCaret = config.animatedCaret;
  core.bracketMatchingImmediate = config.bracketMatchingImmediate;
  textView_->setSpellCheckingEnabled(config.spellChecking);
  core.workspaceRoot = config.workspaceRoot;
  core.currentFileURL = config.currentFileURL;
  textView_->vimEngine().setEnabled(config.vimMode);
  if (config.document && config.document != textView_->presentedDocument()) {
    QElapsedTimer step;
    step.start();
    textView_->presentDocument(config.document);
    logAbove3ms("  updateNSView.present", step);
  }
  // The flag belongs to the configured document, so it waits until the editor presents that one;
  // without a configured document it applies to what is there.
  if (!config.document || config.document == textView_->presentedDocument()) textView_->setPlainText(config.plainText);
  {
    QElapsedTimer step;
    step.start();
    // The editor decides itself whether the list is new.
    core.updateDiagnostics(config.diagnostics);
    logAbove3ms("  updateNSView.setDiagnostics", step);
  }
  {
    QElapsedTimer step;
    step.start();
    core.handleResize();
    updateScrollGeometry();
    logAbove3ms("  updateNSView.handleResize", step);
  }
  logAbove3ms("updateNSView", clock);
}

// The range is what does not fit: content of 1000.2 in a view of 400 gives 1001 - 400 = 601, and
// content that fits gives 0. Qt moves a value beyond the new range back into it. Steps are at
// least 1, even before there is a line height.
void VorelCodeView::updateScrollGeometry() {
  const int visible = viewport()->height();
  const int range = std::max(0, int(std::ceil(textView_->contentHeight())) - visible);
  QScrollBar* bar = verticalScrollBar();
  bar->setRange(0, range);
  bar->setPageStep(std::max(1, visible));
  bar->setSingleStep(std::max(1, int(textView_->core().cachedLineHeight)));
}

// Sees the viewport's events ahead of the editor. Returning false lets an event go on to the
// editor; the wheel alone is given to the scroll area, which turns it into scroll bar movement.
bool VorelCodeView::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::Wheel:
      return QAbstractScrollArea::viewportEvent(event);
    // The editor has not handled this resize yet, so its content height may still be that of the
    // old width; the range is computed on a later turn.
    case QEvent::Resize:
      // The editor takes its own resize; the scroll range follows it.
      QMetaObject::invokeMethod(this, [self = QPointer<VorelCodeView>(this)] {
        if (self) self->updateScrollGeometry();
      }, Qt::QueuedConnection);
      return false;
    default:
      return false;  // the editor handles its own events
  }
}

// The deltas are not needed: the editor takes the absolute position and moves its own content.
void VorelCodeView::scrollContentsBy(int, int) { textView_->setScrollY(verticalScrollBar()->value()); }
