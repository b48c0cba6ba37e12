#include "ui/editor/vorel_text_view.h"

#include <QFocusEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTextLayout>

#include "core/editor/line_geometry.h"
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
  const QRect dirty = event->rect();
  painter.fillRect(dirty, background_);
  const QList<VorelLine>& lines = core_.lines;
  if (lines.isEmpty() || !core_.presentedDocument) return;
  const bool dark = isDarkAppearance();
  const EditorTheme& theme = core_.theme();
  if (core_.gutterWidth > 0)
    painter.fillRect(QRectF(0, dirty.top(), core_.gutterWidth, dirty.height()), toQColor(theme.gutterBackground, dark));
  const std::optional<LineGeometry::Span> span = LineGeometry::lineSpanInRect(lines, dirty.top(), dirty.bottom() + 1);
  if (!span) return;
  // Until the line views exist, each visible line is set again here from its runs.
  const QString& text = core_.presentedDocument->nativeText();
  const QColor plain = toQColor(theme.plainText, dark);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTabStopDistance(editorTabInterval(font_));
  painter.setPen(plain);
  for (qsizetype i = span->first; i <= span->last; ++i) {
    const VorelLine& line = lines[i];
    QString piece = text.mid(line.range.location, line.range.length);
    if (piece.endsWith(QLatin1Char('\n'))) piece.chop(1);
    if (piece.isEmpty()) continue;
    QList<QTextLayout::FormatRange> formats;
    for (const LineFormatRun& run : line.formatRuns) {
      if (run.format >= quint32(core_.formatTable.size())) continue;
      const TextStyle& style = core_.formatTable[run.format];
      QTextCharFormat format;
      format.setForeground(style.foreground ? toQColor(*style.foreground, dark) : plain);
      if (style.bold) format.setFontWeight(QFont::Bold);
      if (style.slant) format.setFontItalic(true);
      if (style.underline) {
        format.setFontUnderline(true);
        if (style.underlineColor) format.setUnderlineColor(toQColor(*style.underlineColor, dark));
      }
      formats.append(QTextLayout::FormatRange{int(run.range.location), int(run.range.length), format});
    }
    QTextLayout layout(piece, font_);
    layout.setTextOption(option);
    layout.setFormats(formats);
    layout.beginLayout();
    QTextLine drawn = layout.createLine();
    layout.endLayout();
    if (!drawn.isValid()) continue;
    const double top = line.yPos + (line.height - drawn.height()) / 2;
    layout.draw(&painter, QPointF(core_.gutterWidth + LineGeometry::textInset, top));
  }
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
