/*
 * Keeps the bar and the search controller in step. Typing goes to the controller, whose signals
 * come back to update the fields, the match text, the buttons and the replace row. Closing takes
 * the same route: Escape and the close button just call hide() on the controller, and
 * visibilityDidChange() then starts the slide that ends in hiding the widget. While the controller
 * is visible, a filter on the whole application watches for Shift+Return.
 */
#include "ui/window/find_bar.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>
#include <limits>

#include "core/editor/services/search_controller.h"
#include "ui/preview/preview_colors.h"
#include "ui/symbols/symbol_catalog.h"

namespace {

// These buttons never take focus, so a click leaves the cursor in the field being typed in.
QToolButton* borderlessButton(const QString& tip) {
  auto* button = new QToolButton;
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setToolTip(tip);
  button->setIconSize(QSize(13, 13));
  return button;
}

QLineEdit* plainField(const QString& placeholder) {
  auto* field = new QLineEdit;
  field->setPlaceholderText(placeholder);
  // Pasted text is taken whole, not cut at the default 32767 units.
  field->setMaxLength(std::numeric_limits<int>::max());
  return field;
}

// A line or text edit being typed in; the source editor is none of these.
bool isTextField(const QWidget* widget) {
  return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
         qobject_cast<const QPlainTextEdit*>(widget);
}

}  // namespace

FindBar::FindBar(VorelSearchController& search, QWidget* parent) : QWidget(parent), search_(search) {
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Window);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(12, 6, 12, 7);  // the last point is the separator's
  stack->setSpacing(4);

  auto* findRow = new QHBoxLayout;
  findRow->setSpacing(8);
  disclosure_ = borderlessButton(tr("Show Replace"));
  magnifier_ = new QLabel;
  findField_ = plainField(tr("Find"));
  matchLabel_ = new QLabel;
  QFont caption = matchLabel_->font();
  caption.setPointSizeF(caption.pointSizeF() * 0.85);
  matchLabel_->setFont(caption);
  previous_ = borderlessButton(tr("Previous Match"));
  // A button's shortcut works just while the button is visible and enabled, so refreshMatches()
  // also turns this one off when there are no matches.
  previous_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G));
  next_ = borderlessButton(tr("Next Match"));
  next_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  close_ = borderlessButton(tr("Close"));
  // Escape in the editor closes the bar through the editor; here only from the bar's own fields,
  // so that the editor keeps its Escape for itself.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
  connect(escape, &QShortcut::activated, this, [this] { search_.hide(); });
  findRow->addWidget(disclosure_);
  findRow->addWidget(magnifier_);
  findRow->addWidget(findField_, 1);
  findRow->addWidget(matchLabel_);
  findRow->addWidget(previous_);
  findRow->addWidget(next_);
  findRow->addWidget(close_);
  stack->addLayout(findRow);

  replaceRow_ = new QWidget;
  auto* replaceRow = new QHBoxLayout(replaceRow_);
  replaceRow->setContentsMargins(0, 0, 0, 0);
  replaceRow->setSpacing(8);
  replaceSymbol_ = new QLabel;
  replaceField_ = plainField(tr("Replace"));
  replace_ = new QPushButton(tr("Replace"));
  replaceAll_ = new QPushButton(tr("Replace All"));
  for (QPushButton* button : {replace_, replaceAll_}) {
    button->setFocusPolicy(Qt::NoFocus);
    QFont small = button->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    button->setFont(small);
  }
  replaceRow->addSpacing(18);
  replaceRow->addWidget(replaceSymbol_);
  replaceRow->addWidget(replaceField_, 1);
  replaceRow->addWidget(replace_);
  replaceRow->addWidget(replaceAll_);
  stack->addWidget(replaceRow_);

  findField_->setText(search_.query());
  replaceField_->setText(search_.replacement());
  // textEdited reports typing but not setText(), so text written into the field from the
  // controller does not come back as an edit.
  connect(findField_, &QLineEdit::textEdited, this, [this](const QString& text) { search_.setQuery(text); });
  connect(replaceField_, &QLineEdit::textEdited, this, [this](const QString& text) { search_.setReplacement(text); });
  connect(&search_, &VorelSearchController::queryChanged, this, [this] {
    // Compared first because setText() moves the cursor to the end and clears the undo history,
    // which would disturb typing in the middle of a query.
    if (findField_->text() != search_.query()) findField_->setText(search_.query());
    refreshMatches();
  });
  connect(&search_, &VorelSearchController::replacementChanged, this, [this] {
    if (replaceField_->text() != search_.replacement()) replaceField_->setText(search_.replacement());
  });
  // A missing closure makes the action do nothing.
  connect(findField_, &QLineEdit::returnPressed, this, [this] {
    if (search_.goToNext) search_.goToNext();
  });
  connect(replaceField_, &QLineEdit::returnPressed, this, [this] {
    // The controller's replacement is current here, since each edit of the field has already been
    // passed to it.
    if (search_.doReplaceCurrent) search_.doReplaceCurrent(search_.replacement());
  });
  connect(previous_, &QToolButton::clicked, this, [this] {
    if (search_.goToPrevious) search_.goToPrevious();
  });
  connect(next_, &QToolButton::clicked, this, [this] {
    if (search_.goToNext) search_.goToNext();
  });
  connect(close_, &QToolButton::clicked, this, [this] { search_.hide(); });
  connect(disclosure_, &QToolButton::clicked, this, [this] { search_.setShowReplace(!search_.showReplace()); });
  connect(replace_, &QPushButton::clicked, this, [this] {
    if (search_.doReplaceCurrent) search_.doReplaceCurrent(search_.replacement());
  });
  connect(replaceAll_, &QPushButton::clicked, this, [this] {
    if (search_.doReplaceAll) search_.doReplaceAll(search_.replacement());
  });
  connect(&search_, &VorelSearchController::matchCountChanged, this, &FindBar::refreshMatches);
  connect(&search_, &VorelSearchController::currentMatchChanged, this, &FindBar::refreshMatches);
  connect(&search_, &VorelSearchController::showReplaceChanged, this, &FindBar::refreshReplaceRow);
  connect(&search_, &VorelSearchController::visibleChanged, this, &FindBar::visibilityDidChange);
  connect(&search_, &VorelSearchController::focusAndSelectAllTickChanged, this, &FindBar::focusAndSelect);

  refreshIcons();
  refreshMatches();
  refreshReplaceRow();
  // Shown with its parent; showing it here, before it has one, would open a window of its own.
  if (!search_.isVisible()) hide();
  // Needed for a bar built while the controller is already visible, as no visibleChanged comes to
  // start the filter.
  setMonitoring(search_.isVisible());
}

