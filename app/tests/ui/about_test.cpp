// The About dialog's credits and the Help menu (Xvfb in make test).
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTranslator>

#include "no_panels.h"
#include "test_home.h"
#include "widget_tests.h"
#include "ui/shell/about_dialog.h"
#include "ui/shell/vorel_app.h"

namespace about_test {

// German for the one string the credits translate; the app ships no translations of its own.
class GermanTranslator : public QTranslator {
public:
  // Matches on context and source text together, so the same words in another class's context stay
  // untranslated.
  QString translate(const char* context, const char* source, const char*, int) const override {
    if (QByteArray(context) == "AboutDialog" && QByteArray(source) == "Source & full license")
      return QStringLiteral("Quelltext & vollständige Lizenz");
    // A null string tells Qt that this translator has no entry, and the lookup ends with the
    // source text. That is how the other credits stay English.
    return {};
  }
  // The base class calls itself empty until translation data is loaded, and installTranslator()
  // returns false for an empty translator, which would fail the QVERIFY on the install.
  bool isEmpty() const override { return false; }
};

// Finds a menu item by its exact text, at any depth below the window. The first match wins, and
// null means there is none, so callers check before use.
QAction* helpItem(QMainWindow* window, const QString& title) {
  for (QAction* action : window->findChildren<QAction*>())
    if (action->text() == title) return action;
  return nullptr;
}

using Style = AboutDialog::Piece::Style;

// QTest runs each private slot as a test of its own. They need a live QApplication, as the last
// one opens real windows.
class AboutTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void theCreditsKeepTheirOrderAndStyles() {
    const QList<AboutDialog::Piece> pieces = AboutDialog::creditsPieces();
    // QCOMPARE leaves the test on a mismatch, so a wrong count stops here and the fixed indexes
    // below, up to pieces[9], stay in range.
    QCOMPARE(pieces.size(), 10);
    const QList<Style> styles = {Style::title, Style::body, Style::link, Style::body, Style::link,
                                 Style::body, Style::sectionHeading, Style::noticeBlock, Style::sectionHeading,
                                 Style::noticeBlock};
    for (int i = 0; i < pieces.size(); ++i) QCOMPARE(pieces[i].style, styles[i]);
    QCOMPARE(pieces[0].text, QStringLiteral("Powered by Runel\n"));
    // Seven characters, so the two links share one line in the body size.
    QCOMPARE(pieces[3].text, QStringLiteral("   \u00B7   "));
    QCOMPARE(pieces[3].text.size(), 7);
    QCOMPARE(pieces[2].link, QStringLiteral("https://runel.dev"));
    QCOMPARE(pieces[2].text, QStringLiteral("runel.dev"));
    QCOMPARE(pieces[4].text, QStringLiteral("Source & full license"));
    QCOMPARE(pieces[6].text, QStringLiteral("\nApache License, Version 2.0\n"));
    QCOMPARE(pieces[8].text, QStringLiteral("\nThird-Party Notices\n"));

    const QString license = pieces[7].text;
    QVERIFY(license.contains(QStringLiteral("END OF TERMS AND CONDITIONS")));
    QVERIFY(license.contains(QStringLiteral("TERMS AND CONDITIONS FOR USE, REPRODUCTION, AND DISTRIBUTION")));
    QVERIFY(license.endsWith(QStringLiteral("limitations under the License.")));
    QVERIFY(!license.contains(QStringLiteral("APPENDIX")));
    QVERIFY(!license.contains(QStringLiteral("Copyright [yyyy]")));

    const QString notices = pieces[9].text;
    QVERIFY(notices.startsWith(QStringLiteral("Typing sound samples:\n\n\u2022 ")));
    QVERIFY(notices.contains(QStringLiteral("\nLicenses for third-party components used by Runel:\n\n\u2022 ")));
    // The fonts the compiler ships come with their licence texts.
    for (const char* text : {"SIL OPEN FONT LICENSE", "GUST Font License", "Bitstream Vera", "Libertinus Serif",
                             "New Computer Modern", "DejaVu Sans Mono", "Qt 6.4", "HarfBuzz"})
      QVERIFY2(notices.contains(QString::fromUtf8(text), Qt::CaseInsensitive), text);
    QVERIFY(notices.endsWith(QStringLiteral("source repository:\nhttps://runel.dev/source")));
  }

