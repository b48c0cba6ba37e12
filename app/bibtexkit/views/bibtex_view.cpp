/*
 * Holds the view value, whose methods return changed copies, and the widget that shows it as a
 * rounded panel of header, text canvas, border and copy button. setView() stores a new value and
 * apply() spreads it: the display text to the canvas, the parsed entry to the header, the switches
 * and height limits to the widgets. place() then sets the geometry, so it has to run after
 * anything that shows or hides the header. The children read theme, paddings and style from the
 * owner when they paint, so a repaint is enough for most changes of look. The header of a large
 * text is parsed on a pool thread and arrives later through showHeader().
 */
#include "bibtexkit/views/bibtex_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include "bibtexkit/bibtex_parser.h"
#include "bibtexkit/views/bibtex_text_canvas.h"
#include "bibtexkit/views/bibtex_view_environment.h"

using Position = BibTeXViewConfiguration::CopyButtonPosition;
using ButtonStyle = BibTeXViewConfiguration::CopyButtonStyle;

BibTeXView::BibTeXView(QString bibtex, BibTeXViewConfiguration configuration)
    : m_bibtex(std::move(bibtex)), m_configuration(std::move(configuration)) {}

// The text is formatted from the entry and the configuration before either is moved from. Members
// are initialised in the order of their declaration, so m_bibtex has to stay declared ahead of the
// other two.
BibTeXView::BibTeXView(BibTeXEntry entry, BibTeXViewConfiguration configuration)
    : m_bibtex(entry.formatted(configuration.formattingStyle)),
      m_entry(std::move(entry)),
      m_configuration(std::move(configuration)) {}

// An entry is formatted anew on each call, so a later formattingStyle() takes effect. A view made
// from plain text returns it as given, whatever the style.
QString BibTeXView::displayText() const {
  return m_entry ? m_entry->formatted(m_configuration.formattingStyle) : m_bibtex;
}

// The entry the header describes: the view's own, or the first one parsed from the text. A failed
// parse or a text without entries gives nothing, and then no header is shown. Also called on a
// pool thread, so it must not touch widgets.
std::optional<BibTeXEntry> BibTeXView::headerEntry() const {
  if (m_entry) return m_entry;
  BibTeXParser::Options options;
  options.preserveRawBibTeX = false;
  options.normalizeFieldNames = true;
  options.stripDelimiters = true;
  options.convertLaTeXToUnicode = true;
  BibTeXParser::Result parsed = BibTeXParser(options).parse(m_bibtex);
  if (!parsed.ok() || parsed.entries.isEmpty()) return std::nullopt;
  return parsed.entries.first();
}

