// The editor's diagnostic banners and detail panel as widgets: width, eliding, chevrons, cursors,
// clicks, slides, the panel's text and the painted colours.
#include <QApplication>
#include <QFontDatabase>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <memory>

#include "core/editor/services/editor_theme.h"
#include "core/workspace/open_document.h"
#include "editor_pixels.h"
#include "render/editor/qt_color.h"
#include "test_home.h"
#include "widget_tests.h"
#include "ui/editor/services/diagnostic_banner_view.h"
#include "ui/editor/services/diagnostic_detail_view.h"
#include "ui/editor/services/vorel_code_view.h"
#include "ui/editor/vorel_text_view.h"

namespace diagnostic_banner_test {

using Diagnostic = RunelBridge::Diagnostic;

using vorel_test::mono;

// Checks the banners at three levels: a lone banner's measuring and timing, clicks in a shown
// editor, and the pixels that end up on screen. The pane tests feed one-character errors into a
// real code view, then fetch the banner by the line its location falls on. Opening a panel goes
// through the editor core, which holds the single expanded line; the widgets are then checked
// against it. Pixel checks have to wait until slides and fades have ended.
Diagnostic error(qint64 location, const QString& message) {
  return Diagnostic{TextRange{location, 1}, Diagnostic::Severity::error, message, QUrl()};
}

// An editor pane of `size` showing `text` with `diagnostics`, in the light appearance.
struct Pane {
  QWidget window;
  // Created as a child of the window, which deletes it; this pointer doesn't own it.
  VorelCodeView* view = nullptr;
  Pane(const QString& text, const QList<Diagnostic>& diagnostics, QSize size = QSize(600, 300)) {
    VorelCodeViewConfig config;
    config.font = mono();
    config.document = std::make_shared<OpenDocument>(QUrl::fromLocalFile(QStringLiteral("/p/a.rnl")), text, std::nullopt);
    config.diagnostics = diagnostics;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    view = VorelCodeView::make(config, &window);
    layout->addWidget(view);
    window.resize(size);
    window.show();
    view->update(config);
  }
  VorelTextView* text() const { return view->textView(); }
  EditorCore& core() const { return text()->core(); }
  DiagnosticBannerView* banner(qint64 line) const {
    return text()->bannerView(core().diagnosticBanners.value(line).id);
  }
};

class DiagnosticBannerTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void aBannerMeasuresElidesAndSlides() {
    DiagnosticBannerView banner;
    banner.message = QStringLiteral("unknown variable");
    const double plain = banner.measureMessage();
    banner.hasHint = true;
    // A hint makes the message 19 wider; the flag is cleared again so the widths below concern the
    // text alone.
    QCOMPARE(banner.measureMessage(), plain + 19);
    banner.hasHint = false;

    // The conversion to int can drop almost a whole point, so the spare 10 still leaves over 9
    // beyond the text.
    banner.resize(int(plain) + 10, 16);
    // Qt holds back resize events for a hidden widget until it is shown, so the layout is run by
    // hand after each resize.
    banner.layoutBanner();
    QVERIFY(!banner.isTruncated() && !banner.isExpandable());
    QCOMPARE(banner.cursor().shape(), Qt::IBeamCursor);
    banner.resize(60, 16);
    banner.layoutBanner();
    QVERIFY(banner.isTruncated() && banner.isExpandable());
    QCOMPARE(banner.cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(banner.labelFrame(banner.size()).width(), 60 - 8 - 27);  // room for the chevron

    // The expected times agree with 650 points a second, held between 220 and 900 ms: 300 / 650
    // gives 462 ms, 100 would give 154 and gets 220, and 650 would give 1000 and gets 900.
    for (const auto& [width, ms] : {std::pair{650, 900}, std::pair{100, 220}, std::pair{300, 462}}) {
      banner.resize(width, 16);
      banner.slideIn();
      QCOMPARE(banner.slide()->duration(), ms);
      banner.slide()->stop();
    }
  }

