// Wrapped labels in centred columns keep every line (Xvfb in make test): a label alone at several
// column widths, the preview's failure explanation and the project window's placeholders, each
// grabbed to PNG and checked for ink down to the last line of the wrapped text.
#include "ui/widgets/wrapped_label.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <cstdlib>

#include "core/preview/preview_state.h"
#include "core/settings/app_settings.h"
#include "core/workspace/workspace.h"
#include "render/compile/runel_compiler.h"
#include "no_panels.h"
#include "test_home.h"
#include "widget_tests.h"
#include "ui/preview/preview_controller.h"
#include "ui/preview/preview_pane.h"
#include "ui/shell/panels.h"
#include "ui/window/project_window_view.h"

namespace wrapped_label_test {

const QString failureText = QStringLiteral("Fix the errors in the document to see the preview.");

void pinFont() {
  const int id = QFontDatabase::addApplicationFont(QStringLiteral(VOREL_FONT_DIR "/DejaVuSansMono.ttf"));
  QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
  font.setPointSize(10);
  QApplication::setFont(font);
}

// Shows a top-level widget without taking the keyboard focus other tests may be checking.
bool showAndWait(QWidget& window) {
  window.setAttribute(Qt::WA_ShowWithoutActivating);
  window.show();
  return QTest::qWaitForWindowExposed(&window);
}

QLabel* labelWithText(QWidget* root, const QString& text) {
  for (QLabel* label : root->findChildren<QLabel*>())
    if (label->text() == text) return label;
  return nullptr;
}

// Grabs `window` to `name`.png and checks `label` shows all of its text wrapped at its width: at
// least `minimumLines` lines, a height that holds them, and ink in the band of the last line.
// Returns what is wrong, or an empty string.
QString checkWholeText(QWidget& window, QLabel* label, int minimumLines, const QString& name) {
  if (!label) return QStringLiteral("no label");
  // QLabel's own measure, not the one under test.
  const int needed = label->QLabel::heightForWidth(label->width());
  const int lineHeight = label->fontMetrics().lineSpacing();
  const int lines = needed / lineHeight;
  if (lines < minimumLines) return QStringLiteral("%1 lines at width %2").arg(lines).arg(label->width());
  if (label->height() < needed) return QStringLiteral("height %1 of %2 needed").arg(label->height()).arg(needed);

  const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
  shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/wrapped_label_%1.png").arg(name));
  const double ratio = shot.devicePixelRatio();
  const QRect box(label->mapTo(&window, QPoint(0, 0)), label->size());
  // The text is centred vertically; the band is where its last line must be drawn.
  const int top = box.top() + std::max(0, (box.height() - needed) / 2);
  const QRect band(box.left(), top + needed - lineHeight, box.width(), lineHeight);
  const QColor background = shot.pixelColor(QPoint(box.left() - 2, box.center().y()) * ratio);
  int ink = 0;
  for (int y = band.top(); y <= band.bottom(); ++y)
    for (int x = band.left(); x <= band.right(); ++x) {
      const QColor c = shot.pixelColor(QPoint(x, y) * ratio);
      if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
              std::abs(c.blue() - background.blue()) > 60)
        ++ink;
    }
  if (ink < 10) return QStringLiteral("no ink in the last line's band %1,%2").arg(band.top()).arg(band.bottom());
  return {};
}

class WrappedLabelTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() { pinFont(); }

  void aCentredColumnGivesTheWrappedHeight_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("columnWidth");
    QTest::addColumn<int>("minimumLines");
    QTest::addColumn<int>("maximumLines");
    QTest::newRow("wraps at its maximum") << failureText << 600 << 2 << 2;
    QTest::newRow("a narrow column wraps more") << failureText << 200 << 3 << 9;
    QTest::newRow("a short text keeps one line") << QStringLiteral("Compiling") << 600 << 1 << 1;
  }
  void aCentredColumnGivesTheWrappedHeight() {
    QFETCH(QString, text);
    QFETCH(int, columnWidth);
    QFETCH(int, minimumLines);
    QFETCH(int, maximumLines);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->addStretch(1);
    auto* label = new WrappedLabel(text);
    QFont font = label->font();
    font.setPixelSize(12);
    label->setFont(font);
    label->setMaximumWidth(300);
    column->addWidget(label, 0, Qt::AlignHCenter);
    column->addStretch(1);
    window.resize(columnWidth, 400);
    QVERIFY(showAndWait(window));

    const QString wrong = checkWholeText(window, label, minimumLines, QStringLiteral("column_%1").arg(columnWidth));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    QVERIFY(label->height() / label->fontMetrics().lineSpacing() <= maximumLines);
    QVERIFY(label->width() <= std::min(300, columnWidth));
    if (maximumLines == 1) {  // a short text asks for its own width, not the maximum
      QCOMPARE(label->width(), label->sizeHint().width());
      QVERIFY(label->width() < 300);
    }
  }

  void thePreviewFailureShowsItsWholeExplanation() {
    RunelCompiler compiler([](std::function<void()>) {});
    PreviewController controller;
    PreviewSyncController sync;
    AppSettings::shared().setPreviewBackend(PreviewBackend::displayList);
    PreviewPaneInputs inputs;
    inputs.compiler = &compiler;
    inputs.settings = &AppSettings::shared();
    inputs.controller = &controller;
    inputs.previewSync = &sync;
    inputs.onSourceClick = [](qsizetype, QPointF) {};
    inputs.onToggleWindow = [] {};
    PreviewPane pane(std::move(inputs));
    pane.resize(600, 800);
    CompileOutcome outcome;
    PendingCompile request;
    request.backend = PreviewBackend::displayList;
    request.fileEpoch = compiler.fileEpoch();
    outcome.diagnostics.append(RunelBridge::Diagnostic{});
    compiler.apply(outcome, request);
    QCOMPARE(pane.content(), PreviewPane::Content::failed);
    QVERIFY(showAndWait(pane));

    const QString wrong = checkWholeText(pane, labelWithText(pane.failureView(), failureText), 2, QStringLiteral("preview_failure"));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
  }

  void theProjectPlaceholdersShowTheirWholeMessage() {
    QTemporaryDir folder;
    QFile csv(folder.filePath(QStringLiteral("data.csv")));
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write("a,b\n");
    csv.close();
    const QString root = QFileInfo(folder.path()).canonicalFilePath();
    NoPanels panels;
    ProjectWindowView view(QUrl::fromLocalFile(root), panels, AppSettings::shared());
    view.resize(1280, 800);
    QVERIFY(showAndWait(view));

    QTRY_COMPARE(view.model().content(), ActiveFileContent::noFile);
    QString wrong = checkWholeText(view, labelWithText(view.placeholder(), QStringLiteral("Select a file in the sidebar to start editing.")),
                                   1, QStringLiteral("no_file"));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));

    view.workspace().selectFile(QUrl::fromLocalFile(root + QStringLiteral("/data.csv")));
    QTRY_COMPARE(view.model().content(), ActiveFileContent::unsupported);
    QCoreApplication::sendPostedEvents();  // the new placeholder's layout pass
    const QString message =
        QStringLiteral("This file format is not supported. Please select a .rnl file, a PDF, or an image.");
    wrong = checkWholeText(view, labelWithText(view.placeholder(), message), 2, QStringLiteral("unsupported"));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
  }
};

}  // namespace wrapped_label_test

VOREL_WIDGET_TEST(wrapped_label_test)(int argc, char** argv) {
  vorel_test::isolateWidgetTest();
  QApplication app(argc, argv);
  wrapped_label_test::WrappedLabelTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "wrapped_label_test.moc"