// This and the methods after it leave the view as it is and return the one changed() makes from a
// single edit of the configuration, so calls can be chained. A widget takes up the result only
// through setView().
BibTeXView BibTeXView::bibTeXTheme(AnyBibTeXTheme theme) const {
  return changed([&](BibTeXViewConfiguration& c) { c.explicitTheme = std::move(theme); });
}
BibTeXView BibTeXView::lineNumbers(bool shown) const {
  return changed([&](BibTeXViewConfiguration& c) { c.showLineNumbers = shown; });
}
BibTeXView BibTeXView::copyButtonHidden(bool hidden) const {
  // The switch is stored the other way round: hidden = true clears showCopyButton.
  return changed([&](BibTeXViewConfiguration& c) { c.showCopyButton = !hidden; });
}
BibTeXView BibTeXView::copyButtonPosition(Position position) const {
  return changed([&](BibTeXViewConfiguration& c) { c.copyButtonPosition = position; });
}
BibTeXView BibTeXView::copyButtonStyle(ButtonStyle style) const {
  return changed([&](BibTeXViewConfiguration& c) { c.copyButtonStyle = style; });
}
BibTeXView BibTeXView::showMetadata(bool shown) const {
  return changed([&](BibTeXViewConfiguration& c) { c.showMetadata = shown; });
}
BibTeXView BibTeXView::formattingStyle(BibTeXEntry::FormattingStyle style) const {
  return changed([&](BibTeXViewConfiguration& c) { c.formattingStyle = std::move(style); });
}
BibTeXView BibTeXView::maxHeight(std::optional<double> height) const {
  return changed([&](BibTeXViewConfiguration& c) { c.maxHeight = height; });
}
BibTeXView BibTeXView::minHeight(std::optional<double> height) const {
  return changed([&](BibTeXViewConfiguration& c) { c.minHeight = height; });
}
BibTeXView BibTeXView::cornerRadius(double radius) const {
  return changed([&](BibTeXViewConfiguration& c) { c.cornerRadius = radius; });
}
BibTeXView BibTeXView::bordered(bool shown) const {
  return changed([&](BibTeXViewConfiguration& c) { c.showBorder = shown; });
}
BibTeXView BibTeXView::textSelection(bool enabled) const {
  return changed([&](BibTeXViewConfiguration& c) { c.enableTextSelection = enabled; });
}
BibTeXView BibTeXView::contentPadding(QMarginsF padding) const {
  return changed([&](BibTeXViewConfiguration& c) { c.contentPadding = padding; });
}
BibTeXView BibTeXView::contentPadding(double edge) const {
  return changed([&](BibTeXViewConfiguration& c) { c.contentPadding = QMarginsF(edge, edge, edge, edge); });
}
BibTeXView BibTeXView::preset(BibTeXViewConfiguration configuration) const {
  // Replaces the whole configuration, so a preset belongs first in a chain; settings made before
  // it are lost.
  return changed([&](BibTeXViewConfiguration& c) { c = std::move(configuration); });
}

namespace {

// The panel's least height when the configuration gives none.
constexpr double kMinHeight = 60;
// Texts up to this many UTF-16 units are parsed for their header at once, larger ones on a pool
// thread.
constexpr qsizetype kParsedHere = 64 * 1024;

// Lengths as the widgets use them: finite and not below zero.
double length(double value) { return std::isfinite(value) ? std::max(0.0, value) : 0.0; }
QMarginsF lengths(const QMarginsF& m) {
  return {length(m.left()), length(m.top()), length(m.right()), length(m.bottom())};
}

// Scales the alpha the colour already has instead of setting it: 0.8 with a factor of 0.5 gives
// 0.4, so a translucent theme colour stays translucent.
QColor withAlpha(QColor color, double factor) {
  color.setAlphaF(float(color.alphaF() * factor));
  return color;
}

QString fieldCountText(qsizetype count) {
  // The placeholder is part of the translation key and has to survive in each translation, as the
  // number is put in after the lookup.
  return QCoreApplication::translate("BibTeXView", "%lld fields").replace(QStringLiteral("%lld"), QString::number(count));
}

}  // namespace

