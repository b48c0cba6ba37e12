/*
 * Feeds small PDFs, built in memory, to RunelRenderDocument::update() and checks what the document
 * then exposes. A usable file replaces the PDF, the page sizes and the update time together and
 * raises the generation by one. Unusable input must leave all four as they were.
 */
#include "render/compile/runel_render_document.h"

#include <gtest/gtest.h>

#include <QPdfDocument>
#include <QRandomGenerator>

namespace runel_render_document_test {

// A PDF whose pages share a 600 × 800 media box and each have the given crop box (x0 y0 x1 y1).
QByteArray pdfWithCropBoxes(const QList<QList<int>>& boxes) {
  QList<QByteArray> objects;
  QByteArray kids;
  // Objects 1 and 2 are the catalog and the page tree, so pages start at 3: three boxes give "3 0
  // R 4 0 R 5 0 R ".
  for (int i = 0; i < boxes.size(); ++i) kids += QByteArray::number(3 + i) + " 0 R ";
  objects.append("<< /Type /Catalog /Pages 2 0 R >>");
  objects.append("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(boxes.size()) + " >>");
  for (const auto& box : boxes) {
    QByteArray crop;
    for (int v : box) crop += QByteArray::number(v) + ' ';
    objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /CropBox [" + crop + "] >>");
  }
  QByteArray pdf = "%PDF-1.4\n";
  QList<qsizetype> offsets;
  for (int i = 0; i < objects.size(); ++i) {
    offsets.append(pdf.size());
    pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  qsizetype xref = pdf.size();
  // The table has one entry more than there are objects, for the free entry 0. Three pages make
  // five objects and six entries.
  pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (qsizetype offset : offsets) pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
  pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         QByteArray::number(xref) + "\n%%EOF\n";
  return pdf;
}

TEST(RunelRenderDocument, CropBoxesGiveThePageSizes) {
  RunelRenderDocument document;
  EXPECT_EQ(document.generation(), 0u);
  // Sizes are the differences of the corners: 100 to 400 and 200 to 600 give 300 × 400, whatever
  // the media box says.
  document.update(pdfWithCropBoxes({{0, 0, 600, 800}, {100, 200, 400, 600}, {50, 50, 250, 150}}));
  EXPECT_EQ(document.generation(), 1u);
  EXPECT_EQ(document.pageSizes(), (QList<QSizeF>{{600, 800}, {300, 400}, {200, 100}}));
  ASSERT_TRUE(document.pdf());
  EXPECT_EQ(document.pdf()->pageCount(), 3);
  EXPECT_GT(document.lastUpdateAtMs(), 0);
}

TEST(RunelRenderDocument, BadBytesChangeNothing) {
  RunelRenderDocument document;
  QByteArray good = pdfWithCropBoxes({{0, 0, 300, 400}});
  document.update(good);
  auto pdf = document.pdf();
  double at = document.lastUpdateAtMs();

  QByteArray random(4096, '\0');
  // The fixed seed produces the same bytes in each run, so a failure can be repeated.
  QRandomGenerator generator(7);
  for (auto& byte : random) byte = char(generator.bounded(256));
  // Properly built but with a page count of 0, so this case is about having no pages and not about
  // broken syntax.
  QByteArray noPages = pdfWithCropBoxes({});
  for (const auto& bytes : {std::optional<QByteArray>(), std::optional<QByteArray>(QByteArray()),
                            std::optional<QByteArray>(random), std::optional<QByteArray>(noPages)}) {
    document.update(bytes);
    EXPECT_EQ(document.generation(), 1u);
    EXPECT_EQ(document.pageSizes(), QList<QSizeF>{QSizeF(300, 400)});
    EXPECT_EQ(document.pdf(), pdf);
    EXPECT_EQ(document.lastUpdateAtMs(), at);
  }
}

TEST(RunelRenderDocument, TheSameBytesTwiceMakeTwoDocuments) {
  RunelRenderDocument document;
  QByteArray bytes = pdfWithCropBoxes({{0, 0, 200, 200}, {0, 0, 100, 100}});
  document.update(bytes);
  auto first = document.pdf();
  document.update(bytes);
  EXPECT_EQ(document.generation(), 2u);
  // The bytes are not compared with the previous ones; an update with equal content still counts
  // and creates a new object.
  EXPECT_NE(document.pdf(), first);
  // The earlier document stays usable for whoever still holds it.
  EXPECT_EQ(first->pagePointSize(1), QSizeF(100, 100));
}

}  // namespace runel_render_document_test
