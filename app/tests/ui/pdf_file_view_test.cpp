// The project PDF viewer's widgets with the real parser: a file shown after its first paint, warm
// again after an image in between, and a large file of noise that fails without holding the
// window's wait.
#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "core/preview/media/viewer_cache_log.h"
#include "core/workspace/workspace.h"
#include "test_home.h"
#include "widget_tests.h"
#include "ui/preview/media/media_image_view.h"
#include "ui/preview/viewers/pdf_file_view.h"

namespace pdf_file_view_test {

// The first page carries a red rectangle and the second a blue one, so the file has two pages with
// content to parse and paint.
QUrl writeTwoPagePdf(const QString& path) {
  QPdfWriter writer(path);
  writer.setPageSize(QPageSize(QPageSize::A4));
  QPainter painter(&writer);
  painter.fillRect(QRect(0, 0, 2000, 2000), Qt::red);
  writer.newPage();
  painter.fillRect(QRect(0, 0, 2000, 2000), Qt::blue);
  // Ending the painter completes the PDF on disk. Without it the returned URL could name an
  // unfinished file.
  painter.end();
  return QUrl::fromLocalFile(path);
}

// Resident memory in KiB, from the kernel's view of this process.
qint64 residentKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  // The wanted line looks like "VmRSS:   51234 kB": the six characters of the label are cut off,
  // the rest is trimmed and the first word, 51234, is the result. If the file or the line is
  // missing, the result is -1.
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
  return -1;
}

// Counts paints of any PDF viewer's viewport in the application.
class PaintCounter : public QObject {
public:
  int paints = 0;

protected:
  // Installed on the application, the filter sees every event before its receiver does. QPdfView
  // paints on its viewport, a child widget, so the parent is tested. Returning false lets the
  // event go on.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->parent() && qobject_cast<QPdfView*>(watched->parent())) ++paints;
    return false;
  }
};

class PDFFileViewTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void showsAFileAfterItsFirstPaintAndKeepsItWarm() {
    QTemporaryDir folder;
    const QUrl pdf = writeTwoPagePdf(folder.filePath(QStringLiteral("paper.pdf")));
    QImage image(QSize(40, 20), QImage::Format_RGB32);
    image.fill(Qt::green);
    QVERIFY(image.save(folder.filePath(QStringLiteral("figure.png"))));
    const QUrl png = QUrl::fromLocalFile(folder.filePath(QStringLiteral("figure.png")));
    QStringList lines;
    // The sink is global and holds a reference to the local lines, so it must be cleared before
    // this function ends.
    setViewerCacheLogSink([&](const QString& line) { lines.append(line); });

    Workspace workspace(QUrl::fromLocalFile(folder.path()));
    int fired = 0;
    // Starts at -1 so that a callback that never ran can't pass for one that came after a paint.
    int paintsWhenFired = -1;
    PaintCounter counter;
    qApp->installEventFilter(&counter);
    QWidget* container = showPDFFile(workspace, pdf, [&] {
      ++fired;
      paintsWhenFired = counter.paints;
    });
    QVERIFY(container);
    container->resize(600, 500);
    container->show();
    QVERIFY(QTest::qWaitForWindowExposed(container));
    // The container is returned at once, but the QPdfView inside it appears only later, so it has
    // to be waited for.
    QTRY_VERIFY(container->findChild<QPdfView*>());
    auto* view = container->findChild<QPdfView*>();
    QTRY_COMPARE(fired, 1);
    // The callback must not come before the viewer has been asked to paint, or the caller would
    // reveal an empty view.
    QVERIFY(paintsWhenFired >= 1);
    QCOMPARE(view->document()->pageCount(), 2);
    QCOMPARE(view->pageMode(), QPdfView::PageMode::MultiPage);
    QCOMPARE(view->zoomMode(), QPdfView::ZoomMode::FitToWidth);
    QCOMPARE(lines.filter(QStringLiteral("📦 pdf view created")).size(), 1);
    QCOMPARE(lines.filter(QStringLiteral("📦 pdf parsed 'paper.pdf' ")).size(), 1);