  void onlyTheSourceLinkIsTranslated() {
    // Taken before the translator goes in, as the reference: these strings are already made and do
    // not change with the language.
    const QList<AboutDialog::Piece> english = AboutDialog::creditsPieces();
    GermanTranslator german;
    QVERIFY(QCoreApplication::installTranslator(&german));
    const QList<AboutDialog::Piece> translated = AboutDialog::creditsPieces();
    QCoreApplication::removeTranslator(&german);
    QCOMPARE(translated.size(), english.size());
    for (int i = 0; i < english.size(); ++i) {
      // Piece 4 is the source link's label, the same index the order test checks in English.
      if (i == 4) QCOMPARE(translated[i].text, QStringLiteral("Quelltext & vollständige Lizenz"));
      else QCOMPARE(translated[i].text, english[i].text);
      // Compared for piece 4 too: a translation may change the label of a link, never its target.
      QCOMPARE(translated[i].link, english[i].link);
    }
  }

  // Checks the finished document rather than the pieces: first its plain text, then the character
  // formats, fragment by fragment.
  void theDocumentCarriesTheStyles() {
    QObject owner;
    QTextDocument* credits = AboutDialog::makeCredits(&owner);
    const QString text = credits->toPlainText();
    QVERIFY(text.startsWith(QStringLiteral("Powered by Runel\n")));
    QVERIFY(text.contains(QStringLiteral("runel.dev   \u00B7   Source & full license\n")));
    // The links are anchors; the notices are set in a fixed-pitch face.
    int anchors = 0;
    // Stays false if no fragment holds the searched words, so the final check also fails when the
    // licence text is absent.
    bool monospaced = false;
    for (QTextBlock block = credits->begin(); block.isValid(); block = block.next())
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        // A fragment is a run of text in one character format. The body-style separator keeps the
        // two links in separate fragments, so they count as 2 anchors.
        const QTextCharFormat format = it.fragment().charFormat();
        if (format.isAnchor()) ++anchors;
        if (it.fragment().text().contains(QStringLiteral("END OF TERMS")))
          monospaced = format.fontFixedPitch() && format.font().pixelSize() == 9;
      }
    QCOMPARE(anchors, 2);
    QVERIFY(monospaced);
  }

  // Goes through the menu first and then calls showAbout() directly, with the dialog still open:
  // the same dialog must come back with a new document in it.
  void theHelpMenuShowsOneAboutDialogRebuiltEachTime() {
    NoPanels panels;
    VorelApp app(panels);
    QMainWindow* welcome = app.openWindow("welcome");
    QAction* about = helpItem(welcome, QStringLiteral("About Vorel"));
    QAction* updates = helpItem(welcome, QStringLiteral("Check for Updates…"));
    QVERIFY(about && updates);
    QVERIFY(about->isEnabled());
    // No update control here: the item stays off.
    QVERIFY(!updates->isEnabled());
    about->trigger();
    AboutDialog* dialog = nullptr;
    // trigger() returns no dialog, so it is looked up among the top-level widgets; hidden ones do
    // not count. This also needs the dialog to open without blocking, or trigger() would not
    // return.
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* shown = qobject_cast<AboutDialog*>(widget); shown && shown->isVisible()) dialog = shown;
    QVERIFY(dialog);
    // A QPointer turns null when its document is deleted. A raw pointer could compare equal by
    // chance if the new document were allocated at the old address.
    QPointer<QTextDocument> first = dialog->credits()->document();
    QCOMPARE(app.showAbout(), dialog);
    QVERIFY(dialog->credits()->document() != first);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // The picture goes into the temporary home, which is removed at exit. save() returns false if
    // the image is null or cannot be written, so this checks both.
    QVERIFY(dialog->grab().save(QDir(QString::fromLocal8Bit(vorel_test::homeFolder())).filePath("about.png")));
  }
};

}  // namespace about_test

// The environment must be set before QApplication is constructed, because Qt picks its platform
// plugin there. qExec returns 0 when every test passed, which makes it usable as the exit status.
VOREL_WIDGET_TEST(about_test)(int argc, char** argv) {
  vorel_test::isolateWidgetTest();
  QApplication app(argc, argv);
  about_test::AboutTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "about_test.moc"
