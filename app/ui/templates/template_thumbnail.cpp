#include "ui/templates/template_thumbnail.h"

#include <QCache>
#include <QCoreApplication>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QThreadPool>
#include <atomic>

#include "core/editor/services/named_colors.h"
#include "core/templates/template_store.h"
#include "render/editor/appearance.h"
#include "render/editor/qt_color.h"
#include "ui/symbols/symbol_catalog.h"

namespace {

// Keyed by the file's path; the cost of a picture is its bytes.
QCache<QString, QImage>& thumbnailCache() {
  static QCache<QString, QImage> cache(TemplateThumbnail::cacheBytes);
  return cache;
}

std::atomic<int> thumbnailReads{0};

void paintThumbnailShadow(QPainter& painter, const QRectF& rect, double radius) {
  // Black at 0.25 blurred by 4 points, 2 down: a few widening translucent rings approximate it.
  painter.save();
  painter.setPen(Qt::NoPen);
  const QRectF shadow = rect.translated(0, 2);
  for (int ring = 4; ring >= 1; --ring) {
    QPainterPath path;
    path.addRoundedRect(shadow.adjusted(-ring, -ring, ring, ring), radius + ring, radius + ring);
    painter.setBrush(QColor(0, 0, 0, int(255 * 0.25 / 4.0 * (5 - ring) / 2.5)));
    painter.drawPath(path);
  }
  painter.restore();
}

}  // namespace

TemplateThumbnail::TemplateThumbnail(std::optional<QUrl> url, QWidget* parent) : QWidget(parent), url_(std::move(url)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

QImage TemplateThumbnail::read(const QString& path) {
  QImageReader reader(path);
  // The header's size first: a picture larger than the cap is scaled while it is read, and one
  // that would not fit Qt's allocation limit even so is refused by the reader.
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) return {};
  if (size.width() > maxSide || size.height() > maxSide)
    reader.setScaledSize(size.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
  QImage image = reader.read();
  return image;
}

int TemplateThumbnail::readsStarted() { return thumbnailReads.load(); }

QImage TemplateThumbnail::cached(const QString& path) {
  const QImage* image = thumbnailCache().object(path);
  return image ? *image : QImage();
}

void TemplateThumbnail::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  load();
}

void TemplateThumbnail::load() {
  if (!image_.isNull() || !url_ || reading_) return;
  // The app's own templates live in the resources, which have no local file.
  const QString path = TemplateStore::pathOf(*url_);
  if (const QImage* hit = thumbnailCache().object(path)) {
    image_ = *hit;
    update();
    Q_EMIT imageChanged();
    return;
  }
  reading_ = true;
  ++thumbnailReads;
  QThreadPool::globalInstance()->start([path, self = QPointer<TemplateThumbnail>(this)] {
    QImage image = read(path);
    // Back on the main thread; the cache is filled even when the view has gone meanwhile.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [path, self, image = std::move(image)] {
          if (!image.isNull()) thumbnailCache().insert(path, new QImage(image), image.sizeInBytes());
          if (!self) return;
          self->reading_ = false;
          if (image.isNull() || !self->image_.isNull()) return;
          self->image_ = image;
          self->update();
          Q_EMIT self->imageChanged();
        },
        Qt::QueuedConnection);
  });
}

QRectF TemplateThumbnail::pictureRect() const {
  if (image_.isNull()) return {};
  const QSizeF fitted = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
  return {(width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(), fitted.height()};
}

void TemplateThumbnail::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (!image_.isNull()) {
    const QRectF target = pictureRect();
    paintThumbnailShadow(painter, target, 3);
    QPainterPath clip;
    clip.addRoundedRect(target, 3, 3);
    painter.setClipPath(clip);
    painter.drawImage(target, image_);
    return;
  }
  const QImage symbol = SymbolCatalog::image(u"doc.richtext", toQColor(namedColor(NamedColor::tertiaryLabel), Appearance::isDark()),
                                             30, devicePixelRatioF());
  const QSizeF drawn = QSizeF(symbol.size()) / symbol.devicePixelRatio();
  painter.drawImage(QRectF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2, drawn.width(), drawn.height()),
                    symbol);
}
