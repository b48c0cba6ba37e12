// What the media viewer shows: a decoded picture, opaque to the core (the render layer's image),
// with the size in points it is shown at magnification 1, and for an SVG its bytes and the pixels
// per point it was drawn at. Any thread: pictures are immutable once made.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QSizeF>
#include <memory>
#include <optional>

class MediaPicture {
public:
  virtual ~MediaPicture() = default;
  virtual QSize pixelSize() const = 0;
};
using MediaPictureRef = std::shared_ptr<const MediaPicture>;

struct MediaEntry {
  MediaPictureRef image;  // never null in a cached entry
  QSizeF pointSize;
  std::optional<QByteArray> svgData;  // SVG files only
  double renderedScale = 0;           // SVG files only
};

// One image file opened for decoding, as the platform's decoder sees it. Background thread.
class MediaImageSource {
public:
  struct Properties {
    std::optional<qint64> pixelWidth;
    std::optional<qint64> pixelHeight;
    std::optional<quint32> orientation;  // the EXIF value, 1 to 8
    std::optional<double> dpiWidth;
    std::optional<double> dpiHeight;
  };

  virtual ~MediaImageSource() = default;
  virtual int imageCount() = 0;
  // The stored (not yet turned upright) properties of image `index`; none when unreadable.
  virtual std::optional<Properties> properties(int index) = 0;
  // Image `index` decoded, turned upright, at most `maxPixelSize` pixels on its longer side.
  virtual MediaPictureRef thumbnail(int index, int maxPixelSize) = 0;
};

// The longest side a decoded image keeps.
inline constexpr int kMediaMaxPixelSize = 16384;

// The largest image of the file (the earlier of equal areas), upright, with its size in points from
// its resolution (72 dots per inch when it has none); none when nothing decodes.
std::optional<MediaEntry> decodeMediaImage(MediaImageSource* source);
