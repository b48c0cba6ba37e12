// The project PDF viewer's logic without widgets: the holder over fake parses, viewers, queues and
// container, and the viewer cache's warm test and pinning over both caches.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <deque>

#include "core/preview/viewers/pdf_pane_holder.h"
#include "core/workspace/viewer_cache.h"
#include "fake_job_queues.h"
#include "temp_folder.h"

namespace pdf_file_viewer_test {

using vorel_test::TempFolder;

struct PdfLogLines {
  QStringList lines;
  PdfLogLines() {
    setViewerCacheLogSink([this](const QString& line) { lines.append(line); });
  }
  ~PdfLogLines() { setViewerCacheLogSink(nullptr); }
  QStringList take() { return std::exchange(lines, {}); }
};

struct FakeDocument final : PDFFileDocument {
  QString name;
  int parse = 0;
};

struct FakeViewer final : PDFFileViewer {
  QString name;
  int parse = 0;
  std::function<void(PDFFileViewer*)> pagesShown;
};

struct FakeContainer final : PDFFileContainer {
  PDFFileViewerRef current;
  int shows = 0;
  void show(PDFFileViewerRef viewer) override {
    current = std::move(viewer);
    ++shows;
  }
  PDFFileViewer* shown() const override { return current.get(); }
};

// Background jobs and main-queue posts wait until the test runs them.
struct PdfFakes : vorel_test::FakeJobQueues {
  int parses = 0;
  FakeContainer* container = nullptr;

  PDFFileServices services() {
    PDFFileServices s;
    s.makeContainer = [this] {
      auto made = std::make_unique<FakeContainer>();
      container = made.get();
      return made;
    };
    s.openDocument = [this](const QUrl& url) -> std::shared_ptr<PDFFileDocument> {
      ++parses;
      if (url.fileName().startsWith(QStringLiteral("bad"))) return nullptr;
      auto document = std::make_shared<FakeDocument>();
      document->name = url.fileName();
      document->parse = parses;
      return document;
    };
    s.makeViewer = [](std::shared_ptr<PDFFileDocument> document, std::function<void(PDFFileViewer*)> pagesShown) {
      auto viewer = std::make_shared<FakeViewer>();
      auto* fake = static_cast<FakeDocument*>(document.get());
      viewer->name = fake->name;
      viewer->parse = fake->parse;
      viewer->pagesShown = std::move(pagesShown);
      return viewer;
    };
    s.runInBackground = backgroundQueue();
    s.runOnMain = mainQueue();
    s.clock = clock();
    return s;
  }
  FakeViewer* shown() const { return container ? static_cast<FakeViewer*>(container->current.get()) : nullptr; }
};

struct PdfHolderFixture {
  TempFolder folder;
  PdfLogLines log;
  PdfFakes fakes;
  PDFPaneHolder holder;
  int fired = 0;
  PdfHolderFixture() { holder.setServices(fakes.services()); }
  QUrl file(const QString& name) { return folder.write(name, "%PDF-1.7 " + name.toUtf8()); }
  PDFFileContainer* load(const QUrl& url) {
    return holder.load(url, [this] { ++fired; });
  }
};

TEST(PdfHolder, ALaterLoadOfTheSameFileWinsOverItsOlderParse) {
  PdfHolderFixture f;
  const QUrl a = f.file(QStringLiteral("a.pdf"));
  const QUrl b = f.file(QStringLiteral("b.pdf"));
  f.load(a);
  EXPECT_EQ(f.log.take().last(), QStringLiteral("📦 pdf present 'a.pdf' COLD — parsing in background"));
  // A's parse is running when B and then A again are loaded.
  std::function<void()> firstParse = std::move(f.fakes.background.front());
  f.fakes.background.pop_front();
  firstParse();
  f.load(b);
  f.load(a);
  f.fakes.drainMain();
  EXPECT_EQ(f.fakes.shown(), nullptr);
  EXPECT_EQ(f.fired, 0);
  // B's job starts after A's newer load: it skips parsing.
  f.fakes.finishAll();
  EXPECT_EQ(f.fakes.parses, 2);
  ASSERT_NE(f.fakes.shown(), nullptr);
  EXPECT_EQ(f.fakes.shown()->name, QStringLiteral("a.pdf"));
  EXPECT_EQ(f.fakes.shown()->parse, 2);
  // The viewer's first paint ends the wait, once.
  f.fakes.shown()->pagesShown(f.fakes.shown());
  f.fakes.shown()->pagesShown(f.fakes.shown());
  f.fakes.drainMain();
  EXPECT_EQ(f.fired, 1);
  const QStringList lines = f.log.take();
  ASSERT_GE(lines.size(), 3);
  EXPECT_TRUE(lines.contains(QStringLiteral("📦 pdf view created")));
  EXPECT_TRUE(lines.filter(QStringLiteral("📦 pdf parsed 'a.pdf' ")).size() == 1);
  EXPECT_TRUE(lines.filter(QStringLiteral("parsed 'b.pdf'")).isEmpty());

  // The same URL again: the container, no parse, no line, the callback only replaced.
  int second = 0;
  EXPECT_EQ(f.holder.load(a, [&] { ++second; }), f.holder.container());
  f.fakes.finishAll();
  EXPECT_TRUE(f.log.take().isEmpty());
  EXPECT_EQ(f.fakes.parses, 2);
  EXPECT_EQ(second, 0);
}

TEST(PdfHolder, WarmLoadsShowTheCachedViewerAndCallBackOnce) {
  PdfHolderFixture f;
  const QUrl a = f.file(QStringLiteral("a.pdf"));
  const QUrl b = f.file(QStringLiteral("b.pdf"));
  f.load(a);
  f.fakes.finishAll();
  FakeViewer* viewerA = f.fakes.shown();
  viewerA->pagesShown(viewerA);
  f.fakes.drainMain();
  f.load(b);
  f.fakes.finishAll();
  f.fakes.shown()->pagesShown(f.fakes.shown());
  f.fakes.drainMain();
  ASSERT_EQ(f.fired, 2);
  f.log.take();

  f.fakes.now = 1;
  f.load(a);
  EXPECT_EQ(f.fakes.shown(), viewerA);
  EXPECT_TRUE(f.fakes.background.empty());
  EXPECT_EQ(f.log.take(), QStringList{QStringLiteral("📦 pdf present 'a.pdf' WARM 0.0ms")});
  EXPECT_EQ(f.fired, 2);  // the next main-queue turn, not inside load
  // The viewer paints too: still one call.
  viewerA->pagesShown(viewerA);
  f.fakes.drainMain();
  EXPECT_EQ(f.fired, 3);
  EXPECT_EQ(f.fakes.parses, 2);

  // A viewer that is not in the container says nothing.
  f.load(b);
  viewerA->pagesShown(viewerA);
  EXPECT_EQ(f.fakes.main.size(), 1u);
}

TEST(PdfHolder, FailedParsesEndTheWaitAndAreTriedAgainAfterAnotherFile) {
  PdfHolderFixture f;
  const QUrl bad = f.folder.write(QStringLiteral("bad.pdf"), QByteArray(4096, '\x7f'));
  const QUrl b = f.file(QStringLiteral("b.pdf"));
  f.load(bad);
  f.fakes.finishAll();
  EXPECT_EQ(f.fired, 1);
  EXPECT_EQ(f.fakes.shown(), nullptr);
  QStringList lines = f.log.take();
  ASSERT_EQ(lines.size(), 3);  // the cache's miss, present, parsed
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("📦 pdf present 'bad.pdf' COLD")));
  EXPECT_TRUE(lines[2].startsWith(QStringLiteral("📦 pdf parsed 'bad.pdf' ")) && lines[2].endsWith(QStringLiteral("ms (FAILED)")))
      << lines[2].toStdString();
  // Again: the empty container, no work.
  f.load(bad);
  f.fakes.finishAll();
  EXPECT_EQ(f.fakes.parses, 1);
  EXPECT_FALSE(f.holder.hasWarmViewer(bad));
  // After another file it is parsed again.
  f.load(b);
  f.load(bad);
  f.fakes.finishAll();
  EXPECT_EQ(f.fakes.parses, 2);  // b's job found a newer load and skipped its parse
  EXPECT_EQ(f.fired, 2);
}

