/*
 * Builds the row once and then redraws it in one place, refresh(), which reads zoom, page and fit
 * lock from PreviewState and the rest from what setChrome() and setPageCount() stored. The zoom
 * and fit operations only change PreviewState, whose signals bring refresh() back. Zoom and page
 * edits run through small editor objects: begin fills the field, typing updates the editor's
 * input, and Return or loss of focus commits. A committed zoom goes into the state, while a
 * committed page leaves as the pageRequested signal.
 */
#include "ui/preview/preview_toolbar.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolButton>

#include "core/preview/preview_state.h"
#include "ui/preview/preview_colors.h"
#include "ui/preview/preview_sync_button.h"
#include "ui/symbols/symbol_catalog.h"

namespace {

constexpr int kItemSpacing = 12;
constexpr int kZoomSpacing = 8;
constexpr int kDetachedHeight = 28;

QFont pixelFont(int pixels, bool medium = false) {
  QFont font;
  font.setPixelSize(pixels);
  if (medium) font.setWeight(QFont::Medium);
  return font;
}

void setTextColour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, colour);
  palette.setColor(QPalette::Text, colour);
  widget->setPalette(palette);
}

QLineEdit* makeField(QWidget* parent, int pixels, bool medium) {
  auto* field = new QLineEdit(parent);
  field->setFrame(false);
  field->setAlignment(Qt::AlignCenter);
  field->setFont(pixelFont(pixels, medium));
  field->setPlaceholderText(QString());
  return field;
}

}  // namespace

