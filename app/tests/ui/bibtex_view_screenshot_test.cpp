// An article in the full BibTeX view, light and then dark through VOREL_APPEARANCE, with the app's
// own hooks (Appearance, SymbolCatalog), grabbed to PNG and checked for what must show: the
// panel's background inside the rounded corner and the window's outside it, the entry type's ink,
// line-number ink left of the rule, and the copy button's shadowed circle at the top right.
#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <cstdlib>

#include "bibtexkit/views/bibtex_text_canvas.h"
#include "bibtexkit/views/bibtex_view.h"
#include "bibtexkit/views/bibtex_view_environment.h"
#include "test_home.h"
#include "widget_tests.h"
#include "ui/widgets/bibtex_kit_hooks.h"

namespace bibtex_view_screenshot_test {

const QColor windowColor(180, 40, 120);

bool near(const QColor& a, const QColor& b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

int countNear(const QImage& image, const QRect& box, const QColor& color, int tolerance) {
  int count = 0;
  const double ratio = image.devicePixelRatio();
  const QRect pixels(QPoint(int(box.left() * ratio), int(box.top() * ratio)), box.size() * ratio);
  for (int y = pixels.top(); y <= pixels.bottom(); ++y)
    for (int x = pixels.left(); x <= pixels.right(); ++x)
      if (image.rect().contains(x, y) && near(image.pixelColor(x, y), color, tolerance)) ++count;
  return count;
}

class BibTeXViewScreenshotTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() { BibTeXKitHooks::install(); }
  void cleanup() { qputenv("VOREL_APPEARANCE", "light"); }

  void fullPresetLightAndDark_data() {
    QTest::addColumn<QByteArray>("appearance");
    QTest::newRow("light") << QByteArray("light");
    QTest::newRow("dark") << QByteArray("dark");
  }

  void fullPresetLightAndDark() {
    QFETCH(QByteArray, appearance);
    qputenv("VOREL_APPEARANCE", appearance);
    const BibTeXColorScheme scheme = appearance == "dark" ? BibTeXColorScheme::dark : BibTeXColorScheme::light;
    const BibTeXEntry entry(BibTeXEntryType(QStringLiteral("article")), QStringLiteral("doe2020"),
                            {{QStringLiteral("author"), QStringLiteral("Jane Doe")},
                             {QStringLiteral("title"), QStringLiteral("On Things")},
                             {QStringLiteral("journal"), QStringLiteral("Journal of Examples")},
                             {QStringLiteral("year"), QStringLiteral("2020")},
                             {QStringLiteral("pages"), QStringLiteral("45--67")}});
    const BibTeXViewConfiguration config = BibTeXViewConfiguration::full();
    const AnyBibTeXTheme theme = config.theme(scheme);

    QWidget window;
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, windowColor);
    window.setPalette(palette);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(20, 20, 20, 20);
    auto* view = new BibTeXViewWidget(BibTeXView(entry, config));
    layout->addWidget(view);
    window.resize(640, 360);
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/bibtex_view_full_%1.png").arg(QString::fromLatin1(appearance)));
    const double ratio = shot.devicePixelRatio();
    auto at = [&](QPointF viewPoint) {
      const QPointF p = (viewPoint + QPointF(view->pos())) * ratio;
      return shot.pixelColor(int(p.x()), int(p.y()));
    };
    const QColor background = BibTeXViewEnvironment::qColor(theme->backgroundColor(), scheme);

    // Corner: radius 12; (7, 7) lies inside the arc, (1, 1) outside it.
    QVERIFY2(near(at({7, 7}), background, 8), qPrintable(at({7, 7}).name()));
    QVERIFY2(near(at({1, 1}), windowColor, 8), qPrintable(at({1, 1}).name()));
    QVERIFY(near(at({view->width() - 1.5, view->height() - 1.5}), windowColor, 8));

    // The entry type's ink, in the badge and the text.
    const QColor typeInk = BibTeXViewEnvironment::qColor(theme->entryTypeColor(), scheme);
    QVERIFY(countNear(shot, view->geometry(), typeInk, 8) > 20);

    // Number ink left of the rule, and the rule itself over the background.
    BibTeXTextCanvas& area = *view->textArea();
    const QPoint origin = area.viewport()->mapTo(&window, QPoint(0, 0));
    const double rule = *area.ruleX();
    const QColor numberInk = BibTeXViewEnvironment::qColor(theme->lineNumberColor(), scheme);
    const QRect column(origin.x() + 16, origin.y() + 16, int(rule) - 16, int(area.numberLineHeight() * 3));
    QVERIFY(countNear(shot, column, numberInk, 24) > 3);
    const QColor ruleColor = shot.pixelColor(int((origin.x() + rule + 0.5) * ratio), int((origin.y() + 20) * ratio));
    QVERIFY2(!near(ruleColor, background, 2), qPrintable(ruleColor.name()));
    QVERIFY(countNear(shot, QRect(origin.x() + int(rule) + 2, column.top(), 6, column.height()), numberInk, 24) == 0);

    // The copy button at the top right: its circle in the background colour with a shadow below.
    QAbstractButton* button = view->copyButton();
    QVERIFY(button);
    const QRect box = button->geometry();
    QCOMPARE(box.topRight(), QPoint(view->width() - 1, 0));
    const QPointF centre = QRectF(box).center();
    const double radius = (box.height() - 16) / 2.0;
    QVERIFY(near(at(centre + QPointF(radius - 3, 0)), background, 8));
    const QColor shadow = at(centre + QPointF(0, radius + 0.6));
    QVERIFY2(shadow.red() + shadow.green() + shadow.blue() < background.red() + background.green() + background.blue() - 6,
             qPrintable(shadow.name() + u' ' + background.name()));
    // And the symbol drawn on it in the special colour (its thin strokes are mostly blended).
    const QColor special = BibTeXViewEnvironment::qColor(theme->specialColor(), scheme);
    QVERIFY(countNear(shot, QRect(view->mapTo(&window, box.topLeft()), box.size()), special, 80) > 5);
  }
};

}  // namespace bibtex_view_screenshot_test

VOREL_WIDGET_TEST(bibtex_view_screenshot_test)(int argc, char** argv) {
  vorel_test::isolateWidgetTest();
  QApplication app(argc, argv);
  bibtex_view_screenshot_test::BibTeXViewScreenshotTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "bibtex_view_screenshot_test.moc"
