// The text view's side of completion: requests off the main thread, the popup's life and place,
// applying a candidate with its tab stops, and the keys a shown popup takes.
#include <QKeyEvent>
#include <cmath>

#include "core/editor/services/completion_requester.h"
#include "core/workspace/open_document.h"
#include "ui/editor/completion_popup_view.h"
#include "ui/editor/services/diagnostic_detail_view.h"
#include "ui/editor/vorel_text_view.h"

// Installing a request replaces the requester, and the old one's connection goes with it. This has
// to happen before requestCompletion or dismissCompletion, as both use the requester directly.
void VorelTextView::setCompletionRequest(CompletionEngine::Request request) {
  completionRequester_ = std::make_unique<CompletionRequester>(request);
  connect(completionRequester_.get(), &CompletionRequester::answered, this,
          [this](qint64 caret, const std::optional<CompletionEngine::Context>& context) { completionAnswered(caret, context); });
}

// The pointer alone is the shown state. dismissCompletion clears it at once, although the widget
// itself lives a little longer.
bool VorelTextView::isCompletionShown() const { return completionPopup_ != nullptr; }

CompletionPopupView* VorelTextView::completionPopup() const { return completionPopup_; }

void VorelTextView::requestCompletion() {
  if (!core_.presentedDocument) return;
  const qint64 caret = core_.selection.location;
  // A request leaves the two tokens equal, while a dismissal raises only the core's. If both are 5
  // and the popup is dismissed, the core's becomes 6 and the late answer is dropped in
  // completionAnswered.
  completionToken_ = ++core_.completionRequestToken;
  // The storage's string is the document's text mirror, so it is always in step here; the queue
  // gets a shared copy.
  completionRequester_->request(core_.presentedDocument->nativeText(), caret);
}

void VorelTextView::completionAnswered(qint64 caret, const std::optional<CompletionEngine::Context>& context) {
  // A newer request, a dismissal, a document switch or a caret move since makes it stale.
  if (completionToken_ != core_.completionRequestToken || caret != core_.selection.location) return;
  // An answer without a context closes a popup left from an earlier one.
  if (context)
    showCompletion(*context);
  else
    dismissCompletion();
}

void VorelTextView::showCompletion(const CompletionEngine::Context& context) {
  // Kept for applyCompletion, which needs the range to replace when a candidate is committed
  // later.
  completionContext_ = context;
  CompletionPopupView* popup = completionPopup_ ? completionPopup_.data() : makeCompletionPopup();
  // The order matters: update sets the items and the width from which the position is computed.
  // The popup hangs from the start of the replaced range, not from the caret.
  popup->update(context.items, context.prefix);
  positionCompletionPopup(*popup, context.replaceRange.location);
  popup->show();
  popup->raise();
  // The open diagnostic panel stays in front.
  if (DiagnosticDetailView* panel = detailView()) panel->raise();
}

// The popup stays hidden until showCompletion has filled and placed it. Its callbacks hold guarded
// pointers, so they do nothing once the text view is gone.
CompletionPopupView* VorelTextView::makeCompletionPopup() {
  auto* popup = new CompletionPopupView(this);
  popup->hide();
  popup->onCommit = [self = QPointer<VorelTextView>(this)](const CompletionItem& item) {
    if (self) self->applyCompletion(item);
  };
  popup->onDismiss = [self = QPointer<VorelTextView>(this)] {
    if (self) self->dismissCompletion();
  };
  completionPopup_ = popup;
  return popup;
}

void VorelTextView::positionCompletionPopup(CompletionPopupView& popup, qint64 offset) {
  const QRectF bounds(0, 0, width(), boundsHeight());
  const std::optional<QRectF> frame = completionPopupFrame(core_.caretRect(offset), popup.items().size(), popup.currentWidth(), bounds);
  // Without a caret box the popup keeps its last geometry.
  if (!frame) return;
  // The frame is stored in text coordinates, while the widget gets it less the scroll offset: y =
  // 500.4 with scrollY_ = 120 places the popup at 380.
  completionFrame_ = *frame;
  popup.setGeometry(QRect(QPoint(int(std::lround(frame->x())), int(std::lround(frame->y() - scrollY_))),
                          QSize(int(std::lround(frame->width())), int(std::lround(frame->height())))));
}

// Also works without a popup, when it just invalidates a pending request. The member is cleared
// before the widget is touched, so a nested call finds nothing left to close.
void VorelTextView::dismissCompletion() {
  ++core_.completionRequestToken;
  completionRequester_->cancel();
  completionContext_.reset();
  CompletionPopupView* popup = completionPopup_;
  completionPopup_ = nullptr;
  if (!popup) return;
  popup->onCommit = nullptr;
  popup->onDismiss = nullptr;
  popup->hide();
  // It may be the popup's own click or commit that ended it.
  popup->deleteLater();
}