// The header row: badge, key, a flexible gap and the field count, then a divider.
class BibTeXViewWidget::Header final : public QWidget {
public:
  explicit Header(BibTeXViewWidget* owner) : QWidget(owner), m_owner(owner) {
    // Clicks on the header go to the panel beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

  // Copies out the few strings it paints and keeps no reference to the entry.
  void setEntry(const BibTeXEntry& entry) {
    m_texts = {entry.type().rawValue(), entry.citationKey(), fieldCountText(entry.fields().size())};
    m_symbol = entry.type().symbolName();
    update();
  }
  const HeaderTexts& texts() const { return m_texts; }

  static QFont badgeFont() {
    QFont font = BibTeXViewEnvironment::captionFont();
    font.setWeight(QFont::DemiBold);
    return font;
  }
  static QFont keyFont() {
    QFont font = BibTeXViewEnvironment::qFont(BibTeXFont::bodyMonospaced());
    // Relies on a caption font sized in pixels, since pixelSize() is -1 for one sized in points.
    font.setPixelSize(BibTeXViewEnvironment::captionFont().pixelSize());
    return font;
  }

  double rowHeight() const {
    // The badge's capsule has 4 above and below its text: a font height of 14 makes it 22 high.
    const double badge = QFontMetricsF(badgeFont()).height() + 8;
    return std::max({badge, QFontMetricsF(keyFont()).height(),
                     QFontMetricsF(BibTeXViewEnvironment::captionFont()).height()});
  }
  int naturalHeight() const {
    const QMarginsF padding = lengths(m_owner->m_view.configuration().contentPadding);
    // The added 1 is the row of the divider, which paintEvent() draws at height() - 1. Paddings of
    // 12 around a row of 22 give 47.
    return int(std::ceil(padding.top() + rowHeight() + padding.bottom())) + 1;
  }

protected:
  void paintEvent(QPaintEvent*) override {
    const AnyBibTeXTheme theme = m_owner->currentTheme();
    const BibTeXColorScheme scheme = BibTeXViewEnvironment::colorScheme();
    const QMarginsF padding = lengths(m_owner->m_view.configuration().contentPadding);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double row = rowHeight();
    const double top = padding.top();
    double x = padding.left();

    // Badge: symbol and type name on a capsule of the type's colour.
    const QColor typeInk = BibTeXViewEnvironment::qColor(theme->color(BibTeXToken::entryType), scheme);
    const QFont badge = badgeFont();
    const QFontMetricsF badgeMetrics(badge);
    const double iconSide = badgeMetrics.height() * 0.9;
    const QImage icon = BibTeXViewEnvironment::icon(m_symbol, typeInk, iconSide, devicePixelRatioF());
    // Without an image for the symbol the badge closes up, leaving neither the icon's width nor
    // the gap of 4 after it.
    const double iconWidth = icon.isNull() ? 0 : iconSide + 4;
    // The 16 is 8 at each end. With a metrics height of 14 the icon is 12.6 wide, so the capsule
    // is 16 + 16.6 plus the width of the type name, and the name starts 24.6 from its left.
    const QRectF capsule(x, top + (row - badgeMetrics.height() - 8) / 2,
                         16 + iconWidth + badgeMetrics.horizontalAdvance(m_texts.type), badgeMetrics.height() + 8);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(typeInk, 0.1));
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    if (!icon.isNull())
      painter.drawImage(QRectF(capsule.left() + 8, capsule.center().y() - iconSide / 2, iconSide, iconSide), icon);
    painter.setFont(badge);
    painter.setPen(typeInk);
    painter.drawText(QRectF(capsule.left() + 8 + iconWidth, capsule.top(), capsule.width(), capsule.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, m_texts.type);
    x = capsule.right() + 8;

    // Key, then the count at the trailing edge.
    const QRectF band(x, top, std::max(0.0, width() - padding.right() - x), row);
    const QFont caption = BibTeXViewEnvironment::captionFont();
    const double countWidth = QFontMetricsF(caption).horizontalAdvance(m_texts.count);
    painter.setFont(keyFont());
    painter.setPen(BibTeXViewEnvironment::qColor(theme->color(BibTeXToken::citationKey), scheme));
    // The key's box ends 8 before the count, so a long key is cut there and does not run into it.
    painter.drawText(band.adjusted(0, 0, -(countWidth + 8), 0), Qt::AlignLeft | Qt::AlignVCenter, m_texts.key);
    painter.setFont(caption);
    painter.setPen(BibTeXViewEnvironment::qColor(BibTeXColor::of(BibTeXColor::Named::secondary), scheme));
    painter.drawText(band, Qt::AlignRight | Qt::AlignVCenter, m_texts.count);

    painter.fillRect(QRectF(0, height() - 1, width(), 1),
                     withAlpha(BibTeXViewEnvironment::qColor(theme->borderColor(), scheme), 0.5));
  }

private:
  BibTeXViewWidget* m_owner;
  HeaderTexts m_texts;
  QString m_symbol;
};

// The outline over the panel, above the text.
class BibTeXViewWidget::Border final : public QWidget {
public:
  explicit Border(BibTeXViewWidget* owner) : QWidget(owner), m_owner(owner) {
    // The border lies over the whole panel, so without this it would take the clicks meant for the
    // text.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    const BibTeXViewConfiguration& configuration = m_owner->m_view.configuration();
    const double lineWidth = length(configuration.borderWidth);
    // A pen of width 0 still draws a line one pixel wide in Qt, so no width has to mean no
    // drawing.
    if (!configuration.showBorder || lineWidth <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(BibTeXViewEnvironment::qColor(m_owner->currentTheme()->borderColor(),
                                                      BibTeXViewEnvironment::colorScheme()),
                        lineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(m_owner->panelPath());
  }

private:
  BibTeXViewWidget* m_owner;
};

// The copy button: a symbol, with a title in the labeled style, on a shadowed circle except in
// the compact style.
class BibTeXViewWidget::CopyButton final : public QAbstractButton {
public:
  explicit CopyButton(BibTeXViewWidget* owner) : QAbstractButton(owner), m_owner(owner) {
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QCoreApplication::translate("BibTeXView", "Copy BibTeX"));
    m_fade->setDuration(200);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
      m_confirmed = value.toDouble();
      update();
    });
  }

