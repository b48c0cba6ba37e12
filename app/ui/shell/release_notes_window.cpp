/*
 * Turns markdown release notes into a column of widgets and sets it between a header and a footer.
 * MarkdownText gets classified lines from ReleaseNotes::lines and adds a row for each; inline
 * markup passes through parseInlineMarkdown and notesInlineHtml into a rich-text label.
 * ReleaseNotesWindow stacks the icon and version, the scrolling notes and the Continue button.
 * Label colours are looked up once, during construction, so an open window keeps them when the
 * appearance changes.
 */
#include "ui/shell/release_notes_window.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSvgRenderer>
#include <QUrl>
#include <QVBoxLayout>

#include "core/editor/services/named_colors.h"
#include "core/shell/inline_markdown.h"
#include "core/shell/release_notes.h"
#include "render/editor/appearance.h"
#include "render/editor/qt_color.h"
#include "ui/shell/vorel_resources.h"
#include "ui/widgets/divider_line.h"

namespace {

QColor notesColor(NamedColor name) { return toQColor(namedColor(name), Appearance::isDark()); }

// Starts from the application's font and changes only size and weight. The size is in pixels, not
// points, so the text does not grow with the font resolution inside a window of fixed size.
QFont notesFont(int pixels, QFont::Weight weight = QFont::Normal) {
  QFont font = QApplication::font();
  font.setPixelSize(pixels);
  font.setWeight(weight);
  return font;
}

// Wraps each run from the inside out, so the tags nest properly whatever the combination: code is
// innermost and the link outermost. A run x<y marked code and strong becomes x&lt;y within code
// within b.
QString notesInlineHtml(const QList<InlineRun>& runs) {
  QString html;
  for (const InlineRun& run : runs) {
    // Escaped before any tag is added. Left raw, a < in the notes would be read as markup; escaped
    // later, the tags added below would show as text.
    QString piece = run.text.toHtmlEscaped();
    if (run.code) piece = QStringLiteral("<code>") + piece + QStringLiteral("</code>");
    if (run.emphasis) piece = QStringLiteral("<i>") + piece + QStringLiteral("</i>");
    if (run.strong) piece = QStringLiteral("<b>") + piece + QStringLiteral("</b>");
    if (run.strikethrough) piece = QStringLiteral("<s>") + piece + QStringLiteral("</s>");
    // The address is escaped too, quotes included, so a quote in it cannot end the href attribute
    // early.
    if (!run.link.isEmpty())
      piece = QStringLiteral("<a href=\"") + run.link.toHtmlEscaped() + QStringLiteral("\">") + piece + QStringLiteral("</a>");
    html += piece;
  }
  // Runs of spaces are kept as written.
  return QStringLiteral("<span style=\"white-space: pre-wrap\">") + html + QStringLiteral("</span>");
}

QLabel* notesInlineLabel(const QString& text, const QFont& font, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFont(font);
  label->setWordWrap(true);
  if (const std::optional<QList<InlineRun>> runs = parseInlineMarkdown(text)) {
    label->setTextFormat(Qt::RichText);
    label->setText(notesInlineHtml(*runs));
  } else {
    // Set explicitly, because a label's default format guesses: malformed markdown that happens to
    // contain HTML tags would be rendered instead of shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
  }
  // Only web and mail links leave the program.
  QObject::connect(label, &QLabel::linkActivated, label, [](const QString& link) {
    // The label does not open links by itself, so a click ends here. A link with no scheme, such
    // as notes.html, or with another one, such as file, does nothing.
    const QUrl url(link);
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http" || scheme == u"https" || scheme == u"mailto") QDesktopServices::openUrl(url);
  });
  return label;
}

// The column's layout has one spacing for all its rows, so extra room for a single row comes from
// a box around it. The box becomes the parent of inner and deletes it along with itself.
QWidget* notesPadded(QWidget* inner, int top, int bottom, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, top, 0, bottom);
  inner->setParent(box);
  layout->addWidget(inner);
  return box;
}

QFrame* notesDivider(QWidget* parent) { return dividerLine(notesColor(NamedColor::separator), parent); }

}  // namespace

