// TemplateThumbnail: a template's first-page picture in the picker, read off the main thread on
// the global pool and kept in one cache for the whole process, so cards made again (a scrolled
// grid, a reopened picker) show it at once. "doc.richtext" stands in until the picture is there,
// and for good when the file is missing or no image. Main thread.
#pragma once

#include <QImage>
#include <QSizeF>
#include <QUrl>
#include <QWidget>
#include <optional>

class TemplateThumbnail : public QWidget {
  Q_OBJECT
public:
  // Pictures are read at most this many pixels a side, scaled while reading.
  static constexpr int maxSide = 2400;
  // The cache holds at most this many bytes of pixels: Linux sends no memory-pressure signal for
  // it to be emptied on, as the Part's cache relies on.
  static constexpr qsizetype cacheBytes = qsizetype(256) << 20;

  explicit TemplateThumbnail(std::optional<QUrl> url, QWidget* parent = nullptr);

  const std::optional<QUrl>& url() const { return url_; }
  const QImage& image() const { return image_; }
  // Where the picture is drawn within the view: fitted whole, its aspect ratio kept, centred.
  QRectF pictureRect() const;

  // Reads the file at `path` (any thread): none when missing, unreadable or too large to decode.
  static QImage read(const QString& path);
  // The reads started in this process, for tests of the cache.
  static int readsStarted();
  // The picture cached for `path`, or a null image.
  static QImage cached(const QString& path);

Q_SIGNALS:
  void imageChanged();

protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void load();

  std::optional<QUrl> url_;
  QImage image_;
  bool reading_ = false;
};
