// The media viewer's logic without widgets: the URL content cache, the zoom rules, the raster size
// rules and the holder over fake decoders, rasteriser, queues and surface.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <deque>
#include <map>

#include "core/preview/media/media_image_pane_holder.h"
#include "core/preview/media/media_zoom_rules.h"
#include "core/preview/media/url_content_cache.h"
#include "core/workspace/workspace.h"
#include "fake_job_queues.h"
#include "fake_timers.h"
#include "temp_folder.h"

namespace media_viewer_test {

using vorel_test::TempFolder;

// Collects the viewer cache's lines while it lives.
struct LogLines {
  QStringList lines;
  LogLines() {
    // There is one sink for the process and it captures this, so a test should hold one LogLines
    // at a time; the destructor clears the sink before the list goes.
    setViewerCacheLogSink([this](const QString& line) { lines.append(line); });
  }
  ~LogLines() { setViewerCacheLogSink(nullptr); }
  // Hands over the lines and leaves the list empty, so the next check sees just what was logged
  // since.
  QStringList take() { return std::exchange(lines, {}); }
};

TEST(UrlContentCache, TrustsAnEntryWhileItsFileIsUnchanged) {
  TempFolder folder;
  LogLines log;
  // 8 is the number of unpinned entries that trim leaves; insert does not enforce it. The word is
  // the label in the log lines.
  URLContentCache<int> cache(8, QStringLiteral("pdf"));
  const QUrl a = folder.write(QStringLiteral("a.pdf"), "one");
  cache.insert(1, a);
  EXPECT_EQ(log.take(), QStringList{QStringLiteral("📦 pdf cached 'a.pdf' (1 entries)")});
  EXPECT_EQ(cache.lookup(a), 1);

  // Rewriting the file changes its modification time, which the cache compares on lookup.
  folder.write(QStringLiteral("a.pdf"), "two!");
  EXPECT_EQ(cache.lookup(a), std::nullopt);
  QStringList lines = log.take();
  ASSERT_EQ(lines.size(), 2);
  // The stamps differ from run to run, so just the fixed text around them is matched.
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("📦 pdf MISS 'a.pdf' (mtime changed: Optional(20"))) << lines[0].toStdString();
  EXPECT_TRUE(lines[0].contains(QStringLiteral(" → Optional("))) << lines[0].toStdString();
  EXPECT_EQ(lines[1], QStringLiteral("📦 pdf dropped 'a.pdf'"));
  // The failed lookup above has already removed the entry, so this miss is logged as "no entry"
  // and not as another changed time.
  EXPECT_EQ(cache.lookup(a), std::nullopt);
  EXPECT_EQ(log.take(), QStringList{QStringLiteral("📦 pdf MISS 'a.pdf' (no entry; cached: [])")});

  // Missing then and now: two absent stamps are equal.
  const QUrl ghost = folder.url(QStringLiteral("ghost.pdf"));
  cache.insert(2, ghost);
  EXPECT_EQ(cache.lookup(ghost), 2);
  // Present then, absent now.
  const QUrl b = folder.write(QStringLiteral("b.pdf"), "b");
  cache.insert(3, b);
  QFile::remove(folder.path(QStringLiteral("b.pdf")));
  log.take();
  EXPECT_EQ(cache.lookup(b), std::nullopt);
  lines = log.take();
  ASSERT_EQ(lines.size(), 2);
  // The file is gone, so the new stamp prints as nil.
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" → nil)"))) << lines[0].toStdString();

  // The same URL twice: one entry with the new value, nothing dropped.
  cache.insert(4, ghost);
  EXPECT_EQ(log.take(), QStringList{QStringLiteral("📦 pdf cached 'ghost.pdf' (1 entries)")});
  EXPECT_EQ(cache.lookup(ghost), 4);
  // Removing what is not cached says nothing.
  cache.remove(a);
  EXPECT_TRUE(log.take().isEmpty());
}