void VorelTextView::applyCompletion(const CompletionItem& item) {
  // Copied first, because dismissCompletion resets the context.
  const std::optional<TextRange> replace =
      completionContext_ ? std::optional<TextRange>(completionContext_->replaceRange) : std::nullopt;
  dismissCompletion();
  if (!replace || !core_.presentedDocument) return;
  if (!hasFocus()) setFocus(Qt::OtherFocusReason);
  // An earlier candidate's tab stops end here; this one may start a session of its own below.
  core_.snippetSession.reset();
  // A candidate is an undo step of its own, never part of the typing before it.
  core_.closeTypingUndoGroup();
  const qint64 length = core_.presentedDocument->storage().length();
  // Clamped to the document's current length: in a text of 10 units, a range {8, 5} becomes {8,
  // 2}.
  const qint64 from = std::clamp<qint64>(replace->location, 0, length);
  const TextRange range{from, std::clamp<qint64>(replace->length, 0, length - from)};
  const TextRange put = core_.replaceCharacters(range, item.applyText);
  core_.pendingCompletionRefresh = !item.tabStops.isEmpty() || item.applyText.endsWith(u':') ||
                                   item.applyText.endsWith(u'=') || item.applyText.endsWith(u'/');
  QList<TextRange> stops;
  for (const TextRange& stop : item.tabStops) {
    // Stops count from the start of the inserted text. With text put at {100, 8}, a stop {5, 6}
    // becomes {105, 3}, one at 8 is an empty stop after the text, and one at 9 is skipped.
    if (stop.location > put.length) continue;
    stops.append(TextRange{put.location + stop.location, std::max<qint64>(0, std::min(stop.length, put.length - stop.location))});
  }
  // The first stop is selected so that typing replaces it; without stops the caret goes behind the
  // inserted text. Anchor, head and selection are set together and must agree before
  // afterSelectionChange runs.
  if (!stops.isEmpty()) {
    core_.snippetSession = SnippetSession{stops, 0};
    core_.selectionAnchor = stops.first().location;
    core_.selectionHead = stops.first().location + stops.first().length;
    core_.selection = stops.first();
  } else {
    core_.selectionAnchor = core_.selectionHead = put.location + put.length;
    core_.selection = TextRange{put.location + put.length, 0};
  }
  core_.afterSelectionChange(true, false, true);
}

// Returns true when the key is used up here, and false when its normal action should still run,
// even if the popup or the session was ended on the way.
bool VorelTextView::completionKey(QKeyEvent* event) {
  const bool shown = isCompletionShown();
  const bool session = core_.snippetSession.has_value();
  if (!shown && !session) return false;
  const int key = event->key();
  // Keypad Enter carries this modifier, as do the arrow keys on macOS; without the mask they would
  // not count as plain.
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  const bool plain = modifiers == Qt::NoModifier;
  auto endAll = [&] {
    if (shown) dismissCompletion();
    core_.snippetSession.reset();
  };
  CompletionPopupView* popup = completionPopup_;
  if ((key == Qt::Key_Up || key == Qt::Key_Down) && plain) {
    if (!shown) return false;
    // The selection stops at both ends: Down on row 4 of 5 stays there. The key is used up even
    // then, so the caret does not move under the popup.
    const int count = int(popup->items().size());
    if (count > 0)
      popup->selectRow(key == Qt::Key_Up ? std::max(popup->selectedIndex() - 1, 0)
                                         : std::min(popup->selectedIndex() + 1, count - 1));
    return true;
  }
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && plain) {
    if (!shown) return false;
    popup->commitSelection();
    return true;
  }
  if (key == Qt::Key_Tab && plain) {
    // With a session Tab walks its stops (the normal action); a shown popup just closes.
    if (session) {
      if (shown) dismissCompletion();
      return false;
    }
    // Without a session the popup must be shown, or the first check would have returned, so the
    // pointer is not null.
    popup->commitSelection();
    return true;
  }
  // Shift is part of this key, so it is not tested for being plain.
  if (key == Qt::Key_Backtab) {
    if (session && shown) dismissCompletion();
    return false;
  }
  if (key == Qt::Key_Escape && plain) {
    // With only a session active, Escape keeps its normal action and the session stays.
    if (!shown) return false;
    endAll();
    return true;
  }
  const bool shiftReturn = (key == Qt::Key_Return || key == Qt::Key_Enter) && modifiers == Qt::ShiftModifier;
  const bool moveLines = (key == Qt::Key_Up || key == Qt::Key_Down) && modifiers == Qt::AltModifier;
  const bool newlineIgnoringField = key == Qt::Key_O && modifiers == Qt::MetaModifier;
  // These keys end the popup and the session but still do their normal work, hence the false
  // below. On macOS the Meta modifier is the Control key.
  if (shiftReturn || moveLines || newlineIgnoringField) endAll();
  return false;
}