    // An image, another PDF, the image again and the first PDF: warm, no parse.
    const QUrl other = writeTwoPagePdf(folder.filePath(QStringLiteral("other.pdf")));
    int mediaFired = 0;
    QVERIFY(showMediaImage(workspace, png, [&] { ++mediaFired; }));
    QTRY_COMPARE(mediaFired, 1);
    // Both PDFs share one container. Each keeps its own view in it, so the first file's view is
    // hidden here and not destroyed.
    QCOMPARE(showPDFFile(workspace, other, [&] { ++fired; }), container);
    QTRY_COMPARE(fired, 2);
    QVERIFY(!view->isVisibleTo(container));
    showMediaImage(workspace, png, {});
    // Dropping the earlier lines makes the counts below cover only the return to the first PDF.
    lines.clear();
    QVERIFY(workspace.viewerCache.hasWarmViewer(pdf));
    showPDFFile(workspace, pdf, [&] { ++fired; });
    QVERIFY(view->isVisibleTo(container));
    QTRY_COMPARE(fired, 3);
    QCOMPARE(lines.filter(QStringLiteral("COLD")).size(), 0);
    QCOMPARE(lines.filter(QStringLiteral("parsed")).size(), 0);
    QCOMPARE(lines.filter(QStringLiteral("📦 pdf present 'paper.pdf' WARM ")).size(), 1);
    // Leaves time for a callback that fires twice to be noticed.
    QTest::qWait(50);
    QCOMPARE(fired, 3);
    setViewerCacheLogSink(nullptr);
  }

  void noiseFailsInBoundedMemoryAndEndsTheWait() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("noise.pdf"));
    {
      // The inner scope closes the file and frees the buffer before the memory is first measured.
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      // 1 << 20 bytes are 1 MiB, filled as 262144 random 32-bit numbers; 100 rounds write 100 MiB.
      // The chunk can start uninitialised because every byte is overwritten before it is written
      // out.
      QByteArray chunk(1 << 20, Qt::Uninitialized);
      for (int i = 0; i < 100; ++i) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
        QVERIFY(file.write(chunk) == chunk.size());
      }
    }
    QStringList lines;
    setViewerCacheLogSink([&](const QString& line) { lines.append(line); });
    Workspace workspace(QUrl::fromLocalFile(folder.path()));
    const qint64 before = residentKiB();
    int fired = 0;
    QWidget* container = showPDFFile(workspace, QUrl::fromLocalFile(path), [&] { ++fired; });
    QVERIFY(container);
    // The callback must fire for a failure too, since whoever waits for the file to be shown would
    // otherwise wait on.
    QTRY_COMPARE_WITH_TIMEOUT(fired, 1, 20000);
    const qint64 growth = residentKiB() - before;
    qInfo("resident growth while failing on 100 MB of noise: %lld KiB", growth);
    // The bound of 60 MiB lies well below the size of the file, so a viewer that read the whole
    // file into memory and kept it would fail here.
    QVERIFY2(growth < 60 * 1024, qPrintable(QString::number(growth)));
    QVERIFY(!container->findChild<QPdfView*>());
    QVERIFY(!lines.filter(QStringLiteral("(FAILED)")).isEmpty());
    // A failed file must not count as warm, or the next request would present a viewer that has
    // nothing to show.
    QVERIFY(!workspace.viewerCache.hasWarmViewer(QUrl::fromLocalFile(path)));
    setViewerCacheLogSink(nullptr);
  }
};

}  // namespace pdf_file_view_test

// The PDF viewers are widgets, so a QApplication must exist before the test object runs.
VOREL_WIDGET_TEST(pdf_file_view_test)(int argc, char** argv) {
  vorel_test::isolateWidgetTest();
  QApplication app(argc, argv);
  pdf_file_view_test::PDFFileViewTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "pdf_file_view_test.moc"