TEST(PdfHolder, ViewersStayUntilATrimAndFollowRenames) {
  PdfHolderFixture f;
  QList<QUrl> urls;
  for (int i = 0; i < 12; ++i) {
    urls.append(f.file(QStringLiteral("f%1.pdf").arg(i)));
    f.load(urls.back());
    f.fakes.finishAll();
  }
  EXPECT_EQ(f.holder.views().size(), 12);
  // The tab of f11 is pinned; of the eleven others the eight most recent stay.
  f.holder.pin({urls[11]});
  EXPECT_EQ(f.holder.views().size(), 9);
  EXPECT_FALSE(f.holder.views().contains(urls[2]));
  EXPECT_TRUE(f.holder.views().contains(urls[3]));
  // The trimmed file loads cold; the one on screen stays there.
  FakeViewer* onScreen = f.fakes.shown();
  f.holder.pin({});
  EXPECT_EQ(f.fakes.shown(), onScreen);
  f.load(urls[0]);
  EXPECT_EQ(f.fakes.background.size(), 1u);
  f.fakes.finishAll();

  // Renamed while shown: the new URL is current at once, and its viewer is warm.
  const QUrl renamed = f.folder.url(QStringLiteral("renamed.pdf"));
  ASSERT_TRUE(QFile::rename(urls[0].toLocalFile(), renamed.toLocalFile()));
  f.holder.remapURLs([&](const QUrl& url) -> std::optional<QUrl> {
    if (url == urls[0]) return renamed;
    return std::nullopt;
  });
  const int parses = f.fakes.parses;
  f.log.take();
  f.load(renamed);
  EXPECT_TRUE(f.log.take().isEmpty());
  EXPECT_TRUE(f.holder.hasWarmViewer(renamed));
  EXPECT_EQ(f.fakes.parses, parses);
}