  void clicksOpenThePanelOrReachTheText() {
    const QString text = QStringLiteral("short line\nanother line\n");
    Pane pane(text, {error(0, QStringLiteral("fits")),
                     error(11, QStringLiteral("a long message that cannot fit in the room the row leaves, so it is cut"))},
              QSize(420, 200));
    QVERIFY(QTest::qWaitForWindowExposed(&pane.window));
    DiagnosticBannerView* fits = pane.banner(1);
    DiagnosticBannerView* cut = pane.banner(2);
    QVERIFY(fits && cut);
    QVERIFY(fits->isVisible() && cut->isVisible());
    QVERIFY(!fits->isExpandable());
    QVERIFY(cut->isTruncated());

    // A click on the banner that cannot expand places the caret in the text under it.
    pane.core().selectRange(TextRange{0, 0});
    // The caret was put at 0 first, so finding it at 10 proves that the click reached the text.
    QTest::mouseClick(fits, Qt::LeftButton, {}, QPoint(fits->width() - 5, fits->height() / 2));
    QCOMPARE(pane.core().selection, (TextRange{10, 0}));  // past the row's end: its end
    QVERIFY(!pane.text()->detailView());

    // The cut one opens its panel, which takes its place; a second line's closes the first.
    QTest::mouseClick(cut, Qt::LeftButton, {}, QPoint(10, cut->height() / 2));
    QVERIFY(pane.text()->detailView());
    QVERIFY(!cut->isVisible());
    QCOMPARE(pane.core().expandedDetail->line, 2);
    // Toggled through the core because this line's message fits, and a click on its banner would
    // only place the caret.
    pane.core().toggleDiagnosticDetail(1);
    QCOMPARE(pane.core().expandedDetail->line, 1);
    QVERIFY(cut->isVisible());
    QVERIFY(!cut->isExpanded);  // its chevron points down again
  }

