/*
 * Builds the strip once in the constructor and then lets signals and two setters change it. The
 * badge redraws itself when the Vim model reports a new mode, and the word label passes new
 * document text to its counter and shows the count that comes back. A format button carries its
 * action as a dynamic property, which is how formatButton() finds it again. The formatting group
 * is hidden and shown, whereas the word label is created and deleted, so its counting stops with
 * it.
 */
#include "ui/window/editor_bottom_bar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/compile/document_model.h"
#include "core/editor/format_actions.h"
#include "core/editor/services/editor_controllers.h"
#include "core/editor/services/named_colors.h"
#include "core/window/vim_state_model.h"
#include "render/editor/appearance.h"
#include "render/editor/qt_color.h"
#include "ui/preview/preview_colors.h"
#include "ui/symbols/symbol_catalog.h"

namespace {

QColor badgeOrange() { return toQColor(namedColor(NamedColor::orange), Appearance::isDark()); }

}  // namespace

VimModeBadge::VimModeBadge(VimStateModel& model, QWidget* parent) : QLabel(parent), model_(model) {
  QFont font(QStringLiteral("monospace"));
  font.setStyleHint(QFont::Monospace);
  font.setPointSizeF(9.5);
  font.setWeight(QFont::DemiBold);
  setFont(font);
  setContentsMargins(6, 2, 6, 2);
  connect(&model_, &VimStateModel::modeChanged, this, &VimModeBadge::refresh);
  refresh();
}

// Text and ink come from the mode together, so a linewise visual mode gives V-LINE in orange and
// any other visual mode VISUAL in the same orange. Without a mode the badge is hidden and the last
// text and ink stay.
void VimModeBadge::refresh() {
  const std::optional<VimMode>& mode = model_.mode();
  // Without a parent yet, showing would open a window of its own; it shows with its parent.
  if (!mode || parentWidget()) setVisible(mode.has_value());
  if (!mode) return;
  switch (mode->kind) {
    case VimMode::Kind::normal:
      setText(QStringLiteral("NORMAL"));
      ink_ = secondaryLabelColor(palette());
      break;
    case VimMode::Kind::insert:
      setText(QStringLiteral("INSERT"));
      ink_ = accentColor(palette());
      break;
    case VimMode::Kind::visual:
      setText(mode->linewise ? QStringLiteral("V-LINE") : QStringLiteral("VISUAL"));
      ink_ = badgeOrange();
      break;
  }
  // The ink goes into WindowText, the role a label draws its text with, while paintEvent() reads
  // ink_ itself for the capsule.
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, ink_);
  setPalette(colours);
  update();
}

void VimModeBadge::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor fill = ink_;
  fill.setAlphaF(0.13f);
  // The half-point inset keeps the antialiased edge inside the widget: a 60 by 20 badge gets a 59
  // by 19 box with a corner radius of 9.5.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath capsule;
  capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
  painter.fillPath(capsule, fill);
  // The painter must end here, because QLabel::paintEvent() opens its own on the same widget and
  // Qt allows one at a time. The capsule is painted first so that the text lies on top.
  painter.end();
  QLabel::paintEvent(event);
}

WordCountLabel::WordCountLabel(DocumentModel& document, QWidget* parent) : QLabel(parent) {
  QFont font = this->font();
  font.setPointSizeF(11);
  setFont(font);
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, secondaryLabelColor(colours));
  setPalette(colours);
  const auto show = [this] { setText(tr("%1 words").arg(counter_.count())); };
  connect(&counter_, &WordCounter::countChanged, this, show);
  connect(&document, &DocumentModel::textChanged, this, [this](const QString& text) { counter_.recount(text); });
  // Gives the label its text before any countChanged arrives. The connections above are already
  // made, so a count reported by the first recount reaches the label too.
  show();
  counter_.recount(document.text());
}

EditorBottomBar::EditorBottomBar(const Inputs& inputs, QWidget* parent) : QWidget(parent), inputs_(inputs) {
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Window);
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(12, 7, 12, 6);  // the first point is the divider's
  row_->setSpacing(10);
  if (inputs_.vimState) {
    badge_ = new VimModeBadge(*inputs_.vimState, this);
    row_->addWidget(badge_);
  }
  formatting_ = new QWidget;
  auto* group = new QHBoxLayout(formatting_);
  group->setContentsMargins(0, 0, 0, 0);
  group->setSpacing(0);
  const QColor ink = primaryLabelColor(palette());
  int index = 0;
  // The same seven buttons, in the same order, as the editor's own format table.
  for (const FormatActions::FormatButton& spec : FormatActions::formatButtons()) {
    // True once, before the fourth button, so the divider separates the first three buttons from
    // the rest.
    if (index++ == 3) {
      auto* divider = new QWidget;
      divider->setFixedSize(1, 14);
      divider->setAutoFillBackground(true);
      QPalette colours = divider->palette();
      QColor line = ink;
      line.setAlphaF(0.15f);
      colours.setColor(QPalette::Window, line);
      divider->setPalette(colours);
      group->addSpacing(4);
      group->addWidget(divider);
      group->addSpacing(4);
    }
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    // Without focus on click, the keyboard stays with the editor whose text the button formats.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedWidth(20);
    button->setIconSize(QSize(13, 13));
    button->setIcon(SymbolCatalog::icon(QString::fromLatin1(spec.symbol), ink, 13));
    button->setToolTip(QString::fromLatin1(spec.label));
    button->setProperty("formatAction", int(spec.action));
    const EditorFormatAction action = spec.action;
    // The lambda keeps copies of the pointer and the action, not of perform, so a click uses
    // whatever closure the controller holds at that moment.
    EditorFormatController* formats = inputs_.formats;
    connect(button, &QToolButton::clicked, this, [formats, action] {
      if (formats && formats->perform) formats->perform(action);
    });
    group->addWidget(button);
  }
  row_->addWidget(formatting_);
  row_->addStretch(1);
  // Runs after formatting_ has joined the row: made visible without a parent, it would open as a
  // window of its own.
  setShowFormatting(inputs_.showFormatting);
  setShowWordCount(inputs_.showWordCount);
}

QToolButton* EditorBottomBar::formatButton(int action) const {
  for (QToolButton* button : formatting_->findChildren<QToolButton*>())
    if (button->property("formatAction").toInt() == action) return button;
  return nullptr;
}

void EditorBottomBar::setShowFormatting(bool on) {
  inputs_.showFormatting = on;
  formatting_->setVisible(on);
}

void EditorBottomBar::setShowWordCount(bool on) {
  inputs_.showWordCount = on;
  // A request for the state already in place does nothing, so there is never a second label.
  // Without a document the wish is stored but no label is made.
  if (on == (wordCount_ != nullptr) || !inputs_.document) return;
  if (on) {
    wordCount_ = new WordCountLabel(*inputs_.document);
    // Appended after the stretch, which puts the label at the trailing end however often it is
    // removed and made again.
    row_->addWidget(wordCount_);
  } else {
    delete wordCount_;
    wordCount_ = nullptr;
  }
}

void EditorBottomBar::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QPainter painter(this);
  QColor divider = palette().color(QPalette::WindowText);
  divider.setAlphaF(0.15f);
  painter.fillRect(QRect(0, 0, width(), 1), divider);
}