TEST(UrlContentCache, TrimsTheLeastRecentUnpinnedEntries) {
  TempFolder folder;
  LogLines log;
  URLContentCache<int> cache(8, QStringLiteral("media"));
  QList<QUrl> urls;
  for (int i = 0; i < 12; ++i) urls.append(folder.write(QStringLiteral("f%1.png").arg(i), "x"));

  for (int i = 0; i < 10; ++i) cache.insert(i, urls[i]);
  log.take();
  // Ten inserts have left ten entries; with nothing pinned the two oldest go to get down to 8.
  cache.trim({});
  EXPECT_EQ(log.take(), (QStringList{QStringLiteral("📦 media dropped 'f0.png'"), QStringLiteral("📦 media dropped 'f1.png'")}));
  EXPECT_EQ(cache.size(), 8);

  // Three pinned among twelve stay whatever their age; of the nine others the oldest goes.
  for (int i = 0; i < 12; ++i) cache.insert(i, urls[i]);
  log.take();
  // Pinned entries do not count towards the limit: nine unpinned are cut to 8, and with the three
  // pinned 11 remain.
  cache.trim({urls[0], urls[1], urls[2]});
  EXPECT_EQ(log.take(), QStringList{QStringLiteral("📦 media dropped 'f3.png'")});
  EXPECT_TRUE(cache.contains(urls[0]) && cache.contains(urls[1]) && cache.contains(urls[2]));
  EXPECT_EQ(cache.size(), 11);
}

TEST(UrlContentCache, RemappingOntoACachedUrlTakesTheMovedEntry) {
  TempFolder folder;
  LogLines log;
  URLContentCache<int> cache(8, QStringLiteral("pdf"));
  const QUrl a = folder.write(QStringLiteral("a.pdf"), "a");
  const QUrl b = folder.write(QStringLiteral("b.pdf"), "bb");
  cache.insert(1, a);
  cache.insert(2, b);
  // b.pdf is replaced on disk by a.pdf, as a move over it would.
  QFile::remove(folder.path(QStringLiteral("b.pdf")));
  // Renaming keeps the modification time, so the stamp stored for a.pdf also fits the file now
  // called b.pdf.
  QFile::rename(folder.path(QStringLiteral("a.pdf")), folder.path(QStringLiteral("b.pdf")));
  log.take();
  // Returning nullopt leaves a URL as it is.
  cache.remapKeys([&](const QUrl& url) -> std::optional<QUrl> {
    if (url == a) return b;
    return std::nullopt;
  });
  // The value that b.pdf had before is displaced without a "dropped" line.
  EXPECT_TRUE(log.take().isEmpty());
  // Remapping rewrites the recency list in place, so b.pdf stands in it twice although there is
  // one entry. The lookup below brings it back to one.
  EXPECT_EQ(cache.order(), (QList<QUrl>{b, b}));
  EXPECT_EQ(fileNameListText(cache.order()), QStringLiteral("[\"b.pdf\", \"b.pdf\"]"));
  EXPECT_EQ(cache.size(), 1);
  // a.pdf's value with a.pdf's stamp, which the moved file still has.
  EXPECT_EQ(cache.lookup(b), 1);
  EXPECT_EQ(cache.order(), QList<QUrl>{b});
  EXPECT_EQ(fileNameListText({a, b}), QStringLiteral("[\"a.pdf\", \"b.pdf\"]"));
}

