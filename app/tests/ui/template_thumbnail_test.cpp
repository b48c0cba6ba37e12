// The template thumbnail view: the placeholder, reads off the main thread into the shared cache,
// the picture fitted whole, and pictures too large to read as they are.
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include "test_home.h"
#include "widget_tests.h"
#include "ui/templates/template_thumbnail.h"

namespace template_thumbnail_test {

QImage filledImage(QSize size, QColor colour) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// PNG's CRC-32 of a chunk's type and data.
quint32 crc32Of(const QByteArray& bytes) {
  quint32 crc = 0xffffffffu;
  for (char byte : bytes) {
    crc ^= quint8(byte);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xffffffffu;
}

class TemplateThumbnailTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void aMissingFileShowsThePlaceholderUntilItExists() {
    QTemporaryDir dir;
    const QString late = dir.filePath("late.png");
    {
      TemplateThumbnail missing(QUrl::fromLocalFile(late));
      missing.resize(100, 100);
      missing.show();
      QTest::qWait(100);
      QVERIFY(missing.image().isNull());
    }
    QVERIFY(TemplateThumbnail::cached(late).isNull());
    QVERIFY(filledImage({200, 100}, Qt::red).save(late));
    TemplateThumbnail shown(QUrl::fromLocalFile(late));
    shown.resize(100, 100);
    shown.show();
    QTRY_VERIFY(!shown.image().isNull());
    // Twice the cell's width: whole, its aspect kept, centred.
    QCOMPARE(shown.pictureRect(), QRectF(0, 25, 100, 50));
    // No address, no read.
    const int reads = TemplateThumbnail::readsStarted();
    TemplateThumbnail none(std::nullopt);
    none.show();
    QCOMPARE(TemplateThumbnail::readsStarted(), reads);
  }

  void aReadOutlivingItsViewStillFillsTheCache() {
    QTemporaryDir dir;
    const QString path = dir.filePath("thumbnail.png");
    QVERIFY(filledImage({60, 80}, Qt::green).save(path));
    auto* view = new TemplateThumbnail(QUrl::fromLocalFile(path));
    view->show();
    delete view;
    QTRY_VERIFY(!TemplateThumbnail::cached(path).isNull());
    // A later view takes it from there at once, reading nothing.
    const int reads = TemplateThumbnail::readsStarted();
    TemplateThumbnail again(QUrl::fromLocalFile(path));
    again.show();
    QVERIFY(!again.image().isNull());
    QCOMPARE(TemplateThumbnail::readsStarted(), reads);
  }

  void largePicturesAreScaledWhileRead() {
    QTemporaryDir dir;
    const QString wide = dir.filePath("wide.png");
    QVERIFY(filledImage({4800, 1200}, Qt::blue).save(wide));
    QCOMPARE(TemplateThumbnail::read(wide).size(), QSize(2400, 600));
    // A header claiming 30,000 a side (3.6 GB of pixels if believed), its checksum made good.
    QByteArray png;
    {
      QBuffer buffer(&png);
      buffer.open(QIODevice::WriteOnly);
      filledImage({8, 8}, Qt::white).save(&buffer, "PNG");
    }
    auto put = [&](int at, quint32 value) {
      for (int i = 0; i < 4; ++i) png[at + i] = char((value >> (24 - 8 * i)) & 0xff);
    };
    put(16, 30000);
    put(20, 30000);
    put(29, crc32Of(png.mid(12, 17)));
    const QString huge = dir.filePath("huge.png");
    QFile file(huge);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(png) == png.size());
    file.close();
    QCOMPARE(QImageReader(huge).size(), QSize(30000, 30000));
    const QImage read = TemplateThumbnail::read(huge);
    QVERIFY(read.isNull() || std::max(read.width(), read.height()) <= TemplateThumbnail::maxSide);
    // Not an image at all.
    const QString text = dir.filePath("text.png");
    QFile notImage(text);
    QVERIFY(notImage.open(QIODevice::WriteOnly) && notImage.write("not drawn") > 0);
    notImage.close();
    QVERIFY(TemplateThumbnail::read(text).isNull());
  }
};

}  // namespace template_thumbnail_test

VOREL_WIDGET_TEST(template_thumbnail_test)(int argc, char** argv) {
  vorel_test::isolateWidgetTest();
  QApplication application(argc, argv);
  template_thumbnail_test::TemplateThumbnailTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "template_thumbnail_test.moc"