TEST(PdfHolder, ABurstOfLoadsShowsOnlyTheLast) {
  PdfHolderFixture f;
  QList<QUrl> urls;
  for (int i = 0; i < 5; ++i) urls.append(f.file(QStringLiteral("f%1.pdf").arg(i)));
  for (int i = 0; i < 1000; ++i) f.load(urls[i % 5]);
  f.fakes.finishAll();
  // Every job but the last found a newer load and skipped its parse.
  EXPECT_EQ(f.fakes.parses, 1);
  ASSERT_NE(f.fakes.shown(), nullptr);
  EXPECT_EQ(f.fakes.shown()->name, QStringLiteral("f4.pdf"));
  EXPECT_EQ(f.holder.views().size(), 1);
}

TEST(PdfHolder, NothingRunsOnceTheHolderIsGone) {
  PdfFakes fakes;
  TempFolder folder;
  {
    PDFPaneHolder holder;
    holder.setServices(fakes.services());
    holder.load(folder.write(QStringLiteral("a.pdf"), "%PDF"), [] { FAIL() << "called after the holder went"; });
  }
  fakes.finishAll();
}

// --- the viewer cache ---

struct CacheFixture {
  TempFolder folder;
  PdfLogLines log;
  PdfFakes fakes;
  ViewerCache cache;
  CacheFixture() { cache.pdf.setServices(fakes.services()); }
  QUrl openPdf(const QString& name) {
    const QUrl url = folder.write(name, "%PDF");
    cache.pdf.load(url, {});
    fakes.finishAll();
    return url;
  }
};

TEST(ViewerCache, AnswersTheWarmTestByTheFilesKind) {
  CacheFixture f;
  const QUrl scan = f.openPdf(QStringLiteral("Scan.PDF"));
  f.log.take();
  EXPECT_TRUE(f.cache.hasWarmViewer(scan));
  // A bibliography is never looked up: no MISS line.
  EXPECT_FALSE(f.cache.hasWarmViewer(f.folder.write(QStringLiteral("refs.bib"), "@book{}")));
  EXPECT_TRUE(f.log.take().isEmpty());
  // Changed on disk: false, and the stale viewer goes.
  f.folder.write(QStringLiteral("Scan.PDF"), "%PDF changed");
  EXPECT_FALSE(f.cache.hasWarmViewer(scan));
  EXPECT_FALSE(f.cache.pdf.views().contains(scan));
  EXPECT_EQ(f.log.take().last(), QStringLiteral("📦 pdf dropped 'Scan.PDF'"));
}

TEST(ViewerCache, PinningTrimsBothCachesToTheTabsAndEightOthers) {
  CacheFixture f;
  QList<QUrl> pdfs;
  for (int i = 0; i < 10; ++i) pdfs.append(f.openPdf(QStringLiteral("p%1.pdf").arg(i)));
  QList<QUrl> images;
  for (int i = 0; i < 3; ++i) {
    images.append(f.folder.write(QStringLiteral("i%1.png").arg(i), "png"));
    f.cache.media.content().insert(MediaEntry{}, images.back());
  }
  f.cache.bib.url = f.folder.url(QStringLiteral("refs.bib"));
  f.log.take();
  f.cache.pin({});
  EXPECT_EQ(f.log.take(), (QStringList{QStringLiteral("📦 pins: []"), QStringLiteral("📦 pdf dropped 'p0.pdf'"),
                                       QStringLiteral("📦 pdf dropped 'p1.pdf'")}));
  EXPECT_EQ(f.cache.pdf.views().size(), 8);
  EXPECT_EQ(f.cache.media.content().size(), 3);
  EXPECT_EQ(f.cache.bib.url, f.folder.url(QStringLiteral("refs.bib")));

  // Three tabs among twelve stay whatever their age; of the nine others the oldest goes.
  pdfs.append(f.openPdf(QStringLiteral("p10.pdf")));
  pdfs.append(f.openPdf(QStringLiteral("p11.pdf")));
  pdfs.append(f.openPdf(QStringLiteral("p0.pdf")));
  pdfs.append(f.openPdf(QStringLiteral("p1.pdf")));
  ASSERT_EQ(f.cache.pdf.views().size(), 12);
  f.log.take();
  f.cache.pin({pdfs[2], pdfs[3], pdfs[4]});
  EXPECT_EQ(f.log.take(), (QStringList{QStringLiteral("📦 pins: [\"p2.pdf\", \"p3.pdf\", \"p4.pdf\"]"),
                                       QStringLiteral("📦 pdf dropped 'p5.pdf'")}));
  EXPECT_EQ(f.cache.pdf.views().size(), 11);
}

TEST(ViewerCache, ThePinsLineListsTheSortedNames) {
  CacheFixture f;
  f.cache.pin({f.folder.url(QStringLiteral("b.pdf")), f.folder.url(QStringLiteral("a.pdf"))});
  EXPECT_EQ(f.log.take(), QStringList{QStringLiteral("📦 pins: [\"a.pdf\", \"b.pdf\"]")});
}

}  // namespace pdf_file_viewer_test