TEST(MediaZoomRules, FitsSettlesAndTogglesAsTheUserExpects) {
  struct Fit {
    QSizeF content, visible;
    std::optional<double> fit;
  };
  for (const Fit& c : {Fit{{1000, 500}, {400, 300}, 0.344}, Fit{{100, 50}, {800, 600}, 7.44},
                       Fit{{100, 100}, {50, 300}, 0.01}, Fit{{0, 0}, {400, 300}, std::nullopt},
                       Fit{{100, 100}, {1, 1}, std::nullopt}}) {
    // The fit takes 56 off each visible side and uses the smaller ratio: (400 - 56) / 1000 = 0.344
    // against (300 - 56) / 500 = 0.488. A visible width of 50 would give a negative value and is
    // raised to 0.01, while empty content or a 1 by 1 area has no fit at all.
    const std::optional<double> fit = mediaFitMagnification(c.content, c.visible);
    ASSERT_EQ(fit.has_value(), c.fit.has_value()) << c.content.width();
    if (fit) {
      EXPECT_NEAR(*fit, *c.fit, 1e-9) << c.content.width();
    }
  }

  // Reports on a screen of backing scale 2, thinned to moves of more than 10 %.
  MediaFitState settle;
  // The report is the magnification times the backing scale: 0.344 * 2 = 0.688.
  EXPECT_NEAR(*settle.settled(0.344, 2), 0.688, 1e-9);
  // 0.36 is under 5 % above 0.344 and is held back; 0.4 is about 16 % above it and passes.
  EXPECT_EQ(settle.settled(0.36, 2), std::nullopt);
  // A report held back does not move the reference, so a run of small steps adds up until it
  // passes. The value is kept without the backing scale.
  EXPECT_EQ(settle.lastNotifiedMagnification(), 0.344);
  EXPECT_NEAR(*settle.settled(0.4, 2), 0.8, 1e-9);

  const QSizeF visible(400, 300);
  MediaFitState state;
  EXPECT_NEAR(*state.showPicture({1000, 500}, visible, 1), 0.344, 1e-9);
  // A double click goes to 100 % and leaves the fit; a second animates back to it.
  EXPECT_EQ(state.doubleClick(visible), 1.0);
  EXPECT_FALSE(state.fitMode());
  // Outside fit mode a resize asks for no new magnification.
  EXPECT_EQ(state.layout({800, 600}, 1), std::nullopt);
  EXPECT_NEAR(*state.doubleClick(visible), 0.344, 1e-9);
  EXPECT_TRUE(state.fitMode() && state.animatingToFit());
  // A resize during the animation does not refit; after it, it does.
  EXPECT_EQ(state.layout({800, 600}, 0.5), std::nullopt);
  // Without this call the state would go on ignoring resizes as part of the animation.
  state.animationFinished();
  // (800 - 56) / 1000 = 0.744, the smaller of the two ratios.
  EXPECT_NEAR(*state.layout({800, 600}, 0.5), 0.744, 1e-9);
  // After a pinch a resize keeps the user's magnification, and so does a picture of the same size.
  state.userZoom();
  EXPECT_EQ(state.layout({400, 300}, 2), std::nullopt);
  EXPECT_EQ(state.showPicture({1000, 500}, visible, 2), std::nullopt);
  EXPECT_FALSE(state.fitMode());
  // A new file counts its first picture as new, even at the same size.
  state.startNewFile();
  // Fitted again although the size is unchanged, where the same call before startNewFile gave
  // nothing.
  EXPECT_NEAR(*state.showPicture({1000, 500}, visible, 2), 0.344, 1e-9);
  // Without a picture a double click does nothing.
  MediaFitState empty;
  EXPECT_EQ(empty.doubleClick(visible), std::nullopt);
  EXPECT_TRUE(empty.fitMode());
}

// --- the raster size rules ---

struct FakePicture final : MediaPicture {
  // No pixels, just a size and an id by which a test can tell which picture reached the surface.
  QSize size;
  int id = 0;
  FakePicture(QSize s, int i) : size(s), id(i) {}
  QSize pixelSize() const override { return size; }
};

int pictureId(const MediaPictureRef& picture) {
  // The cast of a null picture gives null, so "no picture" comes out as -1.
  const auto* fake = dynamic_cast<const FakePicture*>(picture.get());
  return fake ? fake->id : -1;
}

// An image file described by its properties. An index without a value stands for an image whose
// properties cannot be read, and an empty thumbnailSize makes the thumbnail fail.
struct FakeSource final : MediaImageSource {
  std::vector<std::optional<Properties>> images;
  QSize thumbnailSize;
  // Stays -1 if no thumbnail is asked for, which the case without images relies on.
  int thumbnailIndex = -1;
  int imageCount() override { return int(images.size()); }
  std::optional<Properties> properties(int index) override { return images[size_t(index)]; }
  MediaPictureRef thumbnail(int index, int maxPixelSize) override {
    thumbnailIndex = index;
    // Checked here so that every decode through this source is held to the limit.
    EXPECT_EQ(maxPixelSize, kMediaMaxPixelSize);
    return thumbnailSize.isEmpty() ? nullptr : std::make_shared<FakePicture>(thumbnailSize, index);
  }
};

using Props = MediaImageSource::Properties;