MarkdownText::MarkdownText(const QString& markdown, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(7);
  using Kind = ReleaseNotes::Line::Kind;
  for (const ReleaseNotes::Line& line : ReleaseNotes::lines(markdown)) {
    // There is no default branch: a new kind of line needs a case here, or its lines are dropped
    // silently.
    switch (line.kind) {
      case Kind::spacer: {
        // A widget, not a spacer item, so that the stack's spacing surrounds it.
        auto* gap = new QWidget(this);
        // With the spacing of 7 on both sides, a spacer puts 7 + 4 + 7 = 18 pixels between its
        // neighbours.
        gap->setFixedHeight(4);
        layout->addWidget(gap);
        break;
      }
      case Kind::divider: layout->addWidget(notesPadded(notesDivider(this), 6, 6, this)); break;
      case Kind::heading3: layout->addWidget(notesPadded(notesInlineLabel(line.text, notesFont(13, QFont::Bold), this), 6, 0, this)); break;
      case Kind::heading2:
        // The top padding adds to the spacing: 12 + 7 = 19 pixels above this heading, against 6 +
        // 7 = 13 above a heading3.
        layout->addWidget(notesPadded(notesInlineLabel(line.text, notesFont(15, QFont::DemiBold), this), 12, 0, this));
        break;
      case Kind::heading1: layout->addWidget(notesInlineLabel(line.text, notesFont(26, QFont::Bold), this)); break;
      case Kind::bullet: {
        auto* row = new QWidget(this);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(9);
        auto* bullet = new QLabel(QStringLiteral("•"), row);
        bullet->setFont(notesFont(13));
        QPalette palette = bullet->palette();
        palette.setColor(QPalette::WindowText, notesColor(NamedColor::controlAccent));
        bullet->setPalette(palette);
        // Aligned to the top so that the dot stays beside the first line when the text wraps. The
        // text gets the stretch, and so the rest of the row's width.
        h->addWidget(bullet, 0, Qt::AlignTop);
        h->addWidget(notesInlineLabel(line.text, notesFont(13), row), 1);
        layout->addWidget(row);
        break;
      }
      case Kind::text: layout->addWidget(notesInlineLabel(line.text, notesFont(13), this)); break;
    }
  }
  // Takes up the spare height when the notes are shorter than the view, so the rows stay together
  // at the top.
  layout->addStretch(1);
}

ReleaseNotesWindow::ReleaseNotesWindow(QWidget* parent) : QMainWindow(parent) {
  // Comes before the icon is read from its resource path below; if that file could not be loaded,
  // nothing would be painted and the icon would stay blank.
  ensureVorelResources();
  setWindowTitle(QStringLiteral("What's New"));
  // This is the class's own constant, which hides QWidget::size().
  setFixedSize(size);
  auto* content = new QWidget(this);
  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);

  auto* header = new QWidget(content);
  auto* h = new QHBoxLayout(header);
  h->setContentsMargins(26, 22, 26, 22);
  h->setSpacing(16);
  auto* icon = new QLabel(header);
  // Twice the screen's ratio, and at least 2, for a sharp icon: a screen at 1 gets an image of 120
  // × 120 pixels, one at 2 gets 240 × 240.
  const double ratio = std::max(1.0, devicePixelRatioF()) * 2;
  QImage image(QSize(60, 60) * ratio, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    // The scope ends the painter before the image is changed and converted to a pixmap.
    QPainter painter(&image);
    QSvgRenderer(QStringLiteral(":/icons/vorel.svg")).render(&painter);
  }
  // Makes the larger image count as 60 × 60 again. Without it the label would show only a part of
  // the icon.
  image.setDevicePixelRatio(ratio);
  icon->setPixmap(QPixmap::fromImage(image));
  icon->setFixedSize(60, 60);
  h->addWidget(icon);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(3);
  auto* title = new QLabel(QStringLiteral("What's New in Vorel"), header);
  title->setFont(notesFont(22, QFont::Bold));
  auto* version = new QLabel(QStringLiteral("Version ") + ReleaseNotes::currentVersion(), header);
  version->setFont(notesFont(11));
  QPalette secondary = version->palette();
  secondary.setColor(QPalette::WindowText, notesColor(NamedColor::secondaryLabel));
  version->setPalette(secondary);
  titles->addWidget(title);
  titles->addWidget(version);
  h->addLayout(titles);
  h->addStretch(1);
  stack->addWidget(header);
  stack->addWidget(notesDivider(content));

  auto* scroll = new QScrollArea(content);
  scroll->setFrameShape(QFrame::NoFrame);
  // Gives the notes the width of the view, so long lines wrap. This matters because the horizontal
  // scroll bar is off and wider content could not be reached.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Created without a parent: setWidget hands it to the scroll area, which then owns it.
  auto* text = new MarkdownText(ReleaseNotes::notes());
  text->setContentsMargins(26, 20, 26, 20);
  scroll->setWidget(text);
  // The only stretched row: it takes the height the header and footer leave, so Continue stays in
  // sight however long the notes are.
  stack->addWidget(scroll, 1);
  stack->addWidget(notesDivider(content));

  auto* footer = new QWidget(content);
  auto* f = new QHBoxLayout(footer);
  f->setContentsMargins(18, 18, 18, 18);
  f->addStretch(1);
  continue_ = new QPushButton(QStringLiteral("Continue"), footer);
  continue_->setDefault(true);
  continue_->setMinimumHeight(30);
  f->addWidget(continue_);
  stack->addWidget(footer);
  setCentralWidget(content);

  // Closing alone only hides the window; it is deleted because VorelApp::openWindow sets
  // WA_DeleteOnClose.
  connect(continue_, &QPushButton::clicked, this, &QWidget::close);
  // A main window has no default button of its own: Return and Enter press it here.
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
    connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, continue_, &QPushButton::click);
}
