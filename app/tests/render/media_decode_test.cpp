// The media viewer's real decoders: QImageReader under the raster size rules, and the bridge's
// SVG rasteriser.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageWriter>
#include <QtEndian>

#include "core/preview/media/media_entry.h"
#include "render/preview/media/qt_media_image_source.h"
#include "render/preview/media/qt_media_picture.h"
#include "render/preview/media/svg_rasterizer.h"
#include "temp_folder.h"

namespace media_decode_test {

// The source is owned here and only lent to the decoder, so it lives until the decoding is done.
// Failure comes back as an empty optional.
std::optional<MediaEntry> decode(const QString& path) {
  std::unique_ptr<MediaImageSource> source = openQtImageSource(path, defaultImageDotsPerMeter());
  return decodeMediaImage(source.get());
}

// Red grows to the right and green downwards, so neighbouring areas differ. The integer division
// stops short of 255: at width 80 the last column has red 79 * 255 / 80 = 251.
QImage gradient(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, 90));
  return image;
}

TEST(MediaDecode, RealFilesTurnUprightAndFollowTheirResolution) {
  vorel_test::TempFolder folder;
  // Stored 80 × 40 with the orientation of a quarter turn: shown 40 × 80.
  {
    // The inner scope destroys the writer, and with it closes the file, before the file is read
    // back.
    QImageWriter writer(folder.path(QStringLiteral("turned.jpg")), "jpeg");
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(gradient(80, 40)));
  }
  std::optional<MediaEntry> turned = decode(folder.path(QStringLiteral("turned.jpg")));
  ASSERT_TRUE(turned);
  EXPECT_EQ(turned->image->pixelSize(), QSize(40, 80));
  EXPECT_EQ(turned->pointSize, QSizeF(40, 80));

  // 144 dots per inch: half the pixel size in points.
  QImage dense = gradient(200, 100);
  // PNG stores whole dots per metre: 144 / 0.0254 = 5669.29 becomes 5669. The width then reads as
  // about 100.005 points, which is why the checks below allow 0.1.
  dense.setDotsPerMeterX(qRound(144 / 0.0254));
  dense.setDotsPerMeterY(qRound(144 / 0.0254));
  ASSERT_TRUE(dense.save(folder.path(QStringLiteral("dense.png"))));
  std::optional<MediaEntry> half = decode(folder.path(QStringLiteral("dense.png")));
  ASSERT_TRUE(half);
  EXPECT_NEAR(half->pointSize.width(), 100, 0.1);
  EXPECT_NEAR(half->pointSize.height(), 50, 0.1);
  EXPECT_EQ(half->image->pixelSize(), QSize(200, 100));

  // WebP and TIFF come from the image formats plugins the app installs.
  for (const char* format : {"webp", "tiff"}) {
    const QString path = folder.path(QStringLiteral("photo.") + QLatin1String(format));
    // Saving fails when the format has no plugin, so a missing plugin shows up here and not as a
    // decoding failure.
    ASSERT_TRUE(gradient(64, 48).save(path, format)) << format;
    std::optional<MediaEntry> read = decode(path);
    ASSERT_TRUE(read) << format;
    EXPECT_EQ(read->image->pixelSize(), QSize(64, 48)) << format;
  }
}

// A PNG of one IHDR chunk that declares `side` × `side` pixels, a scrap of data and the end.
QByteArray hugePng(quint32 side) {
  // The CRC-32 that PNG requires, one bit at a time. `0u - (c & 1u)` is all ones when the low bit
  // is set and zero otherwise, so the polynomial is applied without a branch.
  auto crc = [](const QByteArray& bytes) {
    quint32 c = 0xffffffffu;
    for (char byte : bytes) {
      // The cast matters where `char` is signed: a byte from 0x80 up would otherwise be
      // sign-extended and disturb the upper 24 bits.
      c ^= quint8(byte);
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return c ^ 0xffffffffu;
  };
  // A chunk is the big-endian length, the type, the data and the checksum. The length counts the
  // data alone, while the checksum covers type and data.
  auto chunk = [&](const char* type, const QByteArray& data) {
    QByteArray out(4, '\0');
    qToBigEndian(quint32(data.size()), out.data());
    const QByteArray body = QByteArray(type) + data;
    out += body;
    QByteArray sum(4, '\0');
    qToBigEndian(crc(body), sum.data());
    return out + sum;
  };
  // IHDR is 13 bytes: width, height, bit depth and colour type, then compression, filter and
  // interlace, which stay 0.
  QByteArray header(13, '\0');
  qToBigEndian(side, header.data());
  qToBigEndian(side, header.data() + 4);
  header[8] = 8;  // bit depth
  header[9] = 6;  // RGBA
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", QByteArray(16, 'x')) +
         chunk("IEND", {});
}

TEST(MediaDecode, HostileFilesFailWithinBounds) {
  vorel_test::TempFolder folder;
  // At 4 bytes a pixel, 100000 × 100000 would take 40 GB, so the decoder has to give up and not
  // allocate what the header declares.
  folder.write(QStringLiteral("huge.png"), hugePng(100000));
  EXPECT_EQ(decode(folder.path(QStringLiteral("huge.png"))), std::nullopt);

  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(gradient(300, 200).save(&buffer, "jpeg"));
  // The first half keeps the header, which holds the size, and loses the later image data.
  folder.write(QStringLiteral("cut.jpg"), jpeg.left(jpeg.size() / 2));
  // Either nothing or what decodes, at the file's size.
  if (std::optional<MediaEntry> cut = decode(folder.path(QStringLiteral("cut.jpg")))) {
    EXPECT_EQ(cut->pointSize.toSize(), QSize(300, 200));
  }

  // The extension promises a PNG, but the content decides.
  folder.write(QStringLiteral("text.png"), "not an image at all");
  EXPECT_EQ(decode(folder.path(QStringLiteral("text.png"))), std::nullopt);
  EXPECT_EQ(decode(folder.path(QStringLiteral("absent.png"))), std::nullopt);
}

TEST(MediaRasterize, TheBridgeDrawsAnSvgAtTheAskedScale) {
  const QByteArray circle =
      "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
      "<circle cx='50' cy='50' r='40' fill='red'/></svg>";
  std::optional<RunelBridge::RasterizedSVG> drawn = RunelBridge::rasterizeSVG(circle, 2);
  ASSERT_TRUE(drawn);
  EXPECT_EQ(drawn->image.size(), QSize(200, 200));
  EXPECT_EQ(drawn->image.format(), QImage::Format_RGBA8888_Premultiplied);
  EXPECT_EQ(drawn->naturalWidth, 100);
  EXPECT_EQ(drawn->naturalHeight, 100);
  // At scale 2 this pixel is the circle's centre, (50, 50) in the drawing. Pixel (2, 2) is (1, 1)
  // there, outside the radius of 40, and must stay transparent.
  EXPECT_EQ(drawn->image.pixelColor(100, 100), QColor(Qt::red));
  EXPECT_EQ(drawn->image.pixelColor(2, 2).alpha(), 0);
  EXPECT_EQ(RunelBridge::rasterizeSVG(QByteArray(), 2), std::nullopt);
  EXPECT_EQ(RunelBridge::rasterizeSVG("<not svg", 2), std::nullopt);
}

}  // namespace media_decode_test