PreviewToolbar::PreviewToolbar(PreviewState* state, PreviewController* controller, AppSettings* settings,
                               bool pageControl, QWidget* parent)
    : QWidget(parent), state_(state), pageControl_(pageControl) {
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Window);
  row_ = new QHBoxLayout(this);
  row_->setSpacing(kItemSpacing);

  auto* zoom = new QWidget(this);
  auto* zoomRow = new QHBoxLayout(zoom);
  zoomRow->setContentsMargins(0, 0, 0, 0);
  zoomRow->setSpacing(kZoomSpacing);
  zoomOut_ = makeButton(QString());
  zoomIn_ = makeButton(QString());
  readout_ = new QStackedWidget(zoom);
  // One width for both the label and the field, so the neighbouring buttons stay put when the text
  // changes or editing starts.
  readout_->setFixedWidth(44);
  readout_->setToolTip(tr("Double-click to edit zoom"));
  zoomLabel_ = new QLabel(readout_);
  zoomLabel_->setAlignment(Qt::AlignCenter);
  zoomLabel_->setFont(pixelFont(12));
  zoomLabel_->installEventFilter(this);
  zoomField_ = makeField(readout_, 12, false);
  zoomField_->installEventFilter(this);
  readout_->addWidget(zoomLabel_);
  readout_->addWidget(zoomField_);
  fit_ = makeButton(QString());
  zoomRow->addWidget(zoomOut_);
  zoomRow->addWidget(readout_);
  zoomRow->addWidget(zoomIn_);
  zoomRow->addSpacing(4);
  zoomRow->addWidget(fit_);
  row_->addWidget(zoom);
  row_->addStretch(1);

  window_ = makeButton(QString());
  lock_ = makeButton(QString());
  sync_ = new PreviewSyncButton(controller, settings, this);
  auto* separator = new QFrame(this);
  separator->setFrameShape(QFrame::VLine);
  separator->setFrameShadow(QFrame::Plain);
  separator->setFixedSize(1, 16);
  setTextColour(separator, secondaryLabelColor(palette()));
  exportSeparator_ = separator;
  export_ = makeButton(tr("Export PDF (Ctrl+E)"));
  // Drawn a point higher than its place.
  auto* exportHolder = new QWidget(this);
  auto* exportBox = new QHBoxLayout(exportHolder);
  exportBox->setContentsMargins(0, 0, 0, 2);
  // The layout makes export_ a child of the holder; refresh() and items() rely on this when they
  // reach the holder through export_->parentWidget().
  exportBox->addWidget(export_);
  // The holder is as high as the button's hint, so the bottom margin is taken from the button:
  // with a hint of 20 it gets 0 to 18, whose middle is 9 instead of 10.
  exportHolder->setFixedHeight(export_->sizeHint().height());
  for (QWidget* item : {static_cast<QWidget*>(window_), static_cast<QWidget*>(lock_), static_cast<QWidget*>(sync_),
                        exportSeparator_, exportHolder})
    row_->addWidget(item, 0, Qt::AlignVCenter);

  // Never added to row_: placePageDisplay() positions it by hand, so its centre doesn't depend on
  // how wide the two button groups are.
  pageDisplay_ = new QWidget(this);
  auto* pageRow = new QHBoxLayout(pageDisplay_);
  pageRow->setContentsMargins(0, 0, 0, 0);
  pageRow->setSpacing(4);
  pageLabel_ = new QLabel(pageDisplay_);
  pageLabel_->setFont(pixelFont(13, true));
  setTextColour(pageLabel_, secondaryLabelColor(palette()));
  pageRow->addWidget(pageLabel_);
  pageEditorView_ = new QWidget(pageDisplay_);
  auto* editorRow = new QHBoxLayout(pageEditorView_);
  editorRow->setContentsMargins(0, 0, 0, 0);
  editorRow->setSpacing(4);
  auto* pageWord = new QLabel(tr("Page"), pageEditorView_);
  pageWord->setFont(pixelFont(13, true));
  setTextColour(pageWord, secondaryLabelColor(palette()));
  pageField_ = makeField(pageEditorView_, 13, true);
  pageField_->setFixedWidth(26);
  pageField_->installEventFilter(this);
  pageOf_ = new QLabel(pageEditorView_);
  pageOf_->setFont(pixelFont(13, true));
  setTextColour(pageOf_, secondaryLabelColor(palette()));
  editorRow->addWidget(pageWord);
  editorRow->addWidget(pageField_);
  editorRow->addWidget(pageOf_);
  pageRow->addWidget(pageEditorView_);
  pageEditorView_->hide();
  if (pageControl_) {
    pageLabel_->setToolTip(tr("Click to jump to a page"));
    pageLabel_->setCursor(Qt::PointingHandCursor);
    pageLabel_->installEventFilter(this);
  } else {
    // The plain page text takes no clicks.
    pageDisplay_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }

  connect(zoomOut_, &QToolButton::clicked, this, &PreviewToolbar::zoomOut);
  connect(zoomIn_, &QToolButton::clicked, this, &PreviewToolbar::zoomIn);
  connect(fit_, &QToolButton::clicked, this, &PreviewToolbar::requestFit);
  connect(zoomField_, &QLineEdit::returnPressed, this, &PreviewToolbar::commitZoomEdit);
  connect(pageField_, &QLineEdit::returnPressed, this, &PreviewToolbar::commitPageEdit);
  // textEdited fires for typing but not for setText(), so filling a field when an edit begins
  // doesn't write back into the editor.
  connect(zoomField_, &QLineEdit::textEdited, this, [this](const QString& text) { zoomEditor_.input = text; });
  connect(pageField_, &QLineEdit::textEdited, this, [this](const QString& text) { pageEditor_.input = text; });
  connect(window_, &QToolButton::clicked, this, [this] {
    if (actions_.onToggleWindow) actions_.onToggleWindow();
  });
  connect(lock_, &QToolButton::clicked, this, [this] {
    if (actions_.onToggleLock) actions_.onToggleLock();
  });
  connect(export_, &QToolButton::clicked, this, [this] {
    if (actions_.onExport) actions_.onExport();
  });
  connect(state_, &PreviewState::scaleFactorChanged, this, &PreviewToolbar::refresh);
  connect(state_, &PreviewState::fitLockedChanged, this, &PreviewToolbar::refresh);
  connect(state_, &PreviewState::currentPageIndexChanged, this, &PreviewToolbar::refresh);
  // Comes last because refresh() touches nearly every widget made above.
  refresh();
}

