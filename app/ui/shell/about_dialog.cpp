/*
 * Assembles the credits in three stages and shows them in a dialog. creditsPieces() lists the
 * texts with a style each, pulling the long licence texts from the program's resources;
 * makeCredits() turns that list into a styled document; present() puts a fresh document into the
 * browser and brings the dialog forward. The constructor leaves the browser empty, so the dialog
 * has to be opened through present() rather than show(). Colours are fixed when the document is
 * made, and a new showing picks up a changed appearance.
 */
#include "ui/shell/about_dialog.h"
#include "ui/shell/vorel_resources.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QPointer>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextBlockFormat>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

#include "core/editor/services/named_colors.h"
#include "core/shell/app_version.h"
#include "render/editor/appearance.h"
#include "render/editor/qt_color.h"

namespace {

QColor aboutColor(NamedColor name) { return toQColor(namedColor(name), Appearance::isDark()); }

// Returns an empty string when the resource cannot be opened, so a missing text leaves a gap in
// the credits rather than an error. Trailing line feeds are dropped because the callers add their
// own spacing.
QString aboutResourceText(const QString& path) {
  ensureVorelResources();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QString text = QString::fromUtf8(file.readAll());
  while (text.endsWith(u'\n')) text.chop(1);
  return text;
}

// A licence text as an item's continuation: four spaces in, blank lines kept empty. Debian's
// copyright files mark a paragraph break with a lone "." line.
QString aboutIndented(const QString& text) {
  QStringList out;
  for (const QString& line : text.split(u'\n')) {
    const QString trimmed = line.trimmed();
    // The line's own indentation is replaced, not added to: the lines "  a", "." and "b" become "
    // a", an empty line and "    b".
    out.append(trimmed.isEmpty() || trimmed == u"." ? QString() : QStringLiteral("    ") + line.trimmed());
  }
  return out.join(u'\n');
}

// Used as the visible text of a link. An address that parses without a host is shown whole, so the
// link still has something to click.
QString aboutHostOf(const QString& address) {
  const QString host = QUrl(address).host();
  return host.isEmpty() ? address : host;
}

}  // namespace

QString AboutDialog::licenseText() { return aboutResourceText(QStringLiteral(":/about/Apache-2.0.txt")); }

// One list entry is one line, except the three licence texts, which are whole blocks already
// indented to sit under their bullet. An unreadable licence contributes just an empty line. The
// join adds no final line feed.
QString AboutDialog::noticesText() {
  QStringList lines = {
      QStringLiteral("Typing sound samples:"),
      QString(),
      QStringLiteral("• The keyboard and typewriter sounds are Vorel's own: its build synthesises"),
      QStringLiteral("  every clip, and they come under the Apache License 2.0 above."),
      QString(),
      QStringLiteral("Licenses for third-party components used by Runel:"),
      QString(),
      QStringLiteral("• Fonts built into the compiler, each under its own licence, whose full text"),
      QStringLiteral("  follows:"),
      QStringLiteral("  Libertinus Serif: SIL Open Font License, Version 1.1."),
      QStringLiteral("  New Computer Modern 10 and New Computer Modern Math: GUST Font License."),
      QStringLiteral("  DejaVu Sans Mono: Bitstream Vera Fonts licence; the DejaVu changes are in the"),
      QStringLiteral("  public domain."),
      QString(),
      aboutIndented(aboutResourceText(QStringLiteral(":/about/fonts/LICENSE-OFL-1.1.txt"))),
      QString(),
      aboutIndented(aboutResourceText(QStringLiteral(":/about/fonts/LICENSE-GUST-Font-License.txt"))),
      QString(),
      aboutIndented(aboutResourceText(QStringLiteral(":/about/fonts/LICENSE-DejaVu.txt"))),
      QString(),
      QStringLiteral("• Libraries of Debian 12 that this build links, under permissive licences:"),
      QStringLiteral("  HarfBuzz (MIT), FreeType (FreeType License), Fontconfig (MIT), ICU (Unicode"),
      QStringLiteral("  License), RE2 (BSD 3-Clause), Abseil (Apache-2.0), qpdf (Apache-2.0), oneTBB"),
      QStringLiteral("  (Apache-2.0), WABT (Apache-2.0), fmt (MIT), libyaml (MIT), libfyaml (MIT),"),
      QStringLiteral("  Expat (MIT), zlib (zlib License), libdeflate (MIT), libpng (libpng License),"),
      QStringLiteral("  libjpeg-turbo (IJG and BSD 3-Clause), Little CMS (MIT), mimalloc (MIT)."),
      QString(),
      QStringLiteral("• Libraries under copyleft licences, linked dynamically: Qt 6.4 (Core, Gui,"),
      QStringLiteral("  Widgets, Network, Svg, Pdf) under the GNU LGPL 3.0, with PDFium inside Qt Pdf"),
      QStringLiteral("  under BSD 3-Clause and Apache-2.0; Hyphen (MPL 1.1, GPL 2.0 or LGPL 2.1);"),
      QStringLiteral("  the GNU C library (LGPL 2.1) and the GCC runtime libraries (GPL 3.0 with the"),
      QStringLiteral("  GCC Runtime Library Exception). The Apache-2.0 terms above apply."),
      QString(),
      QStringLiteral("The complete license and notice files are in the Runel project's source repository:"),
      runelSourceURL(),
  };
  return lines.join(u'\n');
}

