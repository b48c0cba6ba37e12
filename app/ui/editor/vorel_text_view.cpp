#include "ui/editor/vorel_text_view.h"

#include <QFocusEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QVariantAnimation>

#include "core/editor/line_geometry.h"
#include "core/editor/services/named_colors.h"
#include "core/workspace/open_document.h"
#include "render/editor/appearance.h"
#include "render/editor/editor_font.h"
#include "render/editor/line_fragment_view.h"
#include "render/editor/line_typesetter.h"
#include "render/editor/qt_color.h"
#include "ui/editor/caret_view.h"

VorelTextView::VorelTextView(const QString& text, const QFont& font, QWidget* parent)
    : QWidget(parent),
      font_(font),
      typesetter_(std::make_unique<FontTypesetter>(font)),
      core_(text, ::editorFontKey(font), font.pointSizeF()),
      caretView_(new CaretView(this)),
      dropCaretView_(new CaretView(this)),
      bracketFade_(new QVariantAnimation(this)) {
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

  bracketFade_->setDuration(900);
  bracketFade_->setEasingCurve(QEasingCurve::OutCubic);
  bracketFade_->setKeyValueAt(0, 1.0);
  bracketFade_->setKeyValueAt(0.6, 1.0);
  bracketFade_->setKeyValueAt(1, 0.0);
  connect(bracketFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    bracketOpacity_ = value.toDouble();
    if (core_.bracketMatchRect) update(core_.bracketMatchRect->toAlignedRect());
  });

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

void VorelTextView::linesDidChange() {
  syncVisibleLineViews();
  update();
}

void VorelTextView::syncVisibleLineViews() {
  if (core_.lines.isEmpty()) {
    lineViews_.clear();
    return;
  }
  const LineGeometry::Span span = core_.prepareVisibleLines();
  lineViews_.sync(core_, span, font_, isDarkAppearance());
}

void VorelTextView::updateCaret() {
  const std::optional<QRectF> caret =
      core_.selection.length == 0 ? core_.caretRect(core_.selectionHead) : std::optional<QRectF>();
  if (caret) caretView_->setGeometry(QRectF(caret->x() - 1, caret->y(), 2, caret->height()).toAlignedRect());
  caretView_->setVisible(caret && hasFocus());
  caretView_->startBlink();
}

void VorelTextView::bracketMatchDidChange() {
  bracketFade_->stop();
  bracketOpacity_ = core_.bracketMatchRect ? 1 : 0;
  if (core_.bracketMatchRect) bracketFade_->start();
  update();
}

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
  const QRect dirty = event->rect();
  painter.fillRect(dirty, background_);
  if (core_.lines.isEmpty() || !core_.presentedDocument) return;
  const bool dark = isDarkAppearance();
  const EditorTheme& theme = core_.theme();
  if (core_.gutterWidth > 0)
    painter.fillRect(QRectF(0, dirty.top(), core_.gutterWidth, dirty.height()), toQColor(theme.gutterBackground, dark));
  if (core_.bracketMatchRect && bracketOpacity_ > 0) {
    QColor highlight = toQColor(theme.bracketMatch, dark);
    highlight.setAlphaF(highlight.alphaF() * float(bracketOpacity_));
    painter.fillRect(*core_.bracketMatchRect, highlight);
  }
  // Only the views of the lines meeting the dirty rectangle draw.
  const QColor plain = toQColor(theme.plainText, dark);
  const QColor marks = toQColor(namedColor(NamedColor::systemRed), dark);
  for (const auto& [index, view] : lineViews_.visible()) {
    if (view->frame.bottom() <= dirty.top() || view->frame.top() >= dirty.bottom() + 1) continue;
    view->draw(painter, plain, marks);
  }
}

void VorelTextView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  core_.setBoundsWidth(event->size().width());
  // A taller view shows more lines without a new layout.
  syncVisibleLineViews();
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