TEST(MediaDecode, PointSizesFollowResolutionAndOrientation) {
  struct Case {
    const char* name;
    std::vector<std::optional<Props>> images;
    QSize thumbnail;
    // No value means that the decode is expected to give no entry.
    std::optional<QSizeF> points;
    int chosen;
  };
  // Points are pixels * 72 / resolution: 3000 * 72 / 300 = 720 and 2000 * 72 / 300 = 480. A
  // missing, zero or negative resolution leaves the pixel size. Orientation 6 swaps the sides. The
  // image with the most pixels is chosen, 64 * 64 at index 1, and for equal areas such as 32 * 16
  // and 16 * 32 the first. Without properties the thumbnail's own size is used.
  const std::vector<Case> cases = {
      {"300 dpi", {Props{3000, 2000, 1, 300.0, 300.0}}, {3000, 2000}, QSizeF(720, 480), 0},
      {"no resolution", {Props{3000, 2000, 1, std::nullopt, std::nullopt}}, {3000, 2000}, QSizeF(3000, 2000), 0},
      {"zero resolution", {Props{3000, 2000, 1, 0.0, -5.0}}, {3000, 2000}, QSizeF(3000, 2000), 0},
      {"turned a quarter", {Props{4000, 3000, 6, 72.0, 72.0}}, {3000, 4000}, QSizeF(3000, 4000), 0},
      {"largest image", {Props{16, 16, 1, {}, {}}, Props{64, 64, 1, {}, {}}, Props{32, 32, 1, {}, {}}}, {64, 64},
       QSizeF(64, 64), 1},
      {"equal areas keep the earlier", {Props{32, 16, 1, {}, {}}, Props{16, 32, 1, {}, {}}}, {32, 16}, QSizeF(32, 16), 0},
      {"no properties", {std::nullopt}, {50, 40}, QSizeF(50, 40), 0},
      {"no thumbnail", {Props{10, 10, 1, {}, {}}}, {}, std::nullopt, 0},
      {"no images", {}, {10, 10}, std::nullopt, -1},
  };
  for (const Case& c : cases) {
    FakeSource source;
    source.images = c.images;
    source.thumbnailSize = c.thumbnail;
    const std::optional<MediaEntry> entry = decodeMediaImage(&source);
    ASSERT_EQ(entry.has_value(), c.points.has_value()) << c.name;
    // Also holds when no entry results: a failed thumbnail was still asked for at index 0.
    EXPECT_EQ(source.thumbnailIndex, c.chosen) << c.name;
    if (entry) {
      EXPECT_EQ(entry->pointSize, *c.points) << c.name;
      EXPECT_FALSE(entry->svgData) << c.name;
    }
  }
  EXPECT_EQ(decodeMediaImage(nullptr), std::nullopt);
}

// --- the holder ---

struct FakeSurface final : MediaSurface {
  // Goes up when the holder moves to another file, but not when the current one is loaded again.
  int newFiles = 0;
  std::vector<std::pair<int, QSizeF>> shown;  // picture ids, -1 for none
  // The first render of an SVG uses this scale, hence the 2.0 in the SVG test.
  double scale = 2;
  void startNewFile() override { ++newFiles; }
  void setImage(const MediaPictureRef& image, QSizeF size) override { shown.emplace_back(pictureId(image), size); }
  double backingScale() const override { return scale; }
};

// Fake decoders and queues: background jobs and their main-thread ends wait until a test runs them.
struct Fakes : vorel_test::FakeJobQueues {
  // Looked up by name alone, so a file keeps its source when its folder is renamed.
  std::map<QString, FakeSource> sources;  // by file name
  std::vector<std::pair<QString, double>> renders;  // SVG text, scale
  bool renderFails = false;
  // Starts at 100 to keep rendered pictures apart from the fallback picture, 7, and from image
  // indexes.
  int nextPicture = 100;
  FakeSurface* surface = nullptr;