QToolButton* PreviewToolbar::makeButton(const QString& help) {
  auto* button = new QToolButton(this);
  button->setAutoRaise(true);
  button->setIconSize(QSize(13, 13));
  button->setToolTip(help);
  // Clicking a button doesn't move the keyboard focus to it.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

// Replaces all three callbacks together, so one left empty here hides its button even if an
// earlier call had set it.
void PreviewToolbar::setChrome(bool detached, bool locked, PreviewToolbarActions actions) {
  detached_ = detached;
  locked_ = locked;
  actions_ = std::move(actions);
  refresh();
}

void PreviewToolbar::setPageCount(qsizetype count) {
  pageCount_ = count;
  refresh();
}

QWidget* PreviewToolbar::zoomReadout() const { return readout_; }

// The stretch has no widget and is skipped, and the zoom group counts as one item. isHidden() is
// false for a widget that merely waits for its window to be shown, so the list is also right
// before that. The export button stands in for its holder.
QList<QWidget*> PreviewToolbar::items() const {
  QList<QWidget*> shown;
  for (int i = 0; i < row_->count(); ++i) {
    QWidget* item = row_->itemAt(i)->widget();
    if (!item || item->isHidden()) continue;
    if (item == export_->parentWidget())
      shown.append(export_);
    else
      shown.append(item);
  }
  return shown;
}

void PreviewToolbar::refresh() {
  if (detached_) {
    row_->setContentsMargins(12, 0, 12, 0);
    setFixedHeight(kDetachedHeight);
  } else {
    row_->setContentsMargins(12, 6, 12, 6);
    // setFixedHeight() sets both the minimum and the maximum, so both must be released when the
    // row is no longer detached.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
  }
  const QPalette& colours = palette();
  const QColor primary = primaryLabelColor(colours), secondary = secondaryLabelColor(colours);
  const QColor accent = accentColor(colours);
  zoomOut_->setIcon(SymbolCatalog::icon(u"minus.magnifyingglass", primary, 13));
  zoomIn_->setIcon(SymbolCatalog::icon(u"plus.magnifyingglass", primary, 13));
  const bool fitLocked = state_->isFitLocked();
  fit_->setIcon(SymbolCatalog::icon(u"arrow.up.left.and.arrow.down.right", fitLocked ? accent : primary, 13));
  fit_->setToolTip(fitButtonHelp(fitLocked));
  zoomLabel_->setText(zoomReadoutText(state_->scaleFactor()));
  // The cast gives both branches of the conditional one type, QWidget*.
  readout_->setCurrentWidget(zoomEditor_.isEditing ? static_cast<QWidget*>(zoomField_) : zoomLabel_);

  window_->setVisible(bool(actions_.onToggleWindow));
  window_->setIcon(SymbolCatalog::icon(u"macwindow", detached_ ? accent : secondary, 13));
  window_->setToolTip(detached_ ? tr("Return preview to the main window") : tr("Open preview in a separate window"));
  lock_->setVisible(bool(actions_.onToggleLock));
  lock_->setIcon(SymbolCatalog::icon(locked_ ? u"lock.fill" : u"lock.open", locked_ ? accent : secondary, 13));
  lock_->setToolTip(locked_ ? tr("Unlock Preview") : tr("Lock Preview to This File"));
  exportSeparator_->setVisible(bool(actions_.onExport));
  // The holder is hidden rather than the button, since a visible empty holder would still take a
  // place and spacing in the row.
  export_->parentWidget()->setVisible(bool(actions_.onExport));
  export_->setIcon(SymbolCatalog::icon(u"square.and.arrow.up", secondary, 13));

  pageDisplay_->setVisible(pageCount_ > 0);
  pageLabel_->setText(pageText(state_->currentPageIndex(), pageCount_));
  pageOf_->setText(tr("of %1").arg(QString::number(qint64(pageCount_))));
  pageLabel_->setVisible(!pageEditor_.isEditing);
  pageEditorView_->setVisible(pageEditor_.isEditing);
  // Must follow the text and visibility changes above, because the position is computed from the
  // size hint they produce.
  placePageDisplay();
}

// Centres the page text on the whole row and lifts it above the other widgets. In a row of 600 by
// 28, a hint of 80 by 20 is placed at left 260, top 4.
void PreviewToolbar::placePageDisplay() {
  pageDisplay_->adjustSize();
  QRect frame(QPoint(), pageDisplay_->sizeHint());
  frame.moveCenter(rect().center());
  pageDisplay_->setGeometry(frame);
  pageDisplay_->raise();
}

void PreviewToolbar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placePageDisplay();
}

