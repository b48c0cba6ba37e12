/*
 * Hosts the source editor pane and keeps its whole setup in one stored config. Presenting a
 * document, changing settings or setting diagnostics edits config_, and apply() then hands all of
 * it to the pane. Jumps, inserts and formatting bypass the config and go through handlers on the
 * controllers it points to. The pane's text, caret and focus reports return through closures that
 * forward to the owner's callbacks.
 */
#include "ui/window/code_editor_adapter.h"

#include <QVBoxLayout>
#include <algorithm>

#include "core/editor/editor_core.h"
#include "core/window/vim_state_model.h"
#include "core/workspace/open_document.h"
#include "ui/editor/vorel_text_view.h"

CodeEditorAdapter::CodeEditorAdapter(const QFont& font, QWidget* parent) : QWidget(parent) {
  config_.font = font;
  config_.jumpController = &jumps_;
  config_.formatController = &formats_;
  config_.search = &search_;
  config_.viewHolder = &holder_;
  // The three closures look up the public callbacks when they fire, so an owner can assign them
  // after construction; a report with no callback set is dropped.
  config_.setText = [this](const QString& text) {
    if (onTextChange) onTextChange(text);
  };
  config_.onCursorChange = [this](qint64 caret, bool movedByEdit) {
    if (onCursorChange) onCursorChange(caret, movedByEdit);
  };
  config_.onFocusChange = [this](bool focused) {
    if (onFocusChange) onFocusChange(focused);
  };
  view_ = VorelCodeView::make(config_, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  setFocusProxy(view_);
  apply();
}

// Left to QWidget's own child cleanup, the pane would be deleted only after jumps_, formats_,
// search_ and holder_, which its config points to.
CodeEditorAdapter::~CodeEditorAdapter() {
  // The pane's closures call back into this adapter; the pane goes first.
  delete view_;
}

VorelTextView* CodeEditorAdapter::textView() const { return view_->textView(); }

EditorCore& CodeEditorAdapter::core() const { return textView()->core(); }

const std::shared_ptr<OpenDocument>& CodeEditorAdapter::presented() const { return textView()->presentedDocument(); }

TextRange CodeEditorAdapter::selection() const { return core().selection; }

void CodeEditorAdapter::apply() { view_->update(config_); }

void CodeEditorAdapter::present(std::shared_ptr<OpenDocument> document) {
  // The check asks the pane what it shows, so presenting the same document again causes no update.
  if (!document || document == presented()) return;
  config_.document = std::move(document);
  apply();
}

void CodeEditorAdapter::configure(const Configuration& c) {
  config_.font = c.font;
  // A null theme keeps the one set before; the document and diagnostics in config_ also stay as
  // they were.
  if (c.theme) config_.theme = *c.theme;
  config_.animatedCaret = c.animatedCaret;
  config_.roundedSelection = c.roundedSelection;
  config_.showLineNumbers = c.showLineNumbers;
  config_.bracketMatchingImmediate = c.bracketMatchingImmediate;
  config_.plainText = c.plainText;
  config_.spellChecking = c.spellChecking;
  config_.vimMode = c.vimMode;
  config_.vimState = c.vimState;
  config_.workspaceRoot = c.workspaceRoot;
  config_.currentFileURL = c.currentFileURL;
  apply();
}

void CodeEditorAdapter::setDiagnostics(const QList<RunelBridge::Diagnostic>& diagnostics) {
  if (config_.diagnostics == diagnostics) return;
  config_.diagnostics = diagnostics;
  apply();
}

void CodeEditorAdapter::perform(qint64 offset, bool focus) {
  if (jumps_.perform) jumps_.perform(offset, focus);
}

void CodeEditorAdapter::performSelect(qint64 start, qint64 length, bool focus) {
  // A negative length becomes an empty range: start 10 with length -3 gives {10, 0}.
  if (jumps_.performSelect)
    jumps_.performSelect(TextRange{start, std::max<qint64>(0, length)}, focus ? EditorJumpKind::open : EditorJumpKind::preview);
}

void CodeEditorAdapter::performQueue(qint64 start, qint64 length, bool focus) {
  if (jumps_.performQueue)
    jumps_.performQueue(TextRange{start, std::max<qint64>(0, length)}, focus ? EditorJumpKind::open : EditorJumpKind::preview);
}

void CodeEditorAdapter::performInsert(const QString& text) {
  if (jumps_.performInsert) jumps_.performInsert(text);
}

void CodeEditorAdapter::performFormat(EditorFormatAction action) {
  if (formats_.perform) formats_.perform(action);
}
