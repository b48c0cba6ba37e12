// A compiled page drawn from its display list beside the same page of the compiled PDF as
// pdftoppm rasterises it. Hinting and antialiasing differ, so the images are compared by the
// ink boxes of their text lines and their amount of ink, not pixel by pixel.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <vector>

#include "render/preview/display_list.h"
#include "runel_bridge.h"

namespace display_list_page_test {

struct Line {
  int top, bottom, left, right;
};

// Rows with ink, split into lines at blank rows; the ink is the pixels' summed coverage, so that
// antialiased edges count by how dark they are.
std::vector<Line> inkLines(const QImage& image, double& ink) {
  std::vector<Line> lines;
  ink = 0;
  bool inLine = false;
  for (int y = 0; y < image.height(); ++y) {
    int left = -1, right = -1;
    for (int x = 0; x < image.width(); ++x) {
      const int gray = qGray(image.pixel(x, y));
      ink += (255 - gray) / 255.0;
      if (gray < 160) {
        if (left < 0) left = x;
        right = x;
      }
    }
    if (left < 0) {
      inLine = false;
      continue;
    }
    if (!inLine) lines.push_back({y, y, left, right});
    Line& line = lines.back();
    line.bottom = y;
    line.left = std::min(line.left, left);
    line.right = std::max(line.right, right);
    inLine = true;
  }
  return lines;
}

TEST(DisplayListPage, DrawsLikeThePdfAtTwoPixelsAPoint) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const char* source = "= Heading\n\nFirst paragraph.\n\nSecond paragraph.\n";
  const QByteArray root = QDir(folder.path()).absolutePath().toUtf8();
  size_t length = 0;
  uint8_t* pdf = compile_runel_to_pdf_in_project(root.constData(), "main.rnl", source, nullptr, nullptr, 0, &length);
  ASSERT_TRUE(pdf);
  QFile pdfFile(folder.filePath(QStringLiteral("page.pdf")));
  ASSERT_TRUE(pdfFile.open(QIODevice::WriteOnly));
  pdfFile.write(reinterpret_cast<const char*>(pdf), qint64(length));
  pdfFile.close();
  free_pdf_buffer(pdf);
  ASSERT_GE(runel_page_count(), 1u);

  QProcess pdftoppm;
  pdftoppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-f"),
                                               QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                               QStringLiteral("-png"), QStringLiteral("-singlefile"), pdfFile.fileName(),
                                               folder.filePath(QStringLiteral("reference"))});
  ASSERT_TRUE(pdftoppm.waitForFinished(60000));
  ASSERT_EQ(pdftoppm.exitCode(), 0) << pdftoppm.readAllStandardError().toStdString();
  const QImage reference(folder.filePath(QStringLiteral("reference.png")));
  ASSERT_FALSE(reference.isNull());

  float width = 0, height = 0;
  ASSERT_EQ(runel_page_size(0, &width, &height), 1);
  const QByteArray bytes = pageDisplayListBytes(0);
  ASSERT_FALSE(bytes.isEmpty());
  double referenceInk = 0;
  const std::vector<Line> expected = inkLines(reference, referenceInk);
  ASSERT_EQ(expected.size(), 3u);

  for (GlyphMode mode : {GlyphMode::outlines, GlyphMode::system}) {
    QImage image(reference.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.scale(image.width() / double(width), image.height() / double(height));
      DisplayListCursor cursor(bytes);
      renderDisplayList(cursor, painter, mode);
    }
    image.save(folder.filePath(QStringLiteral("drawn%1.png").arg(int(mode))));
    double ink = 0;
    const std::vector<Line> got = inkLines(image, ink);
    ASSERT_EQ(got.size(), expected.size()) << "mode " << int(mode);
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].top, expected[i].top, 2) << "line " << i << " mode " << int(mode);
      EXPECT_NEAR(got[i].bottom, expected[i].bottom, 2) << "line " << i << " mode " << int(mode);
      EXPECT_NEAR(got[i].left, expected[i].left, 2) << "line " << i << " mode " << int(mode);
      EXPECT_NEAR(got[i].right, expected[i].right, 2) << "line " << i << " mode " << int(mode);
    }
    // Qt draws system glyphs of CFF fonts (the body font here) about a fifth heavier than their
    // filled outlines, measured on Libertinus at 22 pixels; TrueType glyphs come out equal.
    const double tolerance = mode == GlyphMode::outlines ? 0.1 : 0.25;
    EXPECT_NEAR(ink, referenceInk, tolerance * referenceInk) << "mode " << int(mode);
  }
}

}  // namespace display_list_page_test
