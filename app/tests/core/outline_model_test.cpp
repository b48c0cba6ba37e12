/*
 * Checks the outline's logic without a visible list: nesting a flat list of headings by level,
 * listing the rows that are not hidden, finding the heading for a caret, and the model that joins
 * these with selection, collapsing and arrow keys. headings builds entries whose id is their index
 * and whose offset is ten times that index, so expected values can be read as positions in the
 * level list. shape turns a tree into text for comparison, and Picks records what the model hands
 * to onSelect.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/sidebar/outline_model.h"

namespace outline_model_test {

using RunelBridge::OutlineEntry;

QList<OutlineEntry> headings(std::initializer_list<qint64> levels) {
  QList<OutlineEntry> out;
  for (qint64 level : levels) {
    const qint64 id = out.size();
    out.append(OutlineEntry{id, id * 10, level, QStringLiteral("H%1").arg(id), std::nullopt, -1, 0, 0});
  }
  return out;
}

// The forest as text: "0(1 2) 3" is root 0 with children 1 and 2, then root 3.
QString shape(const OutlineTree& tree, int node) {
  QString out = QString::number(node);
  const std::vector<int> children = tree.children(node);
  // A leaf is written as its bare number, so parentheses appear just where there are children.
  if (children.empty()) return out;
  QStringList inner;
  for (int child : children) inner << shape(tree, child);
  return out + u'(' + inner.join(u' ') + u')';
}
QString shape(const OutlineTree& tree) {
  QStringList roots;
  for (int root : tree.roots) roots << shape(tree, root);
  return roots.join(u' ');
}

TEST(OutlineTree, NestsUnderTheNearestOpenSmallerLevel) {
  // In {1, 3, 2} the 2 closes the 3, which is not smaller, and then finds the 1 still open, so
  // both are children of entry 0. A heading with no smaller level open, like either one in {3, 1},
  // becomes a root.
  const struct {
    std::initializer_list<qint64> levels;
    const char* forest;
  } cases[] = {
      {{1, 2, 2, 1}, "0(1 2) 3"},
      {{3, 1}, "0 1"},
      {{1, 3, 2}, "0(1 2)"},
      {{2, 1}, "0 1"},
      {{1, 2, 3, 2, 1, 1}, "0(1(2) 3) 4 5"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    const OutlineTree tree = buildOutlineTree(headings(c.levels));
    EXPECT_EQ(shape(tree), QString::fromUtf8(c.forest)) << c.forest;
  }
}

TEST(OutlineTree, ExtremeLevelsAndLongListsBreakNothing) {
  // The largest quint32, held in a qint64. As the first heading it is a root like any other, and
  // the final 0 closes all levels before it.
  const qint64 huge = std::numeric_limits<quint32>::max();
  OutlineTree tree = buildOutlineTree(headings({huge, 1, huge, 0}));
  EXPECT_EQ(shape(tree), QStringLiteral("0 1(2) 3"));
  // A staircase 5,000 deep: the walk of the visible rows keeps no recursion.
  QList<OutlineEntry> deep;
  // Each level is one more than the last, so every entry after the first becomes the child of the
  // one before it. shape recurses once per level and is therefore not used on this tree.
  for (qint64 i = 0; i < 5000; ++i) deep.append(OutlineEntry{i, i, i + 1, QStringLiteral("x"), std::nullopt, -1, 0, 0});
  tree = buildOutlineTree(deep);
  const std::vector<OutlineRow> rows = visibleOutlineRows(deep, tree, {});
  ASSERT_EQ(rows.size(), 5000u);
  // A row pairs an entry with its depth. Roots have depth 0, so the last of 5,000 entries sits at
  // 4999.
  EXPECT_EQ(rows.back(), (OutlineRow{4999, 4999}));
}

TEST(OutlineTree, CollapsedIdsHideDescendantsOnly) {
  const QList<OutlineEntry> entries = headings({1, 2, 3, 2, 1});
  const OutlineTree tree = buildOutlineTree(entries);
  // The tree is 0(1(2) 3) 4. Collapsing 1 hides 2 but keeps 1 itself and its sibling 3.
  std::vector<OutlineRow> rows = visibleOutlineRows(entries, tree, {1});
  std::vector<OutlineRow> expected{{0, 0}, {1, 1}, {3, 1}, {4, 0}};
  EXPECT_EQ(rows, expected);
  rows = visibleOutlineRows(entries, tree, {0});
  expected = {{0, 0}, {4, 0}};
  EXPECT_EQ(rows, expected);
}

TEST(OutlineCurrentEntry, TheLastHeadingOfTheActiveFileAtOrBeforeTheCaret) {
  const QString main = QStringLiteral("/p/main.rnl");
  QList<OutlineEntry> entries{
      {0, 10, 1, "A", main, 0, 0, 0},
      {1, 20, 2, "B", main, 0, 0, 0},
      {2, 20, 2, "C", main, 1, 0, 0},
      {3, 5, 1, "Other", QStringLiteral("/p/other.rnl"), 1, 0, 0},
      {4, 0, 1, "Package", std::nullopt, 2, 0, 0},
  };
  // At caret 20 both B and C qualify and the later one, 2, wins. Package stands at 0 and has no
  // file, yet caret 9 finds nothing, so it is not taken for a heading of the active file.
  const struct {
    qint64 caret;
    std::optional<qint64> current;
  } cases[] = {{9, std::nullopt}, {10, 0}, {19, 0}, {20, 2}, {1000, 2}};
  for (const auto& c : cases) EXPECT_EQ(currentOutlineEntry(entries, main, c.caret), c.current) << c.caret;
  // Another file's heading never, even alone before the caret; parsed headings always count.
  EXPECT_EQ(currentOutlineEntry(entries, QStringLiteral("/p/none.rnl"), 1000), std::nullopt);
  EXPECT_EQ(currentOutlineEntry(headings({1, 2}), main, 10), 1);
}

TEST(OutlinePlaceholder, NamesWhyNoListShows) {
  // The first flag decides before the second: the text about file types shows even though the
  // second flag is true.
  EXPECT_EQ(outlinePlaceholder(false, true), QStringLiteral("Outline is available for .rnl files."));
  EXPECT_EQ(outlinePlaceholder(true, false), QStringLiteral("No headings in this document."));
  EXPECT_EQ(outlinePlaceholder(true, true), std::nullopt);
}

struct Picks {
  explicit Picks(OutlineModel& model) {
    // The handler keeps a pointer to this object, so a Picks must not be copied or moved and must
    // live for as long as the model may call onSelect.
    model.onSelect = [this](const OutlineEntry& entry, bool focus) { got.append({entry.id, focus}); };
  }
  QList<std::pair<qint64, bool>> got;
};

TEST(OutlineModel, ArrowsStartAtTheEndsAndClampThere) {
  OutlineModel model;
  model.setEntries(headings({1, 2, 1}));
  Picks picks(model);
  int focus = 0;
  QObject::connect(&model, &OutlineModel::focusRequested, [&] { ++focus; });
  model.moveSelection(1);
  EXPECT_EQ(model.selected(), 0);
  // A second model is needed because the first has a selection now, and starting from the bottom
  // happens only without one.
  OutlineModel fresh;
  fresh.setEntries(headings({1, 2, 1}));
  Picks freshPicks(fresh);
  fresh.moveSelection(-1);
  EXPECT_EQ(fresh.selected(), 2);
  // Up on the first row takes it again and calls onSelect again.
  model.moveSelection(-1);
  EXPECT_EQ(model.selected(), 0);
  const QList<std::pair<qint64, bool>> expected{{0, false}, {0, false}};
  EXPECT_EQ(picks.got, expected);
  EXPECT_EQ(focus, 2);
  // Return: onSelect with the focus, and the selection stays; without one it does nothing.
  model.activateSelection();
  EXPECT_EQ(picks.got.back(), std::make_pair(qint64(0), true));
  OutlineModel none;
  none.setEntries(headings({1}));
  Picks nonePicks(none);
  none.activateSelection();
  EXPECT_TRUE(nonePicks.got.isEmpty());
}

TEST(OutlineModel, LeftCollapsesThenGoesUpRightExpandsThenGoesDown) {
  OutlineModel model;
  model.setEntries(headings({1, 2, 3, 1}));
  Picks picks(model);
  // The tree is 0(1(2)) 3, so entry 1 has both a parent and a child.
  model.pick(1);
  model.collapseOrSelectParent();
  EXPECT_TRUE(model.collapsed().contains(1));
  EXPECT_EQ(model.rows().size(), 3u);
  // Entry 1 is already collapsed, so the same key now moves to its parent.
  model.collapseOrSelectParent();
  EXPECT_EQ(model.selected(), 0);
  model.collapseOrSelectParent();
  EXPECT_TRUE(model.collapsed().contains(0));
  model.collapseOrSelectParent();  // a top-level row: nothing
  EXPECT_EQ(model.selected(), 0);
  model.expandOrSelectFirstChild();
  EXPECT_FALSE(model.collapsed().contains(0));
  EXPECT_EQ(model.selected(), 0);
  // Entry 0 was opened by the call before, so this one goes down. Entry 1 is still collapsed
  // itself.
  model.expandOrSelectFirstChild();
  EXPECT_EQ(model.selected(), 1);
  model.pick(3);
  model.expandOrSelectFirstChild();  // a leaf: nothing
  EXPECT_EQ(model.selected(), 3);
  // Only moves of the selection reach onSelect; collapsing and expanding add nothing to this list.
  const QList<std::pair<qint64, bool>> expected{{1, false}, {0, false}, {1, false}, {3, false}};
  EXPECT_EQ(picks.got, expected);
}

TEST(OutlineModel, CollapsedIdsNamePositionsAcrossReloads) {
  OutlineModel model;
  model.setEntries(headings({1, 1, 1, 1, 2, 1}));
  // Entry 4 is the child of 3, so it has no row now and rowOf gives -1.
  model.toggleCollapsed(3);
  EXPECT_EQ(model.rowOf(4), -1);
  // A heading inserted before id 3 takes its place: it is collapsed now, the old one (id 4) not.
  model.setEntries(headings({1, 1, 1, 1, 1, 2, 1}));
  EXPECT_TRUE(model.collapsed().contains(3));
  EXPECT_NE(model.rowOf(5), -1);
  // Id 3 is marked as collapsed but has no children in the new list, so all seven entries show.
  EXPECT_EQ(model.rows().size(), 7u);
}

TEST(OutlineModel, TheCaretRuleSelectsWithoutTakingTheUserAnywhere) {
  OutlineModel model;
  model.setEntries(headings({1, 2, 1}));
  Picks picks(model);
  QList<std::pair<int, bool>> scrolls;
  QObject::connect(&model, &OutlineModel::scrollRequested, [&](int row, bool centred) { scrolls.append({row, centred}); });
  // The offsets are 0, 10 and 20, so 15 falls to entry 1.
  EXPECT_TRUE(model.syncSelectionToCaret(QStringLiteral("/p/a.rnl"), 15));
  EXPECT_EQ(model.selected(), 1);
  // 19 still belongs to entry 1; false says that the selection did not change.
  EXPECT_FALSE(model.syncSelectionToCaret(QStringLiteral("/p/a.rnl"), 19));
  // -1 lies before the first heading, so the selection is cleared, which counts as a change.
  EXPECT_TRUE(model.syncSelectionToCaret(QStringLiteral("/p/a.rnl"), -1));
  EXPECT_EQ(model.selected(), std::nullopt);
  EXPECT_TRUE(picks.got.isEmpty());
  // One scroll for the new selection; neither the unchanged caret nor the cleared selection
  // scrolls.
  EXPECT_EQ(scrolls, (QList<std::pair<int, bool>>{{1, false}}));
}

}  // namespace outline_model_test
