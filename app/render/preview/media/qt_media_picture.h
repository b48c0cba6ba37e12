// The render layer's media picture: a QImage, premultiplied for painting. Any thread.
#pragma once

#include <QImage>

#include "core/preview/media/media_entry.h"

class QtMediaPicture final : public MediaPicture {
public:
  explicit QtMediaPicture(QImage image) : image_(std::move(image)) {}
  QSize pixelSize() const override { return image_.size(); }
  const QImage& image() const { return image_; }

  static MediaPictureRef make(QImage image) { return std::make_shared<const QtMediaPicture>(std::move(image)); }
  // The image of a picture made here; null for none.
  static const QImage* of(const MediaPictureRef& picture) {
    const auto* qt = dynamic_cast<const QtMediaPicture*>(picture.get());
    return qt ? &qt->image_ : nullptr;
  }

private:
  QImage image_;
};