  // Eases the ink between the copy look (0) and the confirmed look (1).
  void fadeTo(double target) {
    // Starts from the present mix, not from an end, so a fade turned round halfway does not jump.
    m_fade->stop();
    m_fade->setStartValue(m_confirmed);
    m_fade->setEndValue(target);
    m_fade->start();
  }

  // Read from the owner on each use, so a new view needs only place() and a repaint for the button
  // to follow.
  ButtonStyle style() const { return m_owner->m_view.configuration().copyButtonStyle; }
  double iconSide() const {
    if (style() == ButtonStyle::compact) return 12;
    if (style() == ButtonStyle::labeled) return QFontMetricsF(BibTeXViewEnvironment::captionFont()).height();
    return m_owner->narrow() ? 14 : 16;
  }
  double labelPadding() const { return m_owner->narrow() ? 6 : 8; }
  QString symbol() const {
    return QString::fromLatin1(m_owner->m_copyFeedback ? "checkmark" : "doc.on.doc");
  }
  QString title() const {
    return m_owner->m_copyFeedback ? QCoreApplication::translate("BibTeXView", "Copied")
                                   : QCoreApplication::translate("BibTeXView", "Copy");
  }
  bool hasCircle() const { return style() != ButtonStyle::compact; }
  // The label with its padding, inside the button's own 8 points.
  QRectF labelBox() const { return QRectF(rect()).adjusted(8, 8, -8, -8); }
  QRectF circle() const {
    const QRectF box = labelBox();
    // The shorter side, so the circle stays round and centred when the labeled style makes the box
    // wider than it is high.
    const double side = std::min(box.width(), box.height());
    return QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
  }