  void thePanelFormatsAndCopiesButNeverEdits() {
    DiagnosticDetailView panel;
    panel.configure(QStringLiteral("first `name` here\nhint: one\nhint: two\n\nsecond``x"), Qt::black, Qt::white);
    QTextDocument* document = panel.textView()->document();
    // Five lines become four blocks: the empty one is dropped, each hint line gets an arrow, and
    // the empty pair of backticks vanishes, leaving "secondx".
    QCOMPARE(document->blockCount(), 4);
    const QStringList blocks{document->findBlockByNumber(0).text(), document->findBlockByNumber(1).text(),
                             document->findBlockByNumber(2).text(), document->findBlockByNumber(3).text()};
    QCOMPARE(blocks, (QStringList{QStringLiteral("first name here"), QStringLiteral("→ hint: one"),
                                  QStringLiteral("→ hint: two"), QStringLiteral("secondx")}));
    // The name between backticks is in the fixed font, on a darker ground; the heading is bolder.
    bool sawCode = false;
    // A fragment is a run of one format, so the code word stands alone between "first " and "
    // here".
    for (auto it = document->findBlockByNumber(0).begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (fragment.text() != QStringLiteral("name")) {
        QVERIFY(fragment.charFormat().fontWeight() >= QFont::DemiBold);
        continue;
      }
      sawCode = true;
      QVERIFY(fragment.charFormat().fontFixedPitch());
      QCOMPARE(fragment.charFormat().font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
      QVERIFY(fragment.charFormat().background().color().alpha() > 0);
    }
    // Without this, a panel that never gave the word its own format could pass, since the loop
    // would only have met heading text.
    QVERIFY(sawCode);
    QVERIFY(panel.textView()->isReadOnly());
    QVERIFY(panel.textView()->textInteractionFlags() & Qt::TextSelectableByMouse);
    panel.textView()->selectAll();
    // selectedText() joins blocks with a paragraph separator instead of a newline, so only the
    // first block is compared.
    QVERIFY(panel.textView()->textCursor().selectedText().startsWith(QStringLiteral("first name here")));
  }

  // The light xcode-default colours on screen: the tinted line, the banner, then the panel.
  void theColoursArePainted() {
    Pane pane(QStringLiteral("ok\nbroken\nok\n"), {error(4, QStringLiteral("cannot fit this message at all, it is far too long"))},
              QSize(360, 200));
    QVERIFY(QTest::qWaitForWindowExposed(&pane.window));
    DiagnosticBannerView* banner = pane.banner(2);
    QVERIFY(banner);
    // The banner moves while it slides in, so its geometry is read only after the animation has
    // stopped.
    QTRY_COMPARE(banner->slide()->state(), QAbstractAnimation::Stopped);
    const EditorTheme theme = EditorTheme::xcodeDefault();
    const QColor ground = toQColor(theme.background, false);
    const QColor red = toQColor(theme.errorBannerBackground, false);
    // Ordinary source-over blending on an opaque lower colour: with alpha 0.22, a channel of 200
    // over 100 gives 122.
    auto over = [](const QColor& top, const QColor& below) {
      const float a = top.alphaF();
      return QColor::fromRgbF(top.redF() * a + below.redF() * (1 - a), top.greenF() * a + below.greenF() * (1 - a),
                              top.blueF() * a + below.blueF() * (1 - a));
    };
    QColor tint = red;
    tint.setAlphaF(0.22f);
    auto near = [](const QColor& a, const QColor& b) {
      return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 && std::abs(a.blue() - b.blue()) <= 8;
    };
    // Widget coordinates are used directly as pixel positions below, which holds at a device pixel
    // ratio of 1.
    const QImage shot = pane.text()->grab().toImage();
    const QRect frame = banner->geometry();
    const int y = frame.center().y();
    // The line's band, left of the text, has the tint.
    const QColor band = shot.pixelColor(pane.core().gutterWidth + 2, y);
    QVERIFY2(near(band, over(tint, ground)), qPrintable(band.name()));
    // The banner is the error colour over the band, with white ink somewhere in its label.
    const QColor fill = shot.pixelColor(frame.left() + 3, frame.top() + 2);
    QVERIFY2(near(fill, over(red, over(tint, ground))), qPrintable(fill.name()));
    bool ink = false;
    // Scans the middle row between the label's insets, 8 on the left and 27 on the right for the
    // chevron, and stops at the first pixel close to the text colour.
    for (int x = frame.left() + 8; x < frame.right() - 27 && !ink; ++x)
      ink = near(shot.pixelColor(x, y), toQColor(theme.errorBannerText, false));
    QVERIFY(ink);

    // Open: the banner is gone and the panel is the banner's colour laid over the background.
    pane.core().toggleDiagnosticDetail(2);
    DiagnosticDetailView* panel = pane.text()->detailView();
    QVERIFY(panel);
    // A grab taken during the fade would show a paler panel and miss the expected blend.
    QTest::qWait(260);  // the fade in
    QVERIFY(!banner->isVisible());
    const QImage open = pane.text()->grab().toImage();
    const QRect body = panel->geometry().adjusted(5, 5, -5, -5);
    // Sampled in the bottom left corner of the body, away from the border and the message. The
    // expected colour leaves out the line's tint: the panel's colour lies directly over the
    // background.
    const QColor panelFill = open.pixelColor(body.left() + 4, body.bottom() - 3);
    QVERIFY2(near(panelFill, over(red, ground)), qPrintable(panelFill.name()));
  }
};

}  // namespace diagnostic_banner_test

VOREL_WIDGET_TEST(diagnostic_banner_test)(int argc, char** argv) {
  vorel_test::isolateHome();
  // Set before any widget exists, because the expected colours are the light variants of the
  // theme.
  qputenv("VOREL_APPEARANCE", "light");
  QApplication app(argc, argv);
  diagnostic_banner_test::DiagnosticBannerTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "diagnostic_banner_test.moc"
