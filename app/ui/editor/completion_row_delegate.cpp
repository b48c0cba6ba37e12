/*
 * Draws one candidate row as a coloured badge and a label whose typed characters are bold, and
 * supplies the fonts, badge data and text offset for it. paint asks one callback for the candidate
 * and another for the prefix, turns the two into ranges with completionMatchRanges and hands those
 * to a one-line text layout. The width of the laid-out line then places the label through
 * completionLabelX. Candidate and prefix are fetched anew at each paint, so no text is stored
 * here.
 */
#include "ui/editor/completion_row_delegate.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include "render/editor/appearance.h"
#include "render/editor/qt_color.h"
#include "ui/editor/completion_colors.h"

namespace {

// A font of `points` device-independent pixels, whatever the screen's logical DPI.
QFont completionFontOf(QFontDatabase::SystemFont kind, double points, QFont::Weight weight) {
  QFont font = QFontDatabase::systemFont(kind);
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen ? screen->logicalDotsPerInchY() : 96;
  // Qt scales a point size by the logical DPI, so that scale is divided out first: 12 at 96 dpi is
  // set as 9 points, and 9 * 96 / 72 gives 12 pixels again. With no primary screen, or a DPI of
  // zero, 96 stands in.
  font.setPointSizeF(points * 72.0 / (dpi > 0 ? dpi : 96));
  font.setWeight(weight);
  return font;
}

// A label of this many units or fewer is laid out whole; a longer one only as far as a row can
// show, so a giant label costs no more to draw than a row's width of text.
constexpr qsizetype drawnLabelUnits = 1000;

// A text's characters (grapheme clusters), each lowercased and composed, so that a typed «e» plus
// an accent meets a precomposed «é».
QStringList foldedCharacters(const QString& text) {
  QStringList out;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype start = 0;
  while (finder.toNextBoundary() != -1) {
    const qsizetype end = finder.position();
    // completionMatchRanges folds the label's characters with the same two steps in the same
    // order. The two places must stay alike, or equal characters would stop matching.
    out.append(text.mid(start, end - start).toLower().normalized(QString::NormalizationForm_C));
    start = end;
  }
  return out;
}

}  // namespace

CompletionBadge completionBadge(CompletionItem::Kind kind) {
  using K = CompletionItem::Kind;
  switch (kind) {
    case K::syntax: return {QStringLiteral("K"), NamedColor::systemPink};
    case K::function: return {QStringLiteral("f"), NamedColor::purple};
    case K::type: return {QStringLiteral("T"), NamedColor::systemBlue};
    case K::param: return {QStringLiteral("P"), NamedColor::orange};
    case K::constant: return {QStringLiteral("C"), NamedColor::systemTeal};
    case K::path: return {QStringLiteral("/"), NamedColor::gray};
    case K::package: return {QStringLiteral("M"), NamedColor::brown};
    case K::label: return {QStringLiteral("L"), NamedColor::systemGreen};
    case K::font: return {QStringLiteral("F"), NamedColor::systemIndigo};
    case K::symbol: return {QString(QChar(0x2211)), NamedColor::systemMint};
  }
  // Reached when no case matches: a grey badge without a letter.
  return {QString(), NamedColor::gray};
}

// With prefix "tb" the label "textbf" does not start with it, so the walk gives {0, 1} for the t
// and {4, 1} for the b. If the label runs out first, the ranges found so far are returned, so a
// result does not prove that the whole prefix matched.
QList<TextRange> completionMatchRanges(const QString& label, const QString& prefix) {
  if (prefix.isEmpty()) return {};
  if (label.toLower().startsWith(prefix.toLower()))
    return {TextRange{0, std::min<qint64>(prefix.size(), label.size())}};
  const QStringList typed = foldedCharacters(prefix);
  QList<TextRange> out;
  qsizetype next = 0;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, label);
  qsizetype start = 0;
  // Each typed character takes the first equal one after the previous match, and the walk ends
  // once all are used, which keeps the ranges ascending and apart.
  while (next < typed.size() && finder.toNextBoundary() != -1) {
    const qsizetype end = finder.position();
    const QString character = label.mid(start, end - start).toLower().normalized(QString::NormalizationForm_C);
    if (character == typed[next]) {
      // The range covers the character's units in the label as it stands, not in its folded form,
      // whose length may differ.
      out.append(TextRange{start, end - start});
      ++next;
    }
    start = end;
  }
  return out;
}

QFont completionLabelFont(bool bold) {
  return completionFontOf(QFontDatabase::FixedFont, 12, bold ? QFont::Bold : QFont::Normal);
}

QFont completionBadgeFont() { return completionFontOf(QFontDatabase::GeneralFont, 9, QFont::ExtraBold); }

