// The media viewer: a cold decode of a 24-megapixel JPEG as the background queue runs it, and a
// warm load of a cached picture on the main thread. Goals: under 150 ms and under 1 ms.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QTemporaryDir>

#include "core/preview/media/media_image_pane_holder.h"
#include "render/preview/media/qt_media_image_source.h"
#include "render/preview/media/qt_media_picture.h"

namespace media_bench {

// 6000 × 4000 pixels of smooth colour, as a photograph compresses.
QString writePhoto(const QTemporaryDir& folder) {
  QImage image(6000, 4000, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) line[x] = qRgb(x * 255 / 6000, y * 255 / 4000, (x + y) % 256);
  }
  const QString path = folder.filePath(QStringLiteral("photo.jpg"));
  image.save(path, "jpeg", 85);
  return path;
}

void BM_ColdDecode24Megapixels(benchmark::State& state) {
  QTemporaryDir folder;
  const QString path = writePhoto(folder);
  const int dpm = defaultImageDotsPerMeter();
  for (auto _ : state) {
    std::unique_ptr<MediaImageSource> source = openQtImageSource(path, dpm);
    std::optional<MediaEntry> entry = decodeMediaImage(source.get());
    if (!entry) state.SkipWithError("the photo did not decode");
    benchmark::DoNotOptimize(entry);
  }
}
BENCHMARK(BM_ColdDecode24Megapixels)->Unit(benchmark::kMillisecond);

struct NullSurface final : MediaSurface {
  void startNewFile() override {}
  void setImage(const MediaPictureRef& image, QSizeF) override { benchmark::DoNotOptimize(image.get()); }
  double backingScale() const override { return 2; }
};

// Two cached pictures loaded in turn: each load is warm.
void BM_WarmLoad(benchmark::State& state) {
  QTemporaryDir folder;
  const QString a = folder.filePath(QStringLiteral("a.png")), b = folder.filePath(QStringLiteral("b.png"));
  QImage picture(2000, 1500, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  picture.save(a);
  picture.save(b);
  MediaServices services;
  services.makeSurface = [] { return std::make_unique<NullSurface>(); };
  services.clock = [] { return 0.0; };
  MediaImagePaneHolder holder;
  holder.setServices(std::move(services));
  for (const QString& path : {a, b})
    holder.content().insert(MediaEntry{QtMediaPicture::make(picture), QSizeF(2000, 1500), std::nullopt, 0},
                            QUrl::fromLocalFile(path));
  const QUrl urls[] = {QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)};
  int turn = 0;
  int fired = 0;
  for (auto _ : state) holder.load(urls[turn++ % 2], [&] { ++fired; });
  if (fired != turn) state.SkipWithError("a load was not warm");
}
BENCHMARK(BM_WarmLoad)->Unit(benchmark::kMicrosecond);

}  // namespace media_bench