  // The closures capture this, so the Fakes object must outlive the holder that is given them.
  MediaServices services() {
    MediaServices s;
    s.makeSurface = [this] {
      auto made = std::make_unique<FakeSurface>();
      // Ownership goes to the caller; the raw pointer lets tests inspect the surface while the
      // holder keeps it.
      surface = made.get();
      return made;
    };
    s.openImage = [this](const QUrl& url) -> std::unique_ptr<MediaImageSource> {
      auto found = sources.find(url.fileName());
      // A name without a source stands for a file that cannot be opened as an image.
      if (found == sources.end()) return nullptr;
      // A copy is handed out, so what a decode records in it does not show in the map.
      return std::make_unique<FakeSource>(found->second);
    };
    s.rasterize = [this](const QByteArray& bytes, double scale) -> std::optional<MediaRendering> {
      // Recorded before the failure check, so failed renders are listed too.
      renders.emplace_back(QString::fromUtf8(bytes), scale);
      if (renderFails) return std::nullopt;
      // The pixel size grows with the scale while the size in points stays 100 by 50.
      return MediaRendering{std::make_shared<FakePicture>(QSize(int(100 * scale), int(50 * scale)), nextPicture++),
                            QSizeF(100, 50)};
    };
    s.loadFallback = [this](const QUrl&) -> std::optional<MediaRendering> {
      return MediaRendering{std::make_shared<FakePicture>(QSize(7, 7), 7), QSizeF(7, 7)};
    };
    // Reads the disk for real, so SVG tests must write their files first.
    s.readFile = [](const QUrl& url) -> std::optional<QByteArray> {
      QFile file(url.toLocalFile());
      if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
      return file.readAll();
    };
    // Nothing runs until finishOne or finishAll, which lets a test look at the state between
    // starting a job and its end.
    s.runInBackground = backgroundQueue();
    s.runOnMain = mainQueue();
    s.clock = clock();
    return s;
  }
};

// The holder is declared after the fakes and the log, so it is destroyed while the closures and
// the sink it may use still exist.
struct HolderFixture {
  TempFolder folder;
  Fakes fakes;
  LogLines log;
  MediaImagePaneHolder holder;
  // Counts the callbacks of all loads made through load below.
  int fired = 0;
  HolderFixture() { holder.setServices(fakes.services()); }
  MediaSurface* load(const QUrl& url) {
    return holder.load(url, [this] { ++fired; });
  }
  // Registers a source of the given size and also writes a small file, because the cache stamps
  // entries by the file on disk. The bytes are not a real PNG and are not decoded.
  QUrl png(const QString& name, QSize size = {200, 100}) {
    fakes.sources[name].images = {Props{size.width(), size.height(), 1, {}, {}}};
    fakes.sources[name].thumbnailSize = size;
    return folder.write(name, "png");
  }
};

TEST(MediaHolder, ColdThenWarmLoadsCallTheHostOncePerFile) {
  HolderFixture f;
  const QUrl a = f.png(QStringLiteral("a.png")), b = f.png(QStringLiteral("b.png"), {40, 30});
  MediaSurface* surface = f.load(a);
  // The surface is returned at once, before the picture has been decoded.
  ASSERT_EQ(surface, f.fakes.surface);
  EXPECT_EQ(f.fired, 0);
  EXPECT_EQ(f.log.take(), (QStringList{QStringLiteral("📦 media MISS 'a.png' (no entry; cached: [])"),
                                       QStringLiteral("📦 media present 'a.png' COLD — decoding in background")}));
  // The clock moves between the start and the end of the job, which gives the 250.0ms in the log.
  f.fakes.now = 0.25;
  f.fakes.finishAll();
  EXPECT_EQ(f.fired, 1);
  EXPECT_EQ(f.log.take(), (QStringList{QStringLiteral("📦 media decoded 'a.png' 250.0ms"),
                                       QStringLiteral("📦 media cached 'a.png' (1 entries)")}));
  ASSERT_EQ(f.fakes.surface->shown.size(), 1u);
  EXPECT_EQ(f.fakes.surface->shown.back().second, QSizeF(200, 100));

  // The current URL again only replaces the callback.
  int other = 0;
  f.holder.load(a, [&] { ++other; });
  EXPECT_TRUE(f.log.take().isEmpty());
  // No second decode has been queued.
  EXPECT_TRUE(f.fakes.background.empty());
  // The picture is already shown, so the new callback is stored without being called.
  EXPECT_EQ(other, 0);
  // Still 1: loading the current file again does not count as a new file, which would reset the
  // zoom.
  EXPECT_EQ(f.fakes.surface->newFiles, 1);

  f.load(b);
  f.fakes.finishAll();
  EXPECT_EQ(f.fired, 2);
  // Both cached: each load is warm and calls back before it returns.
  f.log.take();
  f.load(a);
  EXPECT_EQ(f.fired, 3);
  f.load(b);
  EXPECT_EQ(f.fired, 4);
  EXPECT_TRUE(f.fakes.background.empty());
  const QStringList lines = f.log.take();
  // One WARM line for each load and no MISS.
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], QStringLiteral("📦 media present 'a.png' WARM 0.0ms"));
  EXPECT_EQ(f.fakes.surface->shown.back().second, QSizeF(40, 30));
}

