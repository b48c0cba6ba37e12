// Template thumbnails through the real bridge: the first page drawn 600 points wide, and nothing,
// silently, where there is nothing to draw or nowhere to write.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include "render/templates/template_thumbnail.h"
#include "temp_folder.h"

namespace template_thumbnail_test {

using vorel_test::TempFolder;

// The template in folder/id with `main` as its entry file (none for a null text).
RunelTemplate makeTemplate(const TempFolder& folder, const char* main) {
  folder.write(QStringLiteral("t/runel.toml"), "[package]\nname = \"t\"\nversion = \"1.0.0\"\n");
  if (main)
    folder.write(QStringLiteral("t/template/main.rnl"), main);
  else
    QDir().mkpath(folder.path(QStringLiteral("t/template")));
  return *TemplateStore::readManifest(folder.path(QStringLiteral("t")));
}

bool renderAndWait(const RunelTemplate& templ) {
  bool done = false;
  TemplateStore::renderThumbnail(templ, [&] { done = true; });
  QElapsedTimer clock;
  clock.start();
  while (!done && clock.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return done;
}

TEST(TemplateThumbnail, ALandscapePageIsDrawnSixHundredPointsWide) {
  TempFolder folder;
  const RunelTemplate templ = makeTemplate(folder, "#set page(width: 842pt, height: 595pt)\n= Landscape\n");
  ASSERT_TRUE(renderAndWait(templ));
  const QImage thumbnail(folder.path(QStringLiteral("t/thumbnail.png")));
  ASSERT_FALSE(thumbnail.isNull());
  EXPECT_EQ(thumbnail.size(), QSize(1200, 848));
  EXPECT_EQ(qRound(thumbnail.dotsPerMeterX() * 0.0254), 144);
  // The manifest reader finds it from now on.
  EXPECT_TRUE(TemplateStore::readManifest(folder.path(QStringLiteral("t")))->thumbnailURL);
}

TEST(TemplateThumbnail, NothingToDrawOrNowhereToWriteGivesNone) {
  {
    TempFolder folder;
    ASSERT_TRUE(renderAndWait(makeTemplate(folder, nullptr)));
    EXPECT_FALSE(QFile::exists(folder.path(QStringLiteral("t/thumbnail.png"))));
  }
  {
    TempFolder folder;
    ASSERT_TRUE(renderAndWait(makeTemplate(folder, "#let x = (\n")));
    EXPECT_FALSE(QFile::exists(folder.path(QStringLiteral("t/thumbnail.png"))));
  }
  {
    // A package "folder" that is a file: nowhere to write, whoever runs the test.
    TempFolder folder;
    RunelTemplate templ = makeTemplate(folder, "= Fine\n");
    folder.write(QStringLiteral("plain-file"), "x");
    templ.url = folder.url(QStringLiteral("plain-file"));
    ASSERT_TRUE(renderAndWait(templ));
    EXPECT_EQ(folder.read(QStringLiteral("plain-file")), "x");
  }
  EXPECT_EQ(TemplateStore::firstPagePng("not a pdf"), std::nullopt);
}

}  // namespace template_thumbnail_test