  QSize sizeHint() const override {
    double w = iconSide(), h = iconSide();
    if (style() == ButtonStyle::labeled) {
      const QFontMetricsF metrics(BibTeXViewEnvironment::captionFont());
      // Wide enough for either title, so the button keeps its place when it confirms.
      const double titles = std::max(metrics.horizontalAdvance(QCoreApplication::translate("BibTeXView", "Copy")),
                                     metrics.horizontalAdvance(QCoreApplication::translate("BibTeXView", "Copied")));
      w += 4 + titles;
      h = std::max(h, metrics.height());
    }
    // Both paddings on both sides. A plain icon in the wide layout gives 16 + 2 * (8 + 8) = 48,
    // the compact style in the narrow one 12 + 2 * (6 + 8) = 40. labelBox() and paintEvent() take
    // the same amounts off again.
    const double pad = 2 * (labelPadding() + 8);
    return {int(std::ceil(w + pad)), int(std::ceil(h + pad))};
  }

protected:
  void paintEvent(QPaintEvent*) override {
    const BibTeXColorScheme scheme = BibTeXViewEnvironment::colorScheme();
    const AnyBibTeXTheme theme = m_owner->currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hasCircle()) {
      const QRectF round = circle();
      painter.setPen(Qt::NoPen);
      // A soft shadow one point down.
      for (int ring = 2; ring >= 1; --ring) {
        painter.setBrush(QColor(0, 0, 0, ring == 2 ? 10 : 16));
        painter.drawEllipse(round.translated(0, 1).adjusted(-ring / 2.0, -ring / 2.0, ring / 2.0, ring / 2.0));
      }
      painter.setBrush(BibTeXViewEnvironment::qColor(theme->backgroundColor(), scheme));
      painter.drawEllipse(round);
    }
    const QColor confirmed = BibTeXViewEnvironment::qColor(BibTeXColor::of(BibTeXColor::Named::green), scheme);
    const QColor plain = BibTeXViewEnvironment::qColor(theme->color(BibTeXToken::special), scheme);
    // 0 is the plain ink and 1 the confirmed one, with each channel mixed on its own: a red of 0.2
    // going to 0.8 is 0.5 halfway. The clamp keeps the channels in the range fromRgbF() takes.
    const double t = std::clamp(m_confirmed, 0.0, 1.0);
    auto mix = [t](float a, float b) { return a + (b - a) * float(t); };
    const QColor ink = QColor::fromRgbF(mix(plain.redF(), confirmed.redF()), mix(plain.greenF(), confirmed.greenF()),
                                        mix(plain.blueF(), confirmed.blueF()), mix(plain.alphaF(), confirmed.alphaF()));
    const QRectF content = labelBox().adjusted(labelPadding(), labelPadding(), -labelPadding(), -labelPadding());
    const double side = iconSide();
    const QImage icon = BibTeXViewEnvironment::icon(symbol(), ink, side, devicePixelRatioF());
    if (style() != ButtonStyle::labeled) {
      if (!icon.isNull())
        painter.drawImage(QRectF(content.center().x() - side / 2, content.center().y() - side / 2, side, side), icon);
      return;
    }
    if (!icon.isNull()) painter.drawImage(QRectF(content.left(), content.center().y() - side / 2, side, side), icon);
    painter.setFont(BibTeXViewEnvironment::captionFont());
    painter.setPen(ink);
    // The same 4 between icon and title as in sizeHint(); change them together.
    painter.drawText(content.adjusted(side + 4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, title());
  }

private:
  BibTeXViewWidget* m_owner;
  QVariantAnimation* m_fade = new QVariantAnimation(this);
  double m_confirmed = 0;
};

BibTeXViewWidget::BibTeXViewWidget(BibTeXView view, QWidget* parent)
    : QWidget(parent), m_view(std::move(view)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  m_header = new Header(this);
  m_canvas = new BibTeXTextCanvas(this);
  // Asked again whenever the canvas needs its look, so theme, scheme and spacing need no pushing.
  // The first spacing is for the text lines, the second for the numbers.
  m_canvas->setLookSource([this] {
    const BibTeXViewConfiguration& configuration = m_view.configuration();
    const double spacing = configuration.lineSpacing;
    return BibTeXTextCanvas::Look{currentTheme(), BibTeXViewEnvironment::colorScheme(),
                                  narrow() ? spacing * 0.8 : spacing, spacing};
  });
  // Moves the panel's outline into the viewport's coordinates. Under a header 47 high it shifts up
  // by 47, so the text is cut by the lower corners and not by a second pair of rounded corners at
  // its own top.
  m_canvas->setClipSource([this] { return panelPath().translated(-QPointF(m_canvas->viewport()->mapTo(this, QPoint(0, 0)))); });
  m_border = new Border(this);
  m_button = new CopyButton(this);
  connect(m_button, &QAbstractButton::clicked, this, &BibTeXViewWidget::copy);
  // Comes last because it uses all four children.
  apply();
}

BibTeXViewWidget::~BibTeXViewWidget() = default;

void BibTeXViewWidget::setView(BibTeXView view) {
  m_view = std::move(view);
  apply();
}