TEST(MediaHolder, AFailedDecodeClearsThePictureAndStillEndsTheWait) {
  HolderFixture f;
  const QUrl broken = f.folder.write(QStringLiteral("broken.jpg"), "not a jpeg");
  // The file exists but has no source, so opening it as an image gives null.
  f.load(broken);
  f.fakes.finishAll();
  EXPECT_EQ(f.fired, 1);
  // The surface is told to show no picture, so that the one before does not stay on screen.
  EXPECT_EQ(f.fakes.surface->shown.back(), std::make_pair(-1, QSizeF(0, 0)));
  EXPECT_TRUE(f.log.take().contains(QStringLiteral("📦 media decoded 'broken.jpg' 0.0ms (DECODE FAILED)")));
  // A failure is not cached, so a later load can try again.
  EXPECT_FALSE(f.holder.content().contains(broken));
  // A decode for a file left behind is cached but not shown.
  const QUrl a = f.png(QStringLiteral("a.png")), b = f.png(QStringLiteral("b.png"));
  f.load(a);
  f.load(b);
  // Runs the decode of a.png, the first in the queue, after the holder has moved on to b.png. The
  // callback count stays put until b.png is done.
  f.fakes.finishOne();
  EXPECT_TRUE(f.holder.content().contains(a));
  EXPECT_EQ(f.fired, 1);
  f.fakes.finishOne();
  EXPECT_EQ(f.fired, 2);
}

TEST(MediaHolder, SvgRendersWaitTheirTurnAndFollowTheZoom) {
  HolderFixture f;
  const QUrl a = f.folder.write(QStringLiteral("A.svg"), "<svg a/>"), b = f.folder.write(QStringLiteral("B.svg"), "<svg b/>");
  f.load(a);
  EXPECT_TRUE(f.holder.renderInFlight());
  EXPECT_EQ(f.log.take().last(), QStringLiteral("📦 media present 'A.svg' COLD — rendering SVG in background"));
  // B waits behind A's render; A's result is dropped and B's render starts at once.
  f.load(b);
  // One render runs at a time: B's scale, the surface's backing scale, is kept until A's render
  // ends.
  EXPECT_EQ(f.holder.pendingScale(), 2.0);
  f.log.take();
  f.fakes.finishOne();
  QStringList lines = f.log.take();
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_EQ(lines[0], QStringLiteral("📦 media render for 'A.svg' dropped (switched away)"));
  EXPECT_TRUE(f.fakes.surface->shown.empty());
  // A's end does not count for B, whose picture is still missing.
  EXPECT_EQ(f.fired, 0);
  // True again because the end of A's render has started B's.
  EXPECT_TRUE(f.holder.renderInFlight());
  f.fakes.finishOne();
  EXPECT_EQ(f.fired, 1);
  EXPECT_EQ(f.holder.lastRenderedScale(), 2);
  // A's render did run; just its result was thrown away.
  ASSERT_EQ(f.fakes.renders.size(), 2u);
  EXPECT_EQ(f.fakes.renders[1], std::make_pair(QStringLiteral("<svg b/>"), 2.0));
  EXPECT_EQ(f.fakes.surface->shown.back().second, QSizeF(100, 50));
  EXPECT_TRUE(f.log.take().contains(QStringLiteral("📦 media rendered 'B.svg' scale=2.00 0.0ms")));

  // A zoom settling at 4 on a screen of scale 2 renders at 8; within 0.001 of it nothing starts.
  f.fakes.surface->onMagnificationSettled(4 * 2);
  f.fakes.finishAll();
  EXPECT_EQ(f.holder.lastRenderedScale(), 8);
  // Differs from the last rendered scale, 8, by 0.0005, so no job is queued.
  f.holder.renderSVG(8.0005);
  EXPECT_TRUE(f.fakes.background.empty());
  // Scales are kept within 0.05 and 12.
  f.holder.renderSVG(20);
  f.fakes.finishAll();
  // 20 is cut to 12, and below 0.01 is raised to 0.05.
  EXPECT_EQ(f.fakes.renders.back().second, 12);
  f.holder.renderSVG(0.01);
  f.fakes.finishAll();
  EXPECT_EQ(f.fakes.renders.back().second, 0.05);
  // A failed render at another scale keeps the picture and the scale.
  f.fakes.renderFails = true;
  // Noted before the failing render, to show afterwards that the surface was not given anything
  // new.
  const size_t shown = f.fakes.surface->shown.size();
  f.holder.renderSVG(3);
  f.fakes.finishAll();
  EXPECT_EQ(f.fakes.surface->shown.size(), shown);
  EXPECT_EQ(f.holder.lastRenderedScale(), 0.05);
  EXPECT_TRUE(f.log.take().contains(QStringLiteral("📦 media rendered 'B.svg' scale=3.00 0.0ms (runel FAILED)")));
}

