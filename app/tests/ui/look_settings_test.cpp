// The Editor page over settings in memory and a counting key sound: the font list and picker,
// the size row, the theme cards and sample, the switches and the typing sounds; and a screenshot
// of "nord" in the dark.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QFontDatabase>
#include <QLabel>
#include <QSlider>
#include <QTest>

#include "core/editor/services/editor_theme.h"
#include "core/editor/services/named_colors.h"
#include "core/settings/app_settings.h"
#include "core/settings/defaults_store.h"
#include "render/editor/editor_font.h"
#include "render/editor/qt_color.h"
#include "test_home.h"
#include "widget_tests.h"
#include "ui/settings/look_settings_view.h"
#include "ui/settings/theme_card.h"

namespace look_settings_test {

// Drives the Editor page over in-memory settings and checks that each control stores its value and
// that the sample and the cards follow the settings. LookFixture supplies the settings and counts
// key sounds in place of playing them; it has to outlive its page, whose callback points into it.
// Most checks read widget state on a page that is never shown. The last test shows the page and
// compares pixels of grabbed images with the theme's colours, for which the fonts loaded in
// initTestCase are needed.
struct LookFixture {
  DefaultsStore defaults;
  AppSettings settings{defaults};
  int keySounds = 0;
  std::unique_ptr<LookSettingsView> makePage() {
    return std::make_unique<LookSettingsView>(settings, [this] { ++keySounds; });
  }
};

// Returns a list rather than one id, so that two selected cards, or none, show up in a comparison.
QStringList selectedCards(const LookSettingsView& page) {
  QStringList ids;
  for (ThemeCard* card : page.themeCards())
    if (card->isSelected()) ids.append(card->theme().id);
  return ids;
}

// Clips the box to the image, then counts pixels whose channel differences add up to at most the
// tolerance. With a tolerance of 40, (110, 90, 120) still matches (100, 100, 100), since 10 + 10 +
// 20 = 40. QRect's right and bottom are the last pixels inside it, hence the inclusive bounds.
int countNear(const QImage& image, const QRect& box, const QColor& colour, int tolerance) {
  int n = 0;
  for (int y = std::max(0, box.top()); y <= std::min(image.height() - 1, box.bottom()); ++y)
    for (int x = std::max(0, box.left()); x <= std::min(image.width() - 1, box.right()); ++x) {
      const QColor c(image.pixel(x, y));
      if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) + std::abs(c.blue() - colour.blue()) <= tolerance) ++n;
    }
  return n;
}

class LookSettingsTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Qt Test runs this once before the other tests. Application fonts belong to the process, so the
  // families loaded here are there for all of them.
  void initTestCase() {
    QDirIterator fonts(QStringLiteral(VOREL_FONT_DIR), {"*.ttf", "*.otf"});
    while (fonts.hasNext()) QFontDatabase::addApplicationFont(fonts.next());
  }

  void familyListKeepsMonospacedFamiliesOnly() {
    const QStringList families = LookSettingsView::monospacedFamiliesOf(QFontDatabase::families());
    QVERIFY(families.contains("DejaVu Sans Mono"));
    for (const char* proportional : {"Libertinus Serif", "New Computer Modern", "DejaVu Sans", "NewComputerModern10"})
      QVERIFY2(!families.contains(proportional), proportional);
    QStringList sorted = families;
    // Compares code points, where QString's own operator compares UTF-16 units. The two differ
    // beyond U+FFFF: U+1F600 begins with the unit D83D and would sort before U+FB01, though its
    // code point is higher.
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    QCOMPARE(families, sorted);
    // A name with a leading dot and a family that is not installed are both left out, which here
    // leaves an empty list and no fallback entry.
    QVERIFY(LookSettingsView::monospacedFamiliesOf({".Hidden Mono", "No Such Family 42"}).isEmpty());
  }

  void fontPickerSelectsTheStoredFamilyOrNothing() {
    LookFixture f;
    auto page = f.makePage();
    QCOMPARE(page->fontPicker()->itemText(0), QString("System Monospaced"));
    QCOMPARE(page->fontPicker()->currentIndex(), 0);
    const int dejavu = page->fontPicker()->findData("DejaVu Sans Mono");
    // Rules out both a failed search, which gives -1, and the first two positions, the default
    // entry among them.
    QVERIFY(dejavu > 1);
    page->fontPicker()->setCurrentIndex(dejavu);
    Q_EMIT page->fontPicker()->activated(dejavu);
    QCOMPARE(f.defaults.string("settings.editorFontName"), QString("DejaVu Sans Mono"));
    QCOMPARE(page->sample()->sampleFont().family(), QString("DejaVu Sans Mono"));
    // A proportional family is no entry; the editor keeps what the name resolves to.
    f.settings.setEditorFontName("DejaVu Sans");
    // An index of -1 is a picker with nothing selected, so the page does not pretend that another
    // font is in use.
    QCOMPARE(page->fontPicker()->currentIndex(), -1);
    QCOMPARE(page->sample()->sampleFont(), editorFont(f.settings));
  }

  void sizeReadsWholePointsAndTheSliderStoresThem() {
    LookFixture f;
    f.settings.setEditorFontSize(13.6);
    auto page = f.makePage();
    // 13.6 is cut down to 13, not rounded to 14. Opening the page only displays that: the stored
    // 13.6 stays until the user moves the slider.
    QCOMPARE(page->sizeText()->text(), QString("13 pt"));
    QCOMPARE(page->sizeSlider()->value(), 13);
    QCOMPARE(f.settings.editorFontSize(), 13.6);
    // The step starts from the slider's whole 13, so the stored size becomes 14.0 and not 14.6.
    QTest::keyClick(page->sizeSlider(), Qt::Key_Right);
    QCOMPARE(f.defaults.object("settings.editorFontSize").toDouble(), 14.0);
    QCOMPARE(page->sizeText()->text(), QString("14 pt"));
    QCOMPARE(page->sample()->sampleFont().pointSizeF(), 14.0);
  }

  void cardsSelectTheirThemeAndAnUnknownIdSelectsNone() {
    LookFixture f;
    auto page = f.makePage();
    QCOMPARE(page->themeCards().size(), EditorTheme::builtInThemes().size());
    // With nothing stored the default is runel-default. A stored id that is unknown is another
    // case, seen at the end of this test: no card is selected and the sample falls back to
    // xcode-default.
    QCOMPARE(selectedCards(*page), QStringList({"runel-default"}));
    ThemeCard* nord = nullptr;
    for (ThemeCard* card : page->themeCards())
      if (card->theme().id == "nord") nord = card;
    QVERIFY(nord);
    nord->click();
    QCOMPARE(f.defaults.string("editorThemeID"), QString("nord"));
    QCOMPARE(selectedCards(*page), QStringList({"nord"}));
    QCOMPARE(page->sample()->theme().id, QString("nord"));
    // The current card again: stored again, nothing visible changes.
    const quint64 writes = f.defaults.changeCount();
    const QImage before = page->grab().toImage();
    nord->click();
    QCOMPARE(f.defaults.changeCount(), writes + 1);
    QCOMPARE(page->grab().toImage(), before);

    f.settings.setEditorThemeID("no-such-theme");
    QVERIFY(selectedCards(*page).isEmpty());
    QCOMPARE(page->sample()->theme().id, QString("xcode-default"));
  }

  void switchesAndAutoCloseWriteTheirSettings() {
    LookFixture f;
    auto page = f.makePage();
    // Pairs a checkbox with the getter of the setting it must write, so one loop covers them all.
    struct Toggle {
      QCheckBox* box;
      bool (AppSettings::*read)() const;
    };
    const Toggle toggles[] = {{page->animatedCaretToggle(), &AppSettings::animatedCaret},
                              {page->roundedSelectionToggle(), &AppSettings::roundedSelection},
                              {page->lineNumbersToggle(), &AppSettings::showLineNumbers},
                              {page->wordCountToggle(), &AppSettings::showWordCount},
                              {page->spellCheckingToggle(), &AppSettings::spellChecking},
                              {page->vimToggle(), &AppSettings::vimMode}};
    for (const Toggle& t : toggles) {
      // Takes the current value as the starting point and expects its opposite after the click, so
      // the loop holds whatever each default is.
      const bool before = (f.settings.*t.read)();
      QCOMPARE(t.box->isChecked(), before);
      t.box->click();
      QCOMPARE((f.settings.*t.read)(), !before);
    }
    QComboBox* autoClose = page->autoClosePicker();
    QCOMPARE(autoClose->itemText(0), QString("Close immediately (VS Code)"));
    QCOMPARE(autoClose->itemText(1), QString("Close after typing (Xcode)"));
    autoClose->setCurrentIndex(1);
    Q_EMIT autoClose->activated(1);
    QCOMPARE(f.defaults.string("settings.bracketMatchingMode"), QString("afterTyping"));
  }

  void typingSoundsPlayOnThemeAndVolumeChanges() {
    LookFixture f;
    auto page = f.makePage();
    QComboBox* sound = page->soundPicker();
    QCOMPARE(sound->itemText(4), QString("Retro computer"));
    // Nothing is chosen yet, so there is no volume to set. Picking entry 0 at the end brings this
    // state back, without a sound.
    QVERIFY(!page->volumeRow()->isEnabled());
    sound->setCurrentIndex(5);
    Q_EMIT sound->activated(5);
    QCOMPARE(f.settings.typingSoundTheme(), TypingSoundPlayer::Theme::typewriter);
    QCOMPARE(f.keySounds, 1);
    QVERIFY(page->volumeRow()->isEnabled());
    // The slider counts thousandths: 250 is stored as 0.25. Each new value plays one sound, so the
    // count rises to 2 here and to 3 at 300.
    page->volumeSlider()->setValue(250);
    QCOMPARE(f.keySounds, 2);
    QCOMPARE(f.defaults.object("settings.typingSoundVolume").toDouble(), 0.25);
    page->volumeSlider()->setValue(300);
    QCOMPARE(f.keySounds, 3);
    sound->setCurrentIndex(0);
    Q_EMIT sound->activated(0);
    QCOMPARE(f.keySounds, 3);
    QVERIFY(!page->volumeRow()->isEnabled());
  }

  void nordInTheDark() {
    qputenv("VOREL_APPEARANCE", "dark");
    LookFixture f;
    f.settings.setEditorThemeID("nord");
    f.settings.setEditorFontName("DejaVu Sans Mono");
    f.settings.setEditorFontSize(20);
    auto page = f.makePage();
    // The dark ground the colours are meant for, as a dark desktop would give.
    QPalette dark = page->palette();
    // The first element names std::pair, which fixes the element type for the plain braces after
    // it.
    for (auto [role, colour] : {std::pair{QPalette::Window, QColor(0x1e, 0x1e, 0x1e)}, {QPalette::Base, QColor(0x28, 0x28, 0x28)},
                                {QPalette::Button, QColor(0x3a, 0x3a, 0x3a)}, {QPalette::WindowText, QColor(Qt::white)},
                                {QPalette::Text, QColor(Qt::white)}, {QPalette::ButtonText, QColor(Qt::white)}})
      dark.setColor(role, colour);
    page->setPalette(dark);
    page->resize(580, 900);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    ThemeCard* nord = nullptr;
    for (ThemeCard* card : page->themeCards())
      if (card->theme().id == "nord") nord = card;
    // The card may lie below the visible part of the page, so it is scrolled into view, and the
    // wait lets the scroll and repaint finish before the grabs.
    page->ensureWidgetVisible(nord);
    QTest::qWait(30);
    // RGB32 has no alpha, so the pixels can be compared as plain colours.
    const QImage cardShot = nord->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage sampleShot = page->sample()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(page->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/look_settings_nord_dark.png")));
    const qreal ratio = cardShot.devicePixelRatio();
    // Widget rectangles are in points and the grabbed image is in device pixels. At a ratio of 2,
    // a rectangle at (10, 5) of 40 × 2 becomes one at (20, 10) of 80 × 4.
    const auto px = [ratio](const QRectF& r) {
      return QRect((r.topLeft() * ratio).toPoint(), (r.size() * ratio).toSize());
    };
    // The 2-point accent outline along the swatch's top edge, inside it.
    const QColor accent = toQColor(namedColor(NamedColor::controlAccent), true);
    const QRectF swatch = nord->swatchRect();
    // Leaves out 12 points at each end, which keeps the strip clear of the corners. It is 2 points
    // high, so at a ratio of 1 more than half its pixels must be near the accent.
    const QRect topEdge = px(QRectF(swatch.left() + 12, swatch.top(), swatch.width() - 24, 2));
    QVERIFY2(countNear(cardShot, topEdge, accent, 40) > topEdge.width(), "accent outline");
    // The sample's ground and the keyword's ink in «#let ».
    const QColor ground = toQColor(EditorTheme::nord().background, true);
    QCOMPARE(ground.name(), QString("#2e3440"));
    // Samples the middle of the sample's width, 4 points above its bottom edge. The ground must
    // match exactly, with no tolerance.
    QCOMPARE(QColor(sampleShot.pixel(sampleShot.width() / 2, sampleShot.height() - int(4 * ratio))).name(), ground.name());
    const QColor keyword = toQColor(EditorTheme::nord().keyword, true);
    // Smoothing blends most glyph edges into the ground, so a handful of pixels near the full
    // colour is enough.
    QVERIFY2(countNear(sampleShot, px(page->sample()->keywordRect()), keyword, 30) > 10, "keyword ink");
    // The environment belongs to the whole process, so the dark setting would otherwise outlast
    // this test.
    qunsetenv("VOREL_APPEARANCE");
  }
};

}  // namespace look_settings_test

VOREL_WIDGET_TEST(look_settings_test)(int argc, char** argv) {
  vorel_test::isolateWidgetTest();
  QApplication app(argc, argv);
  look_settings_test::LookSettingsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "look_settings_test.moc"
