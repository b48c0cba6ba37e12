#include "ui/editor/vorel_text_view.h"

#include <QFocusEvent>
#include <QPainter>
#include <QResizeEvent>

#include "core/editor/services/named_colors.h"
#include "core/workspace/open_document.h"
#include "render/editor/appearance.h"
#include "render/editor/editor_font.h"
#include "render/editor/line_typesetter.h"
#include "render/editor/qt_color.h"
#include "ui/editor/caret_view.h"

VorelTextView::VorelTextView(const QString& text, const QFont& font, QWidget* parent)
    : QWidget(parent),
      font_(font),
      typesetter_(std::make_unique<FontTypesetter>(font)),
      core_(text, ::editorFontKey(font), font.pointSizeF()),
      caretView_(new CaretView(this)),
      dropCaretView_(new CaretView(this)) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::IBeamCursor);
  const bool dark = isDarkAppearance();
  background_ = toQColor(namedColor(NamedColor::textBackground), dark);

  caretView_->setColor(toQColor(namedColor(NamedColor::systemBlue), dark));
  caretView_->hide();
  caretView_->startBlink();
  dropCaretView_->setColor(toQColor(namedColor(NamedColor::controlAccent), dark));
  dropCaretView_->hide();
  dropCaretView_->raise();
  // Dropped files, spell checking and the Vim engine join in their own changes.

  core_.setHost(this);
  core_.setTypesetter(typesetter_.get());
  applyThemeColors();
  core_.rebuildLines();
}

VorelTextView::~VorelTextView() {
  core_.setHost(nullptr);
  core_.setTypesetter(nullptr);
}

UndoManager* VorelTextView::undoManager() const {
  return core_.presentedDocument ? &core_.presentedDocument->undoManager() : nullptr;
}

void VorelTextView::setEditorFont(const QFont& font) {
  if (font == font_) return;
  font_ = font;
  auto next = std::make_unique<FontTypesetter>(font);
  core_.setTypesetter(next.get());
  typesetter_ = std::move(next);
  const QString key = ::editorFontKey(font);
  if (key != core_.fontKey()) {
    core_.setFontKey(key);
    return;
  }
  // Another font under the same key (another weight, say) still needs its own lines.
  core_.rebuildLines();
  updateCaret();
  update();
}

bool VorelTextView::isDarkAppearance() const { return Appearance::isDark(); }

void VorelTextView::applyThemeColors() {
  const bool dark = isDarkAppearance();
  const EditorTheme& theme = core_.theme();
  background_ = toQColor(theme.background, dark);
  caretView_->setColor(toQColor(theme.caret, dark));
  update();
}

void VorelTextView::linesDidChange() { update(); }

void VorelTextView::updateCaret() { caretView_->startBlink(); }

void VorelTextView::markForDisplay() { update(); }

void VorelTextView::appearanceDidChange() {
  applyThemeColors();
  core_.rebuildLines();
  update();
}

bool VorelTextView::event(QEvent* event) {
  if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
    appearanceDidChange();
  return QWidget::event(event);
}

void VorelTextView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), background_);
}

void VorelTextView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  core_.setBoundsWidth(event->size().width());
}

void VorelTextView::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  updateCaret();
  if (core_.onFocusChange) core_.onFocusChange(true);
}

void VorelTextView::focusOutEvent(QFocusEvent* event) {
  caretView_->hide();
  core_.closeTypingUndoGroup();
  if (core_.onFocusChange) core_.onFocusChange(false);
  QWidget::focusOutEvent(event);
}