// Takes the filter off the application while this object is still a whole FindBar.
FindBar::~FindBar() { setMonitoring(false); }

QString FindBar::matchText(int current, int count, const QString& query) {
  // The count decides first; the query matters just when there are no matches, to tell a failed
  // search from an empty field.
  if (count >= 1) return tr("%1 of %2").arg(current).arg(count);
  if (!query.isEmpty()) return tr("No matches");
  return {};
}

void FindBar::visibilityDidChange() {
  const bool visible = search_.isVisible();
  // Follows the controller and not the animation, so Shift+Return is given up as soon as closing
  // starts, while the bar is still sliding out.
  setMonitoring(visible);
  slide(visible);
  if (!visible) return;
  // The field takes the keyboard once the bar is laid out, a turn later.
  const QPointer<QLineEdit> field(findField_);
  QMetaObject::invokeMethod(
      this, [field] { if (field && field->isVisible()) field->setFocus(Qt::ShortcutFocusReason); },
      Qt::QueuedConnection);
}

// The bar grows from and shrinks to the top edge while it fades; the editor below keeps the rest.
void FindBar::slide(bool in) {
  // The animation is made on first use and kept. Its value is the visible share of the bar, 0 to
  // 1, and drives both height and opacity.
  if (!animation_) {
    animation_ = new QVariantAnimation(this);
    animation_->setDuration(slideMs);
    animation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
      const double progress = value.toDouble();
      // The size hint is read at each step, so the slide adapts if the replace row opens
      // meanwhile. With a hint of 40, a progress of 0.5 caps the height at 20.
      setMaximumHeight(int(std::ceil(progress * sizeHint().height())));
      if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect())) fade->setOpacity(progress);
    });
    connect(animation_, &QVariantAnimation::finished, this, [this] {
      setGraphicsEffect(nullptr);
      // The cap must go when the slide ends, or the bar could not grow for the replace row.
      setMaximumHeight(QWIDGETSIZE_MAX);
      // The widget is hidden only now, so that it stays on screen while it shrinks. The controller
      // is asked for its present state.
      if (!search_.isVisible()) hide();
    });
  }
  // A slide reversed midway goes on from where it is: closed again at 0.6, the bar shrinks from
  // 0.6 instead of jumping to 1. This must be read before stop(), after which the state is no
  // longer Running.
  const double from = animation_->state() == QAbstractAnimation::Running ? animation_->currentValue().toDouble()
                                                                          : (in ? 0.0 : 1.0);
  // Stopping early does not emit finished, so the cleanup above does not run between two slides
  // and the opacity effect is reused.
  animation_->stop();
  if (in) show();
  // After show() this is still false if a parent is hidden; then no slide is started.
  if (!isVisible()) return;  // nothing to slide out of
  if (!graphicsEffect()) setGraphicsEffect(new QGraphicsOpacityEffect(this));
  animation_->setStartValue(from);
  animation_->setEndValue(in ? 1.0 : 0.0);
  animation_->start();
}

