/*
 * Answers count, property and thumbnail requests for one image path, with a new QImageReader on
 * each call, so no read position carries over. What does carry over is the last decoded image and
 * its index: thumbnail() stores them and properties() takes the resolution from them, so a
 * resolution is reported only after a thumbnail of that same index.
 */
#include "render/preview/media/qt_media_image_source.h"

#include <QImageReader>
#include <cmath>
#include <optional>

#include "render/preview/media/qt_media_picture.h"

namespace {

// The EXIF orientation of a reader's transformation.
quint32 exifOrientation(QImageIOHandler::Transformations transformation) {
  switch (int(transformation)) {
    case QImageIOHandler::TransformationMirror: return 2;
    case QImageIOHandler::TransformationRotate180: return 3;
    case QImageIOHandler::TransformationFlip: return 4;
    case QImageIOHandler::TransformationFlipAndRotate90: return 5;
    case QImageIOHandler::TransformationRotate90: return 6;
    case QImageIOHandler::TransformationMirrorAndRotate90: return 7;
    case QImageIOHandler::TransformationRotate270: return 8;
    default: return 1;
  }
}

class QtImageSource final : public MediaImageSource {
public:
  QtImageSource(QString path, int defaultDotsPerMeter) : path_(std::move(path)), defaultDpm_(defaultDotsPerMeter) {}

  int imageCount() override {
    QImageReader reader(path_);
    if (!reader.canRead()) return 0;
    // Formats of one image say 0 or 1.
    return std::max(reader.imageCount(), 1);
  }

  std::optional<Properties> properties(int index) override {
    QImageReader reader(path_);
    if (!open(reader, index)) return std::nullopt;
    Properties properties;
    const QSize size = reader.size();
    // This is the size before the turn: an image stored 4000 by 3000 with orientation 6 is shown
    // 3000 by 4000.
    if (size.isValid()) {
      properties.pixelWidth = size.width();
      properties.pixelHeight = size.height();
    }
    properties.orientation = exifOrientation(reader.transformation());
    if (decodedIndex_ == index && !decoded_.isNull()) {
      properties.dpiWidth = declaredDpi(decoded_.dotsPerMeterX());
      properties.dpiHeight = declaredDpi(decoded_.dotsPerMeterY());
    }
    return properties;
  }

  MediaPictureRef thumbnail(int index, int maxPixelSize) override {
    QImageReader reader(path_);
    if (!open(reader, index)) return nullptr;
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Scaling comes before the turn, so the size is in stored axes; fitting into a square keeps
    // the cap right for both. 4000 by 3000 capped at 1000 becomes 1000 by 750, and smaller images
    // are not enlarged.
    if (size.isValid() && std::max(size.width(), size.height()) > maxPixelSize)
      reader.setScaledSize(size.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull()) return nullptr;
    decoded_ = image;
    decodedIndex_ = index;
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.hasAlphaChannel())
      image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return QtMediaPicture::make(std::move(image));
  }

private:
  // Within half a dot per inch of the default, which formats round through whole inches or
  // metres: the file declared nothing.
  std::optional<double> declaredDpi(int dotsPerMeter) const {
    // There are 0.0254 metres in an inch, so 11811 dots per metre is 300 dpi. With a default of
    // 3780 (96.01 dpi), a file at 3790 (96.27 dpi) still counts as declaring nothing.
    const double dpi = dotsPerMeter * 0.0254;
    if (!(dpi > 0) || std::abs(dpi - defaultDpm_ * 0.0254) < 0.5) return std::nullopt;
    return dpi;
  }

  static bool open(QImageReader& reader, int index) {
    reader.setAllocationLimit(kMediaAllocationLimitMB);
    if (!reader.canRead()) return false;
    // Index 0 needs no jump, so formats that cannot jump still give their first image.
    return index == 0 || reader.jumpToImage(index);
  }

  QString path_;
  int defaultDpm_;
  QImage decoded_;
  int decodedIndex_ = -1;
};

}  // namespace

std::unique_ptr<MediaImageSource> openQtImageSource(const QString& path, int defaultDotsPerMeter) {
  return std::make_unique<QtImageSource>(path, defaultDotsPerMeter);
}

int defaultImageDotsPerMeter() { return QImage(1, 1, QImage::Format_ARGB32).dotsPerMeterX(); }