void PreviewToolbar::zoomIn() { state_->setScaleFactor(zoomedIn(state_->scaleFactor())); }

void PreviewToolbar::zoomOut() { state_->setScaleFactor(zoomedOut(state_->scaleFactor())); }

void PreviewToolbar::requestFit() { state_->requestFit(); }

void PreviewToolbar::beginZoomEdit() {
  zoomEditor_.begin(state_->scaleFactor());
  zoomField_->setText(zoomEditor_.input);
  // Brings the field to the front of the stack before it takes the focus. The text is then
  // selected, so typing replaces the old value.
  refresh();
  zoomField_->setFocus(Qt::OtherFocusReason);
  zoomField_->selectAll();
}

// Return and loss of focus both lead here. After Return, refresh() swaps the field for the label
// and the field loses focus; eventFilter() checks isEditing so that this doesn't commit a second
// time. Without a value the scale stays as it was.
void PreviewToolbar::commitZoomEdit() {
  const std::optional<double> zoom = zoomEditor_.commit();
  refresh();
  if (zoom) state_->setScaleFactor(*zoom);
}

void PreviewToolbar::beginPageEdit() {
  // The editor may refuse to begin; nothing is then shown and no signal is sent.
  if (!pageControl_ || !pageEditor_.begin(state_->currentPageIndex(), pageCount_)) return;
  pageField_->setText(pageEditor_.input);
  refresh();
  pageField_->setFocus(Qt::OtherFocusReason);
  pageField_->selectAll();
  Q_EMIT pageEditingChanged(true);
}

void PreviewToolbar::commitPageEdit() {
  if (!pageEditor_.isEditing) return;
  const std::optional<qsizetype> page = pageEditor_.commit(pageCount_);
  refresh();
  // Listeners hear that editing has ended before they are asked to go to the page.
  Q_EMIT pageEditingChanged(false);
  if (page) Q_EMIT pageRequested(*page);
}

void PreviewToolbar::cancelPageEdit() {
  if (!pageEditor_.isEditing) return;
  // Must come before refresh(): hiding the field can make it lose focus, which calls
  // commitPageEdit(), and only the ended edit keeps that call from committing the text just given
  // up.
  pageEditor_.cancel();
  refresh();
  Q_EMIT pageEditingChanged(false);
}

bool PreviewToolbar::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched == zoomLabel_ && type == QEvent::MouseButtonDblClick) {
    beginZoomEdit();
    return true;
  }
  if (watched == pageLabel_ && type == QEvent::MouseButtonPress) {
    beginPageEdit();
    return true;
  }
  // Not consumed: the field still needs the event for its own handling, so control goes on to the
  // base class.
  if (type == QEvent::FocusOut) {
    if (watched == zoomField_ && zoomEditor_.isEditing) commitZoomEdit();
    if (watched == pageField_) commitPageEdit();
  }
  // Consumed, so the Escape that cancels a page edit does nothing else in the field.
  if (watched == pageField_ && type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    cancelPageEdit();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}