void FindBar::focusAndSelect() {
  findField_->setFocus(Qt::ShortcutFocusReason);
  const QPointer<QLineEdit> field(findField_);
  // The selection waits a turn and is made only if the field still has the focus, so it does not
  // select text in a field the user has already left.
  QMetaObject::invokeMethod(
      this, [field] { if (field && field->hasFocus()) field->selectAll(); }, Qt::QueuedConnection);
}

void FindBar::setMonitoring(bool on) {
  // Keeps installing and removing paired, since the constructor, the visibility change and the
  // destructor all call this.
  if (on == monitoring_) return;
  monitoring_ = on;
  if (on)
    qApp->installEventFilter(this);
  else
    qApp->removeEventFilter(this);
}

// Sees the events of all the application's objects on this thread while installed, so the cheapest
// test comes first and everything but the one key press is passed on with false.
bool FindBar::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  // Key_Return is the main key; the keypad's Enter has a code of its own and passes through.
  if (key->key() != Qt::Key_Return) return false;
  const Qt::KeyboardModifiers modifiers = key->modifiers();
  // Shift is required and Control or Alt rules the press out, which leaves those combinations to
  // the focused widget.
  if (!(modifiers & Qt::ShiftModifier) || (modifiers & (Qt::ControlModifier | Qt::AltModifier))) return false;
  QWidget* window = QApplication::activeWindow();
  QWidget* focus = window ? window->focusWidget() : nullptr;
  // The press reaches the focus widget first; its parents see it only if it is ignored.
  if (!focus || watched != focus || !isTextField(focus)) return false;
  if (search_.goToPrevious) search_.goToPrevious();
  // The press is consumed even when no closure is installed. Otherwise the find field would also
  // emit returnPressed and step forward to the next match.
  return true;
}

// Serves both the count and the current match signals, and the query's as well, because the text
// depends on all three: an emptied query has to clear "No matches" even if the count stays 0.
void FindBar::refreshMatches() {
  const int count = search_.matchCount();
  matchLabel_->setText(matchText(search_.currentMatch(), count, search_.query()));
  for (QWidget* control : {static_cast<QWidget*>(previous_), static_cast<QWidget*>(next_),
                           static_cast<QWidget*>(replace_), static_cast<QWidget*>(replaceAll_)})
    control->setEnabled(count != 0);
}

void FindBar::refreshReplaceRow() {
  // A hidden row adds nothing to the bar's size hint, so the bar's height follows this switch.
  replaceRow_->setVisible(search_.showReplace());
  const QColor secondary = secondaryLabelColor(palette());
  disclosure_->setIcon(
      SymbolCatalog::icon(search_.showReplace() ? u"chevron.down" : u"chevron.right", secondary, 11));
}

// The colours are drawn into the images, so a palette change needs new ones. The two labels hold
// plain pixmaps, which are made for the device pixel ratio at the time of the call.
void FindBar::refreshIcons() {
  const QPalette& colours = palette();
  const QColor secondary = secondaryLabelColor(colours);
  const double ratio = devicePixelRatioF();
  magnifier_->setPixmap(QPixmap::fromImage(SymbolCatalog::image(u"magnifyingglass", secondary, 13, ratio)));
  replaceSymbol_->setPixmap(QPixmap::fromImage(SymbolCatalog::image(u"arrow.2.squarepath", secondary, 13, ratio)));
  previous_->setIcon(SymbolCatalog::icon(u"chevron.up", primaryLabelColor(colours), 13));
  next_->setIcon(SymbolCatalog::icon(u"chevron.down", primaryLabelColor(colours), 13));
  close_->setIcon(SymbolCatalog::icon(u"xmark.circle.fill", secondary, 13));
  refreshReplaceRow();
}

// replaceSymbol_ stands for all the widgets that refreshIcons() touches because it is the last of
// them to be created; one added later in the constructor would still be null when this test
// passes.
void FindBar::changeEvent(QEvent* event) {
  // The first change comes from the constructor, before the icons' widgets exist.
  if (event->type() == QEvent::PaletteChange && replaceSymbol_) refreshIcons();
  QWidget::changeEvent(event);
}

void FindBar::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QPainter painter(this);
  QColor separator = palette().color(QPalette::WindowText);
  separator.setAlphaF(0.15f);
  // Drawn inside the bar's bottom margin, on the last row of the widget, so it moves with the
  // lower edge during a slide.
  painter.fillRect(QRect(0, height() - 1, width(), 1), separator);
}