QFont completionDetailFont() { return completionFontOf(QFontDatabase::GeneralFont, 10.5, QFont::Normal); }

double completionLabelX(const CompletionItem& item, double textWidth, double rowWidth) {
  // The room runs from x = 33 to 4 points before the right edge. In a row of 276 it is 239, so a
  // path 300 wide starts at 33 - 61 = -28 and ends at 272, exactly at that edge.
  const double area = rowWidth - 33 - 4;
  if (item.kind == CompletionItem::Kind::path && textWidth > area) return 33 + (area - textWidth);
  return 33;
}

CompletionRowDelegate::CompletionRowDelegate(RowSource row, std::function<QString()> prefix, QObject* parent)
    : QStyledItemDelegate(parent), row_(std::move(row)), prefix_(std::move(prefix)) {}

QSize CompletionRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  return QSize(int(rowWidth_), 24);
}

void CompletionRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The source may be unset or have no candidate for this row. Leaving before save keeps save and
  // restore paired.
  const CompletionItem* item = row_ ? row_(index.row()) : nullptr;
  if (!item) return;
  const bool dark = Appearance::isDark();
  const QRectF row = option.rect;
  const double w = row.width();
  const double h = row.height();
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setRenderHint(QPainter::TextAntialiasing);
  // From here on coordinates are relative to the row's top left corner.
  painter->translate(row.topLeft());

  const CompletionBadge badge = completionBadge(item->kind);
  const QRectF square(14, (h - 13) * 0.5, 13, 13);
  QPainterPath rounded;
  rounded.addRoundedRect(square, 3, 3);
  painter->fillPath(rounded, toQColor(namedColor(badge.color), dark));
  const QFont badgeFont = completionBadgeFont();
  const QFontMetricsF badgeMetrics(badgeFont);
  painter->setFont(badgeFont);
  painter->setPen(Qt::white);
  painter->drawText(QPointF(square.center().x() - badgeMetrics.horizontalAdvance(badge.letter) * 0.5,
                            square.center().y() + badgeMetrics.capHeight() * 0.5),
                    badge.letter);

  // Text: only the part a row can show of a giant label; a path keeps its end.
  const bool fromEnd = item->kind == CompletionItem::Kind::path;
  QString text = item->label;
  // Units dropped from the front of the label. Match ranges count from the full label, so they are
  // shifted by this amount below.
  qsizetype cut = 0;
  if (text.size() > drawnLabelUnits) {
    qsizetype keep = drawnLabelUnits;
    if (fromEnd) {
      cut = text.size() - keep;
      // A cut must not split a surrogate pair; dropping the stranded half leaves 999 units instead
      // of 1000.
      if (text.at(cut).isLowSurrogate()) ++cut;
      text = text.mid(cut);
    } else {
      if (text.at(keep - 1).isHighSurrogate()) --keep;
      text = text.left(keep);
    }
  }
  const QFont regular = completionLabelFont(false);
  QTextCharFormat matched;
  matched.setFont(completionLabelFont(true));
  matched.setForeground(toQColor(CompletionColors::match(), dark));
  QList<QTextLayout::FormatRange> formats;
  // Matching runs on the full label, so cutting the text does not change which characters count as
  // typed.
  for (const TextRange& range : completionMatchRanges(item->label, prefix_ ? prefix_() : QString())) {
    // Moves the range into the cut text and trims it there. With a cut of 500, a range {498, 5}
    // becomes 0 to 3, while one that ends before the cut comes out empty and is skipped.
    const qint64 start = std::max<qint64>(range.location - cut, 0);
    const qint64 end = std::min<qint64>(range.location + range.length - cut, text.size());
    if (end > start) formats.append({int(start), int(end - start), matched});
  }
  QTextLayout layout(text, regular);
  QTextOption wrap;
  wrap.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(wrap);
  // The formats have to be in place before the line is laid out, because bold text can change the
  // width that completionLabelX gets.
  layout.setFormats(formats);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  layout.endLayout();
  if (line.isValid()) {
    const double x = completionLabelX(*item, line.naturalTextWidth(), w);
    // Centres the capital letters in the row rather than the whole line box, as the badge letter
    // does in its square.
    const double baseline = h * 0.5 + QFontMetricsF(regular).capHeight() * 0.5;
    // Keeps an overlong path, whose x may be negative, from running over the badge, and leaves 4
    // points free at the right.
    painter->setClipRect(QRectF(33, 0, w - 37, h));
    painter->setPen(toQColor(CompletionColors::text(), dark));
    // draw takes the top of the line, so the ascent is taken off to put the text on the baseline.
    layout.draw(painter, QPointF(x, baseline - line.ascent()));
  }
  painter->restore();
}