TEST(MediaHolder, SvgsThatCannotBeDrawnStillEndTheWait) {
  HolderFixture f;
  // The first render fails: the general loader's picture is shown instead.
  f.fakes.renderFails = true;
  f.load(f.folder.write(QStringLiteral("odd.svg"), "<svg/>"));
  f.fakes.finishAll();
  EXPECT_EQ(f.fired, 1);
  EXPECT_EQ(f.fakes.surface->shown.back(), std::make_pair(7, QSizeF(7, 7)));
  // The fallback picture is not a render, so the scale stays 0.
  EXPECT_EQ(f.holder.lastRenderedScale(), 0);
  // A file that cannot be read renders nothing, shows nothing and calls back at once.
  f.load(f.folder.url(QStringLiteral("missing.svg")));
  // The file is read before any job is queued, so the failure is known within load.
  EXPECT_TRUE(f.fakes.background.empty());
  EXPECT_EQ(f.fired, 2);
  EXPECT_EQ(f.fakes.surface->shown.back(), std::make_pair(-1, QSizeF(0, 0)));
}

TEST(MediaHolder, MovedFilesStayWarmUnderTheirNewUrls) {
  TempFolder folder;
  vorel_test::FakeTimers timers;
  // Declared before the workspace, which owns the holder here, so the closures stay valid until
  // the holder is gone.
  Fakes fakes;
  QDir().mkpath(folder.path(QStringLiteral("figs")));
  fakes.sources[QStringLiteral("a.png")].images = {Props{20, 10, 1, {}, {}}};
  fakes.sources[QStringLiteral("a.png")].thumbnailSize = QSize(20, 10);
  const QUrl before = folder.write(QStringLiteral("figs/a.png"), "png");
  Workspace workspace(QUrl::fromLocalFile(folder.dir.path()));
  MediaImagePaneHolder& holder = workspace.viewerCache.media;
  holder.setServices(fakes.services());
  int fired = 0;
  holder.load(before, [&] { ++fired; });
  fakes.finishAll();
  ASSERT_TRUE(holder.content().contains(before));

  // The folder is renamed, not the file, so the cached URL has to be adjusted below it.
  workspace.renameItem(FileNode(folder.url(QStringLiteral("figs")), true), QStringLiteral("pictures"));
  const QUrl after = folder.url(QStringLiteral("pictures/a.png"));
  ASSERT_TRUE(QFile::exists(after.toLocalFile()));
  // Warm without a new decode: the entry moved with its stamp, which a rename leaves valid. The
  // old URL must not stay warm beside it.
  EXPECT_TRUE(workspace.viewerCache.hasWarmViewer(after));
  EXPECT_FALSE(workspace.viewerCache.hasWarmViewer(before));
  // The shown file follows as well, so loading the new URL would count as loading the current one.
  EXPECT_EQ(holder.currentURL(), after);
  // A file that was never loaded is not warm.
  EXPECT_FALSE(workspace.viewerCache.hasWarmViewer(folder.url(QStringLiteral("notes.bib"))));
}

}  // namespace media_viewer_test
