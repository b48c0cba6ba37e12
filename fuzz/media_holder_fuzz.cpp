// Bytes as a script for the media holder over fakes: loads of a few image and SVG URLs, decode and
// render results finishing in any order, settled zooms, renames and pins. The first-render callback
// fires at most once per load, the current URL is always the one loaded last (renames applied), and
// at most one SVG render runs at a time.
#include <QString>
#include <QUrl>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>

#include "core/preview/media/media_image_pane_holder.h"

namespace {

struct Picture final : MediaPicture {
  QSize pixelSize() const override { return QSize(4, 4); }
};

// A failed decode shows as a null thumbnail, while the count and properties still answer, so the
// failure appears only when the picture is asked for.
struct Source final : MediaImageSource {
  int count = 1;
  bool decodes = true;
  int imageCount() override { return count; }
  std::optional<Properties> properties(int) override { return Properties{4, 4, 1, 72.0, 72.0}; }
  MediaPictureRef thumbnail(int, int) override { return decodes ? std::make_shared<Picture>() : nullptr; }
};

struct Surface final : MediaSurface {
  void startNewFile() override {}
  void setImage(const MediaPictureRef&, QSizeF) override {}
  double backingScale() const override { return 2; }
};

// The render flag marks a main-thread job that carries the result of a rasterize call, so that
// taking it off the queue can lower the count of renders in flight.
struct Job {
  std::function<void()> work;
  bool render = false;
};

struct Script {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool done() const { return at >= size; }
  uint8_t next() { return at < size ? data[at++] : 0; }
};

// The rename count is part of the folder and the file name stays the same: k = 8 with two renames
// gives /fuzz/r2/c.svg.
QUrl urlFor(int k, int renames) {
  static const char* const names[] = {"a.png", "b.jpg", "c.svg", "d.svg", "e.gif", "f.svg"};
  return QUrl::fromLocalFile(QStringLiteral("/fuzz/r%1/").arg(renames) + QLatin1String(names[k % 6]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Script script{data, size};
  // Two queues stand in for the threads: work runs on the fuzzer's own thread, when an op takes it
  // out. They are declared before the holder and so outlive it.
  std::deque<Job> background;
  std::deque<Job> main;
  bool decodes = true, renders = true;
  // Renders drawn whose results have not reached the main thread yet.
  int rendering = 0;
  bool justRendered = false;

  MediaServices services;
  services.makeSurface = [] { return std::make_unique<Surface>(); };
  services.openImage = [&](const QUrl&) -> std::unique_ptr<MediaImageSource> {
    auto source = std::make_unique<Source>();
    // Copied when the source is opened, so a later flip of the flag does not change sources that
    // are already open.
    source->decodes = decodes;
    return source;
  };
  services.rasterize = [&](const QByteArray&, double) -> std::optional<MediaRendering> {
    // Counted before the failure return, because a failed render also has to deliver its result
    // before the next may start.
    if (++rendering > 1) std::abort();
    justRendered = true;
    if (!renders) return std::nullopt;
    return MediaRendering{std::make_shared<Picture>(), QSizeF(4, 4)};
  };
  services.loadFallback = [](const QUrl&) { return std::optional<MediaRendering>(); };
  services.readFile = [](const QUrl& url) -> std::optional<QByteArray> {
    // Among the names in urlFor this matches f.svg, the one SVG that cannot be read.
    if (url.fileName().startsWith(QLatin1Char('f'))) return std::nullopt;
    return QByteArray("<svg/>");
  };
  services.runInBackground = [&](std::function<void()> work) { background.push_back(Job{std::move(work), false}); };
  services.runOnMain = [&](std::function<void()> work) {
    // The first job posted after a rasterize takes the flag and clears it, so one render is
    // counted down once.
    main.push_back(Job{std::move(work), std::exchange(justRendered, false)});
  };
  services.clock = [] { return 0.0; };

  MediaImagePaneHolder holder;
  holder.setServices(std::move(services));
  int renames = 0;
  QUrl expected;
  std::vector<int> fired;  // per load of a new URL

  while (!script.done()) {
    const uint8_t op = script.next();
    switch (op % 6) {
      case 0: {
        const QUrl url = urlFor(script.next(), renames);
        // Loading the current URL again adds no counter: both callbacks share the last one and
        // together may fire once.
        if (url != holder.currentURL()) fired.push_back(0);
        const size_t load = fired.size() - 1;
        // Captures the index, not a reference to the counter, since a later push_back may move the
        // elements.
        holder.load(url, [&fired, load] { ++fired[load]; });
        expected = url;
        break;
      }
      case 1:
        if (!background.empty()) {
          Job job = std::move(background.front());
          background.pop_front();
          job.work();
        }
        break;
      case 2:
        while (!main.empty()) {
          Job job = std::move(main.front());
          main.pop_front();
          // Lowered before the work runs, so that a render started by this work is not taken for
          // an overlapping one.
          if (job.render) --rendering;
          job.work();
        }
        break;
      case 3:
        // Steps of 1/16 from 0 to 15.9375; a byte of 24 gives 1.5.
        holder.renderSVG(double(script.next()) / 16);
        break;
      case 4: {
        // Must be built before the increment below, as it names the old folder. The closing slash
        // keeps /fuzz/r1/ from matching /fuzz/r10/.
        const QString from = QStringLiteral("/fuzz/r%1/").arg(renames);
        const QString to = QStringLiteral("/fuzz/r%1/").arg(++renames);
        holder.remapURLs([from, to](const QUrl& url) -> std::optional<QUrl> {
          if (!url.path().startsWith(from)) return std::nullopt;
          return QUrl::fromLocalFile(to + url.fileName());
        });
        if (!expected.isEmpty()) expected = QUrl::fromLocalFile(to + expected.fileName());
        break;
      }
      case 5:
        decodes = script.next() & 1;
        renders = script.next() & 1;
        holder.pin({});
        break;
    }
    if (holder.currentURL() != expected) std::abort();
    for (int count : fired)
      if (count > 1) std::abort();
  }
  return 0;
}
