// The native renderer's page drawing against poppler: a heading, a paragraph and two page breaks
// compiled by the command line, drawn at 2 pixels per point and by pdftoppm at 144 dpi. PDFium and
// poppler hint differently, so the text lines are compared by their ink boxes and ink counts.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPdfDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>

#include "core/preview/vector_preview_geometry.h"
#include "render/preview/vector_page_render.h"

namespace native_page_render_test {

// The bounding box of one text line and the number of dark pixels in it, in pixels of the page
// image.
struct InkLine {
  QRect box;
  qint64 ink = 0;
};

// Rows with dark pixels, grouped into lines where a blank row parts them.
QList<InkLine> inkLines(const QImage& page) {
  const QImage gray = page.convertToFormat(QImage::Format_Grayscale8);
  QList<InkLine> lines;
  bool inLine = false;
  for (int y = 0; y < gray.height(); ++y) {
    const uchar* row = gray.constScanLine(y);
    // The start values lie outside the row, so the first dark pixel sets both ends.
    int left = gray.width(), right = -1, ink = 0;
    for (int x = 0; x < gray.width(); ++x) {
      // Faint antialiasing counts as blank; otherwise the two renderers' soft edges would widen
      // the boxes differently.
      if (row[x] >= 128) continue;
      ++ink;
      left = std::min(left, x);
      right = x;
    }
    if (!ink) {
      inLine = false;
      continue;
    }
    // A new line starts with no ink because the common code below adds this row's count, for the
    // first row as for later ones.
    if (!inLine) lines.append({QRect(left, y, right - left + 1, 1), 0});
    inLine = true;
    // Taken after the append, which may move the list's storage.
    InkLine& line = lines.last();
    line.box = line.box.united(QRect(left, y, right - left + 1, 1));
    line.ink += ink;
  }
  return lines;
}

}  // namespace native_page_render_test

using namespace native_page_render_test;

TEST(NativePageRender, TextLinesMatchPopplersAtTwoPixelsAPoint) {
  QTemporaryDir dir;
  QFile main(dir.filePath("main.rnl"));
  ASSERT_TRUE(main.open(QIODevice::WriteOnly));
  main.write("= Heading\n\nFirst paragraph.\n#pagebreak()\n#pagebreak()\n");
  // Closing flushes the source to disk before the compiler, a separate process, reads it.
  main.close();
  const QString pdfPath = dir.filePath("out.pdf");
  QProcess runel;
  runel.start(RUNEL_PROGRAM, {"compile", main.fileName(), pdfPath, "--root", dir.path()});
  ASSERT_TRUE(runel.waitForFinished(60000));
  ASSERT_EQ(runel.exitCode(), 0) << runel.readAllStandardError().toStdString();
  QProcess poppler;
  // At 72 points an inch, 144 dpi is 2 pixels per point, the same scale as our own rendering
  // below. The files are numbered from 1, while the PDF's pages count from 0.
  poppler.start("pdftoppm", {"-r", "144", "-png", pdfPath, dir.filePath("poppler")});
  ASSERT_TRUE(poppler.waitForFinished(60000));
  ASSERT_EQ(poppler.exitCode(), 0) << poppler.readAllStandardError().toStdString();

  QPdfDocument pdf;
  ASSERT_EQ(pdf.load(pdfPath), QPdfDocument::Error::None);
  ASSERT_EQ(pdf.pageCount(), 3);
  const std::atomic<bool> cancelled{false};
  int linesSeen = 0;
  for (int page = 0; page < pdf.pageCount(); ++page) {
    SCOPED_TRACE(page);
    const QImage reference(dir.filePath(QStringLiteral("poppler-%1.png").arg(page + 1)));
    ASSERT_FALSE(reference.isNull());
    const VectorBitmapSize size = vectorBitmapSize(pdf.pagePointSize(page), 2);
    const QImage ours = renderVectorPage(pdf, page, size.pixels, cancelled);
    ASSERT_FALSE(ours.isNull());
    // One pixel of slack, since a fractional page size may be rounded differently.
    EXPECT_LE(std::abs(ours.width() - reference.width()), 1);
    EXPECT_LE(std::abs(ours.height() - reference.height()), 1);
    const QList<InkLine> expected = inkLines(reference), actual = inkLines(ours);
    // The loop indexes both lists by the length of one, so different lengths must stop the test
    // here.
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i) {
      SCOPED_TRACE(i);
      const QRect a = actual[i].box, e = expected[i].box;
      EXPECT_LE(std::abs(a.left() - e.left()), 2);
      EXPECT_LE(std::abs(a.right() - e.right()), 2);
      EXPECT_LE(std::abs(a.top() - e.top()), 2);
      EXPECT_LE(std::abs(a.bottom() - e.bottom()), 2);
      // Ink may differ by a tenth: 2000 expected dark pixels accept 1800 to 2200.
      EXPECT_NEAR(double(actual[i].ink), double(expected[i].ink), 0.1 * double(expected[i].ink));
    }
    linesSeen += int(actual.size());
  }
  EXPECT_EQ(linesSeen, 2);  // the heading and the paragraph; the later pages are blank
}

TEST(NativePageRender, CancelledRendersDrawNothing) {
  QTemporaryDir dir;
  QFile main(dir.filePath("main.rnl"));
  ASSERT_TRUE(main.open(QIODevice::WriteOnly));
  main.write("Hello\n");
  main.close();
  QProcess runel;
  runel.start(RUNEL_PROGRAM, {"compile", main.fileName(), dir.filePath("out.pdf"), "--root", dir.path()});
  ASSERT_TRUE(runel.waitForFinished(60000));
  QPdfDocument pdf;
  ASSERT_EQ(pdf.load(dir.filePath("out.pdf")), QPdfDocument::Error::None);
  // The flag is set before the call, so the page must be given up although the document and size
  // are valid.
  const std::atomic<bool> cancelled{true};
  VectorRenderTimes times;
  EXPECT_TRUE(renderVectorPage(pdf, 0, QSize(100, 100), cancelled, &times).isNull());
  // The start time is recorded even for a cancelled render.
  EXPECT_GT(times.started, 0);
  // With cancellation off, an empty image in the next two checks can come only from the page
  // number or the size.
  const std::atomic<bool> running{false};
  EXPECT_TRUE(renderVectorPage(pdf, 1, QSize(100, 100), running).isNull());  // no such page
  // A default `QSize` is -1 × -1, which is not a drawable size.
  EXPECT_TRUE(renderVectorPage(pdf, 0, QSize(), running).isNull());
  const QImage drawn = renderVectorPage(pdf, 0, QSize(100, 141), running);
  EXPECT_EQ(drawn.format(), QImage::Format_RGB32);
  // This is the last pixel of a 100 × 141 bitmap, where an uncovered strip at the right or bottom
  // edge would show.
  EXPECT_EQ(drawn.pixelColor(99, 140), QColor(Qt::white));  // the crop box fills the bitmap: no strip
}