QList<AboutDialog::Piece> AboutDialog::creditsPieces() {
  using S = Piece::Style;
  // The line feeds in the texts decide the paragraphs. The two links and the dots between them
  // contain none, so they share one line until the lone line feed ends it. A heading's leading
  // line feed ends the paragraph before it, since the notice blocks bring no final one.
  return {
      {S::title, QStringLiteral("Powered by Runel\n"), {}},
      {S::body, QStringLiteral("Vorel is built on the Runel typesetting engine, licensed under the Apache License 2.0.\n"), {}},
      {S::link, aboutHostOf(runelWebsiteURL()), runelWebsiteURL()},
      {S::body, QStringLiteral("   \u00B7   "), {}},
      {S::link, QCoreApplication::translate("AboutDialog", "Source & full license"), runelSourceURL()},
      {S::body, QStringLiteral("\n"), {}},
      {S::sectionHeading, QStringLiteral("\nApache License, Version 2.0\n"), {}},
      {S::noticeBlock, licenseText(), {}},
      {S::sectionHeading, QStringLiteral("\nThird-Party Notices\n"), {}},
      {S::noticeBlock, noticesText(), {}},
  };
}

QTextDocument* AboutDialog::makeCredits(QObject* parent) {
  auto* document = new QTextDocument(parent);
  document->setDocumentMargin(12);
  QTextCursor cursor(document);
  // Only the family comes from the application's font; the sizes are set in pixels for each style
  // below.
  const QString family = QApplication::font().family();
  for (const Piece& piece : creditsPieces()) {
    QTextCharFormat format;
    QFont font(family);
    QTextBlockFormat block;
    // Stays false for body and link pieces: they can share a paragraph with their neighbours, so
    // they set character formats only and leave the paragraph's margins alone.
    bool hasBlock = false;
    switch (piece.style) {
      case Piece::Style::title:
        font.setPixelSize(13);
        font.setBold(true);
        format.setForeground(aboutColor(NamedColor::label));
        block.setBottomMargin(6);
        hasBlock = true;
        break;
      case Piece::Style::body:
        font.setPixelSize(11);
        format.setForeground(aboutColor(NamedColor::secondaryLabel));
        break;
      case Piece::Style::link:
        font.setPixelSize(11);
        format.setForeground(aboutColor(NamedColor::systemBlue));
        format.setAnchor(true);
        format.setAnchorHref(piece.link);
        break;
      case Piece::Style::sectionHeading:
        font.setPixelSize(11);
        font.setBold(true);
        format.setForeground(aboutColor(NamedColor::label));
        block.setTopMargin(16);
        block.setBottomMargin(6);
        hasBlock = true;
        break;
      case Piece::Style::noticeBlock:
        // Replaces the font made above with the system's fixed-width one, so the line breaks and
        // indentation of the licence texts keep their alignment.
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setStyleHint(QFont::TypeWriter);
        font.setFixedPitch(true);
        font.setPixelSize(9);
        format.setForeground(aboutColor(NamedColor::tertiaryLabel));
        // LineDistanceHeight adds to the normal line height, so this puts one extra pixel between
        // the lines.
        block.setLineHeight(1, QTextBlockFormat::LineDistanceHeight);
        hasBlock = true;
        break;
    }
    format.setFont(font);
    // A paragraph style shapes the paragraphs the piece writes into.
    const int start = cursor.position() + (piece.text.startsWith(u'\n') ? 1 : 0);
    // Moves the cursor past the new text, which is why the start position is taken before this
    // call.
    cursor.insertText(piece.text, format);
    if (hasBlock) {
      // Not the paragraph a final line feed opens: that one belongs to the next piece.
      QTextCursor blocks(document);
      blocks.setPosition(start);
      // The title's text is 17 characters long with its line feed, so from position 0 the cursor
      // ends at 17 and the selection stops at 16, still in the title's own paragraph. Selecting up
      // to 17 would give the next paragraph the title's margin as well.
      blocks.setPosition(cursor.position() - (piece.text.endsWith(u'\n') ? 1 : 0), QTextCursor::KeepAnchor);
      // Merging changes just the properties set in the block format above and keeps the
      // paragraph's others.
      blocks.mergeBlockFormat(block);
    }
  }
  return document;
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About Vorel"));
  setFixedSize(520, 620);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(20, 20, 20, 20);
  stack->setSpacing(6);
  ensureVorelResources();
  auto* icon = new QLabel(this);
  // The icon is drawn at twice the screen's density: a ratio of 1 gives 2 and an image of 128 ×
  // 128 pixels, a ratio of 1.5 gives 3 and 192 × 192.
  const double ratio = std::max(1.0, devicePixelRatioF()) * 2;
  QImage image(QSize(64, 64) * ratio, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    // The enclosing braces end the painter before the image is modified and converted to a pixmap
    // below.
    QPainter painter(&image);
    QSvgRenderer(QStringLiteral(":/icons/vorel.svg")).render(&painter);
  }
  // Set after the drawing, so the picture fills all the pixels; from here on the image counts as
  // 64 × 64 in layout units.
  image.setDevicePixelRatio(ratio);
  icon->setPixmap(QPixmap::fromImage(image));
  icon->setFixedSize(64, 64);
  stack->addWidget(icon, 0, Qt::AlignHCenter);
  auto* name = new QLabel(QStringLiteral("Vorel"), this);
  QFont nameFont = name->font();
  nameFont.setPixelSize(14);
  nameFont.setBold(true);
  name->setFont(nameFont);
  stack->addWidget(name, 0, Qt::AlignHCenter);
  // A build without a version string shows 1.0.
  const QString version = compiledVersion().isEmpty() ? QStringLiteral("1.0") : compiledVersion();
  auto* versionLine = new QLabel(QStringLiteral("Version ") + version, this);
  QFont small = versionLine->font();
  small.setPixelSize(11);
  versionLine->setFont(small);
  stack->addWidget(versionLine, 0, Qt::AlignHCenter);
  credits_ = new QTextBrowser(this);
  // Links are checked before they leave the program.
  credits_->setOpenLinks(false);
  connect(credits_, &QTextBrowser::anchorClicked, this, [](const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    // With the browser's own link handling off, a click on a link of another scheme does nothing.
    if (scheme == u"http" || scheme == u"https" || scheme == u"mailto") QDesktopServices::openUrl(url);
  });
  // The stretch gives the credits all the height that the icon and the two lines above leave.
  stack->addWidget(credits_, 1);
}

void AboutDialog::present() {
  // The editor's own first document is deleted by setDocument(); ours are its children.
  QPointer<QTextDocument> old = credits_->document();
  credits_->setDocument(makeCredits(credits_));
  // The QPointer is null if setDocument() has deleted the old document, which avoids a second
  // delete. A document from an earlier showing is a child of the browser and would otherwise stay
  // until the dialog is destroyed.
  if (old && old->parent() == credits_) old->deleteLater();
  // show() alone does not bring an already visible dialog to the front, hence the two calls after
  // it.
  show();
  raise();
  activateWindow();
}