// Takes the display text and header entry of the view (made once per view, not per paint: a large
// text would otherwise be formatted and parsed on every frame) and the configuration's switches.
void BibTeXViewWidget::apply() {
  const BibTeXViewConfiguration& configuration = m_view.configuration();
  m_displayText = m_view.displayText();
  // Counted up on every call, even when nothing is parsed in the background, so a result still on
  // its way for an earlier view is dropped. If view A starts a parse as 5 and view B makes it 6,
  // A's header finds 6 instead of 5 and is not shown.
  const quint64 generation = ++m_headerGeneration;
  if (!configuration.showMetadata) {
    m_headerEntry.reset();
  } else if (m_view.entry() || m_view.bibtex().size() <= kParsedHere) {
    // A view that holds an entry returns it without parsing, so its size does not matter here.
    m_headerEntry = m_view.headerEntry();
  } else {
    // A large text would hold up the first paint for its parse; its header follows.
    m_headerEntry.reset();
    QPointer<BibTeXViewWidget> guard(this);
    // The task works on its own copy of the view and only passes the guard along. The guard is
    // looked at back on the main thread, where the widget lives and is deleted.
    QThreadPool::globalInstance()->start([guard, generation, view = m_view] {
      std::optional<BibTeXEntry> entry = view.headerEntry();
      // Queued on the application object because the widget may be gone by the time the parse
      // ends.
      QMetaObject::invokeMethod(
          qApp,
          [guard, generation, entry = std::move(entry)]() mutable {
            if (guard && guard->m_headerGeneration == generation) guard->showHeader(std::move(entry));
          },
          Qt::QueuedConnection);
    });
  }
  if (m_headerEntry) m_header->setEntry(*m_headerEntry);
  m_header->setVisible(bool(m_headerEntry));
  m_canvas->setText(m_displayText);
  m_canvas->setLineNumbersShown(configuration.showLineNumbers);
  m_canvas->setPadding(lengths(configuration.contentPadding));
  m_canvas->setSelectable(configuration.enableTextSelection);
  m_button->setVisible(configuration.showCopyButton);
  // Floor 200 with ceiling 150 gives a minimum and a maximum of 200. Fractions go outwards for the
  // floor and inwards for the ceiling: 60.5 becomes 61 and 100.7 becomes 100.
  const double floor = configuration.minHeight ? length(*configuration.minHeight) : kMinHeight;
  const double ceiling = configuration.maxHeight ? length(*configuration.maxHeight) : double(QWIDGETSIZE_MAX);
  setMinimumHeight(int(std::ceil(std::min(floor, double(QWIDGETSIZE_MAX)))));
  // A floor above the ceiling wins, as the inner of two frames does.
  setMaximumHeight(int(std::max(std::floor(ceiling), std::ceil(std::min(floor, double(QWIDGETSIZE_MAX))))));
  // Needs m_headerEntry and the header's texts settled above, as they decide where the canvas
  // starts.
  place();
  updateGeometry();
  update();
  m_canvas->viewport()->update();
  m_header->update();
  m_border->update();
  m_button->update();
}

AnyBibTeXTheme BibTeXViewWidget::currentTheme() const {
  return m_view.configuration().theme(BibTeXViewEnvironment::colorScheme());
}

QPainterPath BibTeXViewWidget::panelPath() const {
  const QRectF panel = QRectF(rect());
  // At most half the shorter side: a radius of 50 on a panel of 400 by 60 becomes 30, which makes
  // its ends half circles.
  const double radius = std::min(length(m_view.configuration().cornerRadius), std::min(panel.width(), panel.height()) / 2);
  QPainterPath path;
  path.addRoundedRect(panel, radius, radius);
  return path;
}

// Also empty while the header of a large text is still being parsed.
std::optional<BibTeXViewWidget::HeaderTexts> BibTeXViewWidget::shownHeader() const {
  if (!m_headerEntry) return std::nullopt;
  return m_header->texts();
}

// isVisibleTo() tells whether the button is switched on even while the panel itself is not on
// screen; a hidden button gives null.
QAbstractButton* BibTeXViewWidget::copyButton() const { return m_button->isVisibleTo(this) ? m_button : nullptr; }

