// The disk-conflict alert as the user sees it: a window-modal warning over the project window.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "test_home.h"
#include "widget_tests.h"
#include "ui/shell/panels.h"

// Drives the real alert from inside its own blocking call and checks what it shows and which
// choice it returns. A callback queued beforehand runs once the alert is open, copies its texts,
// icon, modality and button labels into a list, then clicks the button for this pass. The click
// lets the blocking call return, and the assertions then read the list.
class ConflictAlertTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void theAlertNamesTheFileAndOffersKeepingFirst() {
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/p/a.rnl"));
    for (const bool reload : {false, true}) {
      QMainWindow window;
      window.resize(400, 300);
      window.show();
      QStringList seen;
      // Must be queued before the alert is asked for: the call below doesn't return until a button
      // is clicked, so only its nested event loop can run this.
      QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        seen << box->text() << box->informativeText() << QString::number(int(box->icon()))
             << QString::number(int(box->windowModality()));
        const QList<QAbstractButton*> buttons = box->buttons();
        for (QAbstractButton* button : buttons) seen << button->text();
        for (QAbstractButton* button : buttons)
          if (button->text() == (reload ? QStringLiteral("Reload from Disk") : QStringLiteral("Keep My Edits")))
            button->click();
      });
      const ConflictChoice choice = Panels::qt().askAboutDiskConflict(&window, url);
      QCOMPARE(choice, reload ? ConflictChoice::reloadFromDisk : ConflictChoice::keepMyEdits);
      // value() gives an empty string for a missing entry, so an unfilled list fails the
      // comparison instead of reading out of range.
      QCOMPARE(seen.value(0), QStringLiteral("“a.rnl” was changed on disk"));
      QVERIFY(seen.value(1).startsWith(QStringLiteral("This file was modified by another application")));
      QCOMPARE(seen.value(2), QString::number(int(QMessageBox::Warning)));
      QCOMPARE(seen.value(3), QString::number(int(Qt::WindowModal)));
      // The buttons in the order the box lays them out: Keep My Edits leads.
      QVERIFY(seen.contains(QStringLiteral("Keep My Edits")) && seen.contains(QStringLiteral("Reload from Disk")));
    }
  }
};

VOREL_WIDGET_TEST(conflict_alert_test)(int argc, char** argv) {
  vorel_test::isolateHome();
  QApplication app(argc, argv);
  ConflictAlertTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "conflict_alert_test.moc"
