/*
 * Checks the holder that keeps one bibliography model per file and remembers the shown URL, then
 * the colours given to entry types. The holder tests start from a Project, whose three one-entry
 * files are on disk before the workspace opens their folder. They show files, change URLs through
 * the holder directly or by a workspace rename, and compare model addresses to tell a kept model
 * from a newly made one.
 */
#include "core/bibliography/bib_pane_holder.h"

#include <gtest/gtest.h>

#include <map>

#include "core/bibliography/bib_pane_model.h"
#include "core/bibliography/bib_type_colors.h"
#include "core/workspace/workspace.h"
#include "fake_timers.h"
#include "temp_folder.h"

namespace bib_pane_holder_test {

struct Project : vorel_test::TempFolder {
  // Declared before the workspace, so the fake timers are in place when it is built and are
  // destroyed after it.
  vorel_test::FakeTimers timers;
  std::unique_ptr<Workspace> workspace;
  QUrl a, b, c;
  Project() {
    a = write(QStringLiteral("a.bib"), "@misc{ka,}\n");
    b = write(QStringLiteral("b.bib"), "@misc{kb,}\n");
    c = write(QStringLiteral("c.bib"), "@misc{kc,}\n");
    workspace = std::make_unique<Workspace>(QUrl::fromLocalFile(dir.path()));
  }
  BibPaneHolder& holder() { return workspace->viewerCache.bib; }
  // What the first host does: the view, the model and the URL.
  void show(const QUrl& url) {
    holder().model(url, *workspace);
    if (!holder().view()) holder().setView(new QObject);
    holder().url = url;
  }
  // Looks up the file name alone, so the folder of a URL plays no part. A name missing from the
  // map gives nullopt, which means the file did not move. The lambda holds its own copy of the
  // map, since the argument is gone by the time the holder calls it.
  static BibPaneHolder::Mapping map(std::map<QString, QUrl> moves) {
    return [moves](const QUrl& url) -> std::optional<QUrl> {
      const auto found = moves.find(url.fileName());
      if (found == moves.end()) return std::nullopt;
      return found->second;
    };
  }
};

TEST(BibPaneHolder, ModelsAreMadeOncePerFileAndWarmOnlyForTheShownOne) {
  Project p;
  EXPECT_FALSE(p.holder().isWarm(p.a));
  EXPECT_FALSE(p.holder().isWarm(QUrl()));
  p.show(p.a);
  EXPECT_EQ(p.holder().modelCount(), 1);
  EXPECT_TRUE(p.holder().isWarm(p.a));
  EXPECT_FALSE(p.holder().isWarm(p.b));
  // Keeps the address, not a copy: making the model for b must neither replace nor move the one
  // for a, or references held elsewhere would dangle.
  BibPaneModel& first = p.holder().model(p.a, *p.workspace);
  p.show(p.b);
  EXPECT_EQ(&p.holder().model(p.a, *p.workspace), &first);
  EXPECT_EQ(p.holder().modelCount(), 2);
  EXPECT_TRUE(p.holder().isWarm(p.b));
}

TEST(BibPaneHolder, RemappingFollowsMovedFiles) {
  Project p;
  p.show(p.a);
  p.show(p.b);
  BibPaneModel* modelA = p.holder().existingModel(p.a);
  BibPaneModel* modelB = p.holder().existingModel(p.b);

  // A mapping that moves nothing changes nothing.
  p.holder().remapURLs(Project::map({}));
  EXPECT_EQ(p.holder().existingModel(p.a), modelA);
  EXPECT_EQ(p.holder().url, p.b);

  // A file that is not the shown one: its model moves, the URL stays.
  const QUrl movedA = p.url(QStringLiteral("sub/a.bib"));
  // Nothing is written at sub/a.bib: remapping works on URLs alone and needs no file at the
  // target.
  p.holder().remapURLs(Project::map({{"a.bib", movedA}}));
  EXPECT_EQ(p.holder().existingModel(p.a), nullptr);
  EXPECT_EQ(p.holder().existingModel(movedA), modelA);
  EXPECT_EQ(modelA->url(), movedA);
  EXPECT_EQ(p.holder().url, p.b);

  // The shown file: model and URL both move; showing the new name is warm and makes nothing.
  p.holder().remapURLs(Project::map({{"b.bib", p.c}}));
  EXPECT_EQ(p.holder().url, p.c);
  EXPECT_EQ(p.holder().existingModel(p.c), modelB);
  EXPECT_TRUE(p.holder().isWarm(p.c));
  EXPECT_EQ(&p.holder().model(p.c, *p.workspace), modelB);
  // Still two, so remapping moved the entries instead of adding new ones beside the old.
  EXPECT_EQ(p.holder().modelCount(), 2);
}

TEST(BibPaneHolder, ARenamedFileKeepsItsRecordsThroughTheWorkspace) {
  Project p;
  p.workspace->selectFile(p.a);
  p.show(p.a);
  BibPaneModel* model = p.holder().existingModel(p.a);
  ASSERT_TRUE(model);
  std::shared_ptr<FileNode> node;
  for (const auto& child : *p.workspace->root()->children)
    if (child->url == p.a) node = child;
  ASSERT_TRUE(node);
  // No remapURLs call follows, so the holder's URL, the model and the selection below can only
  // have moved through the rename itself.
  const std::optional<QUrl> renamed = p.workspace->renameItem(*node, QStringLiteral("renamed.bib"));
  ASSERT_TRUE(renamed);
  EXPECT_EQ(p.holder().url, *renamed);
  EXPECT_EQ(p.holder().existingModel(*renamed), model);
  EXPECT_EQ(p.workspace->selectedFileURL(), *renamed);
  // The model reads and reparses its file under the new name.
  model->reparse();
  // An assertion that ends the test, because front() on an empty list is undefined.
  ASSERT_EQ(model->records().size(), 1);
  EXPECT_EQ(model->records().front().key, QStringLiteral("ka"));
  p.workspace->document.setText(QStringLiteral("@misc{ka2,}\n"));
  p.timers.advance(BibPaneModel::reparseDelayMs);
  ASSERT_EQ(model->records().size(), 1);
  EXPECT_EQ(model->records().front().key, QStringLiteral("ka2"));
}

TEST(BibTypeColors, TypesShareColoursAndBadgesArePale) {
  EXPECT_EQ(bibTypeColor(QStringLiteral("proceedings")), bibTypeColor(QStringLiteral("inproceedings")));
  EXPECT_EQ(bibTypeColor(QStringLiteral("proceedings")), NamedColor::orange);
  EXPECT_EQ(bibTypeColor(QStringLiteral("misc")), NamedColor::gray);
  EXPECT_EQ(bibTypeColor(QStringLiteral("software")), NamedColor::gray);
  // Type names are matched by case: article has its own blue, while Article falls back to gray.
  EXPECT_EQ(bibTypeColor(QStringLiteral("Article")), NamedColor::gray);
  // 16 % of the type colour over white, or over a grey of 0.17 when dark.
  const Rgba blue = namedColor(NamedColor::systemBlue).light;
  const Rgba light = bibBadgeFill(QStringLiteral("article"), false);
  // On white, each channel is 0.16 * c + 0.84 * 1, so a channel of 0.5 gives 0.92. On the dark
  // grey it would be 0.08 + 0.1428 = 0.2228.
  EXPECT_NEAR(light.red, 0.16 * blue.red + 0.84, 1e-9);
  EXPECT_NEAR(light.blue, 0.16 * blue.blue + 0.84, 1e-9);
  const Rgba darkBlue = namedColor(NamedColor::systemBlue).dark;
  const Rgba dark = bibBadgeFill(QStringLiteral("article"), true);
  EXPECT_NEAR(dark.green, 0.16 * darkBlue.green + 0.84 * 0.17, 1e-9);
  // The background is already mixed in, so the fill itself is opaque.
  EXPECT_DOUBLE_EQ(dark.alpha, 1);
}

}  // namespace bib_pane_holder_test