// Sets the geometry of all children from the present size. It has to run again whenever the size,
// the header, the button's style or the layout direction changes.
void BibTeXViewWidget::place() {
  const int headerHeight = m_headerEntry ? m_header->naturalHeight() : 0;
  m_header->setGeometry(0, 0, width(), headerHeight);
  m_canvas->setGeometry(0, headerHeight, width(), std::max(0, height() - headerHeight));
  m_border->setGeometry(rect());
  // The border goes above header and canvas, and the button, raised last, above the border, so it
  // stays visible and clickable where they overlap.
  m_border->raise();
  const QSize button = m_button->sizeHint();
  const Position position = m_view.configuration().copyButtonPosition;
  const bool leading = position == Position::topLeading || position == Position::bottomLeading;
  const bool bottom = position == Position::bottomLeading || position == Position::bottomTrailing;
  // Leading is left in a left-to-right layout and right in a right-to-left one: topLeading under
  // RightToLeft gives true != true, so the button goes to the right.
  const bool left = leading != (layoutDirection() == Qt::RightToLeft);
  m_button->setGeometry(left ? 0 : width() - button.width(), bottom ? height() - button.height() : 0, button.width(),
                        button.height());
  m_button->raise();
}

QSize BibTeXViewWidget::sizeHint() const {
  const QSizeF content = m_canvas->contentSize();
  const int headerHeight = m_headerEntry ? m_header->naturalHeight() : 0;
  // std::clamp needs its lower bound not above the upper one, which apply() ensures by never
  // setting the maximum below the minimum.
  const double h = std::clamp(content.height() + headerHeight, double(minimumHeight()), double(maximumHeight()));
  // One very long line should not ask for an endless width; beyond 4000 the canvas scrolls.
  return {int(std::ceil(std::min(content.width(), 4000.0))), int(std::ceil(h))};
}

QSize BibTeXViewWidget::minimumSizeHint() const { return {0, minimumHeight()}; }

void BibTeXViewWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The narrow layout changes the button and the text's spacing.
  place();
  m_canvas->viewport()->update();
}

void BibTeXViewWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange ||
      event->type() == QEvent::LayoutDirectionChange) {
    // A change of direction moves the button to the other side.
    place();
    update();
    // The children paint with colours they look up at that moment, so they only have to be told to
    // paint again.
    for (QWidget* child : findChildren<QWidget*>()) child->update();
  }
}

void BibTeXViewWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Only the rounded shape is filled, so whatever lies behind the widget shows at the corners.
  // Canvas and header paint no background of their own and rely on this one.
  painter.fillPath(panelPath(), BibTeXViewEnvironment::qColor(currentTheme()->backgroundColor(),
                                                              BibTeXViewEnvironment::colorScheme()));
}

void BibTeXViewWidget::copy() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  // The whole display text, formatted as shown, whatever part of it is selected.
  clipboard->setText(m_view.displayText());
  setCopyFeedback(true);
  // Each copy ends its own confirmation; an earlier one may end a later one's early.
  BibTeXViewEnvironment::schedule(1500, this, [this] { setCopyFeedback(false); });
}

// The late counterpart of the header steps in apply(), for a parse that ran in the background;
// with no entry the header stays hidden. The canvas moves down and the size hint grows by the
// header's height, hence place() and updateGeometry().
void BibTeXViewWidget::showHeader(std::optional<BibTeXEntry> entry) {
  m_headerEntry = std::move(entry);
  if (m_headerEntry) m_header->setEntry(*m_headerEntry);
  m_header->setVisible(bool(m_headerEntry));
  place();
  updateGeometry();
  update();
}

// Symbol and title follow m_copyFeedback at once, while the ink eases over through fadeTo().
void BibTeXViewWidget::setCopyFeedback(bool shown) {
  m_copyFeedback = shown;
  m_button->fadeTo(shown ? 1 : 0);
  m_button->update();
}
