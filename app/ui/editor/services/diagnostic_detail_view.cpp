/*
 * Builds the panel that shows a line's diagnostics in full, over a rounded body with a soft
 * shadow. One static formatter fills whatever text document it is given, so the browser on screen
 * and the throwaway document that measures the height get the same layout. Configuring sets
 * colours, icon and text; resizing places the text and the chevron inside the body, and painting
 * draws only what lies behind them.
 */
#include "ui/editor/services/diagnostic_detail_view.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <algorithm>

#include "core/editor/diagnostic_lines.h"
#include "ui/symbols/symbol_catalog.h"

namespace {

// The shadow's room around the panel's rounded body.
constexpr int kShadow = 5;

QFont systemFont(double points, QFont::Weight weight) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPointSizeF(points);
  font.setWeight(weight);
  return font;
}

QFont codeFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSizeF(11);
  return font;
}

}  // namespace

DiagnosticDetailView::DiagnosticDetailView(QWidget* parent)
    : QWidget(parent), text_(new QTextBrowser(this)), chevron_(new QToolButton(this)) {
  // Outside the rounded body only the faint shadow is painted, so the editor has to show through
  // at the corners.
  setAttribute(Qt::WA_NoSystemBackground);
  text_->setFrameShape(QFrame::NoFrame);
  text_->setReadOnly(true);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  text_->setOpenLinks(false);
  // A bar would take width from the text and wrap it anew, and its height would no longer match
  // textHeight.
  text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  text_->viewport()->setAutoFillBackground(false);
  text_->setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
  text_->document()->setDocumentMargin(0);
  // The panel never takes the keyboard from the editor.
  text_->setFocusPolicy(Qt::NoFocus);
  chevron_->setAutoRaise(true);
  chevron_->setFocusPolicy(Qt::NoFocus);
  chevron_->setToolTip(QStringLiteral("Collapse"));
  chevron_->setCursor(Qt::ArrowCursor);
  // The callback is read at the click, so it can be set or cleared at any time after construction;
  // an empty one does nothing.
  connect(chevron_, &QToolButton::clicked, this, [this] {
    if (onCollapse) onCollapse();
  });
}

void DiagnosticDetailView::format(QTextDocument& document, const QString& detail, const QColor& textColor) {
  document.clear();
  document.setDocumentMargin(0);
  QTextCursor cursor(&document);
  QColor dim = textColor;
  dim.setAlphaF(textColor.alphaF() * 0.92f);
  bool first = true;
  for (const DiagnosticLines::DetailParagraph& paragraph : DiagnosticLines::formatDetail(detail)) {
    QTextBlockFormat block;
    block.setBottomMargin(paragraph.heading ? 5 : 2);
    block.setLineHeight(1, QTextBlockFormat::LineDistanceHeight);
    if (!paragraph.heading) {
      // The arrow stands out to the left of the wrapped lines.
      block.setLeftMargin(15);
      // The negative indent takes the first line back to 0 while wrapped lines start at 15.
      block.setTextIndent(-15);
    }
    // A cleared document still holds one empty block. The first paragraph takes it over; inserting
    // a block there would leave a blank line on top.
    if (first)
      cursor.setBlockFormat(block);
    else
      cursor.insertBlock(block);
    first = false;
    const QFont lineFont = paragraph.heading ? systemFont(12, QFont::DemiBold) : systemFont(11.5, QFont::Normal);
    for (const DiagnosticLines::DetailRun& run : paragraph.runs) {
      QTextCharFormat format;
      if (run.kind == DiagnosticLines::DetailRun::Kind::code) {
        format.setFont(codeFont());
        format.setFontFixedPitch(true);
        format.setFontStyleHint(QFont::Monospace);
        format.setForeground(textColor);
        format.setBackground(QColor(0, 0, 0, 41));
      } else {
        format.setFont(lineFont);
        format.setForeground(paragraph.heading ? textColor : dim);
      }
      cursor.insertText(run.text, format);
    }
  }
}

// Lays the detail out in a document of its own at the given width. The colour has no effect on the
// height, so black will do.
double DiagnosticDetailView::textHeight(const QString& detail, double width) {
  QTextDocument document;
  format(document, detail, Qt::black);
  document.setTextWidth(width);
  return document.documentLayout()->documentSize().height();
}

void DiagnosticDetailView::configure(const QString& detail, const QColor& textColor, const QColor& background) {
  background_ = background;
  QColor tint = textColor;
  tint.setAlphaF(textColor.alphaF() * 0.85f);
  chevron_->setIcon(SymbolCatalog::icon(u"chevron.up", tint, 13));
  chevron_->setIconSize(QSize(13, 13));
  format(*text_->document(), detail, textColor);
  update();
}

void DiagnosticDetailView::resizeEvent(QResizeEvent*) {
  const int w = width() - 2 * kShadow, h = height() - 2 * kShadow;
  // At a widget width of 300 the body is 290 wide: the text runs from 14 to 266 and the chevron
  // from 273 to 286. The lower bounds keep the sizes from going negative in a tiny panel.
  text_->setGeometry(kShadow + 9, kShadow + 9, std::max(w - 18 - 20, 10), std::max(h - 18, 0));
  chevron_->setGeometry(kShadow + w - 9 - 13, kShadow + 9, 13, 13);
}

void DiagnosticDetailView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF body = QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow);
  // A soft shadow a point below the body.
  for (int i = kShadow; i > 0; --i) {
    QPainterPath ring;
    ring.addRoundedRect(body.adjusted(-i, -i + 1, i, i + 1), 5 + i, 5 + i);
    // The rings overlap, so the shadow darkens towards the body. With integer division the
    // outermost, i = 5, has alpha 4 and the innermost, i = 1, has 14.
    painter.fillPath(ring, QColor(0, 0, 0, 56 / (i + 1) / 2));
  }
  QPainterPath path;
  path.addRoundedRect(body, 5, 5);
  painter.fillPath(path, background_);
}
