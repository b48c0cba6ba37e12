// The media viewer's raster decoder over QImageReader: the image count, each image's stored size
// and orientation, and a decode turned upright and capped at a longest side. The resolution of an
// image is known once it is decoded; one at Qt's default counts as none, since the readers leave
// that default where the file declares nothing. Decodes past 512 MB are refused. Any thread.
#pragma once

#include <QString>
#include <memory>

#include "core/preview/media/media_entry.h"

inline constexpr int kMediaAllocationLimitMB = 512;

// `defaultDotsPerMeter`: what a new QImage carries (read it on the main thread).
std::unique_ptr<MediaImageSource> openQtImageSource(const QString& path, int defaultDotsPerMeter);
// What a new QImage carries on this machine. Main thread.
int defaultImageDotsPerMeter();
