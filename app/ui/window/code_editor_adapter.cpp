#include "ui/window/code_editor_adapter.h"

#include <QKeyEvent>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>
#include <algorithm>

#include "core/editor/editor_core.h"
#include "core/shell/timer_source.h"
#include "core/workspace/open_document.h"
#include "ui/editor/vorel_text_view.h"

CodeEditorAdapter::CodeEditorAdapter(const QFont& font, QWidget* parent)
    : QWidget(parent), view_(new VorelTextView(QString(), font, this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  setFocusProxy(view_);
  view_->installEventFilter(this);
  EditorCore& core = view_->core();
  core.onTextChange = [this](const QString& text) {
    if (onTextChange) onTextChange(text);
  };
  core.onCursorChange = [this](qint64 caret, bool movedByEdit) {
    if (onCursorChange) onCursorChange(caret, movedByEdit);
  };
  core.onFocusChange = [this](bool focused) {
    if (onFocusChange) onFocusChange(focused);
  };
}

CodeEditorAdapter::~CodeEditorAdapter() {
  EditorCore& core = view_->core();
  core.onTextChange = {};
  core.onCursorChange = {};
  core.onFocusChange = {};
}

EditorCore& CodeEditorAdapter::core() const { return view_->core(); }

const std::shared_ptr<OpenDocument>& CodeEditorAdapter::presented() const { return view_->presentedDocument(); }

TextRange CodeEditorAdapter::selection() const { return view_->core().selection; }

void CodeEditorAdapter::present(std::shared_ptr<OpenDocument> document) {
  if (!document || document == presented()) return;
  view_->presentDocument(std::move(document));
  if (std::optional<ParkedJump> jump = std::exchange(parked_, std::nullopt)) {
    performSelect(jump->range.location, jump->range.length, jump->focus);
  }
}

void CodeEditorAdapter::configure(const Configuration& c) {
  EditorCore& core = view_->core();
  view_->setEditorFont(c.font);
  if (c.theme) view_->setTheme(*c.theme);
  core.animatedCaret = c.animatedCaret;
  core.roundedSelection = c.roundedSelection;
  core.showLineNumbers = c.showLineNumbers;
  core.bracketMatchingImmediate = c.bracketMatchingImmediate;
  view_->setPlainText(c.plainText);
  view_->setSpellCheckingEnabled(c.spellChecking);
  core.workspaceRoot = c.workspaceRoot;
  core.currentFileURL = c.currentFileURL;
}

void CodeEditorAdapter::setDiagnostics(const QList<RunelBridge::Diagnostic>& diagnostics) {
  EditorCore& core = view_->core();
  if (core.diagnostics == diagnostics) return;
  core.diagnostics = diagnostics;
  core.diagnosticsDirty = true;
  view_->update();
}

void CodeEditorAdapter::perform(qint64 offset, bool focus) { performSelect(offset, 0, focus); }

void CodeEditorAdapter::performSelect(qint64 start, qint64 length, bool focus) {
  if (!presented()) return;
  view_->core().selectRange(TextRange{start, length});
  setCaret(view_->core().selection.location, false);
  if (focus) takeFocus();
}

void CodeEditorAdapter::performQueue(qint64 start, qint64 length, bool focus) {
  parked_ = ParkedJump{TextRange{start, std::max<qint64>(0, length)}, focus};
}

void CodeEditorAdapter::performInsert(const QString& text) {
  if (text.isEmpty() || !presented()) return;
  insertAtSelection(text);
}

void CodeEditorAdapter::takeFocus() {
  if (QWidget* top = window()) {
    top->raise();
    top->activateWindow();
  }
  view_->setFocus(Qt::OtherFocusReason);
}

bool CodeEditorAdapter::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && event->type() == QEvent::KeyPress && presented())
    if (handleKey(static_cast<QKeyEvent*>(event))) return true;
  return QWidget::eventFilter(watched, event);
}

bool CodeEditorAdapter::handleKey(QKeyEvent* event) {
  const TextRange selected = selection();
  const QString& text = presented()->nativeText();
  auto boundary = [&](qint64 from, bool forward) -> qint64 {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(int(from));
    const qsizetype next = forward ? finder.toNextBoundary() : finder.toPreviousBoundary();
    return next < 0 ? from : qint64(next);
  };
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  switch (event->key()) {
    case Qt::Key_Backspace:
      if (selected.length > 0)
        deleteRange(selected);
      else if (const qint64 from = boundary(selected.location, false); from < selected.location)
        deleteRange(TextRange{from, selected.location - from});
      return true;
    case Qt::Key_Delete:
      if (selected.length > 0)
        deleteRange(selected);
      else if (selected.location < text.size())
        deleteRange(TextRange{selected.location, boundary(selected.location, true) - selected.location});
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      insertAtSelection(QStringLiteral("\n"));
      return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
      const bool right = event->key() == Qt::Key_Right;
      qint64 caret = selected.length > 0 ? (right ? selected.location + selected.length : selected.location)
                                         : boundary(selected.location, right);
      view_->core().selectRange(TextRange{caret, 0});
      setCaret(view_->core().selection.location, false);
      return true;
    }
    default:
      break;
  }
  if ((mods & (Qt::ControlModifier | Qt::MetaModifier)) != 0) return false;
  const QString typed = event->text();
  if (typed.isEmpty() || std::any_of(typed.begin(), typed.end(), [](QChar c) { return c.category() == QChar::Other_Control; }))
    return false;
  insertAtSelection(typed);
  return true;
}

void CodeEditorAdapter::deleteRange(TextRange range) {
  if (range.length <= 0) return;
  EditorCore& core = view_->core();
  core.replaceCharacters(range, QString());
  core.selectionAnchor = core.selectionHead = range.location;
  core.selection = TextRange{range.location, 0};
  core.afterSelectionChange(true, false, false);
}

void CodeEditorAdapter::insertAtSelection(const QString& text) {
  EditorCore& core = view_->core();
  const TextRange placed = core.replaceCharacters(selection(), text);
  const qint64 caret = placed.location + placed.length;
  core.selectionAnchor = core.selectionHead = caret;
  core.selection = TextRange{caret, 0};
  core.afterSelectionChange(true, false, false);
}

void CodeEditorAdapter::setCaret(qint64 offset, bool movedByEdit) {
  if (movedByEdit) return;  // the core reports those itself
  caretReport_ = TimerSource::current().singleShot(250, this, [this, offset] {
    if (QObject* fired = caretReport_.release()) fired->deleteLater();
    if (onCursorChange) onCursorChange(offset, false);
  });
}
