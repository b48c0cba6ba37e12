/*
 * Drives the recent projects list over a fresh DefaultsStore in each case and checks what ends up
 * stored under its key. An add, a prune or a remove goes through the list, and the tests then read
 * the store back, so order, duplicates and the limit of ten are seen as they would be saved. The
 * store's change count shows when a write happened, even one that left the value as it was.
 */
#include "core/shell/recent_projects.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "core/settings/defaults_store.h"

namespace recent_projects_test {

QUrl folder(const QString& path) { return QUrl::fromLocalFile(path); }

// Returns a marker when no string list is stored, so a missing key cannot pass for an empty list.
QStringList stored(const DefaultsStore& store) {
  return store.stringArray(RecentProjects::key()).value_or(QStringList{QStringLiteral("<none>")});
}

TEST(RecentProjects, AddingMovesToTheFrontWithoutDuplicates) {
  DefaultsStore store;
  RecentProjects recent(store);
  recent.add(folder(QStringLiteral("/p/a")));
  recent.add(folder(QStringLiteral("/p/b")));
  recent.add(folder(QStringLiteral("/p/a")));
  EXPECT_EQ(stored(store), (QStringList{QStringLiteral("/p/a"), QStringLiteral("/p/b")}));
  // The same folder through "..": both standardize alike, so it replaces its twin.
  recent.add(folder(QStringLiteral("/p/x/../b")));
  EXPECT_EQ(stored(store), (QStringList{QStringLiteral("/p/b"), QStringLiteral("/p/a")}));
  EXPECT_EQ(recent.urls().size(), 2);
}

TEST(RecentProjects, TheEleventhDropsTheOldest) {
  DefaultsStore store;
  RecentProjects recent(store);
  // Adds /p/0 to /p/10; the limit of ten pushes out /p/0, which leaves /p/1 at the back.
  for (int i = 0; i < 11; ++i) recent.add(folder(QStringLiteral("/p/%1").arg(i)));
  ASSERT_EQ(recent.urls().size(), 10);
  EXPECT_EQ(recent.urls().front(), folder(QStringLiteral("/p/10")));
  EXPECT_EQ(recent.urls().back(), folder(QStringLiteral("/p/1")));
}

TEST(RecentProjects, TheStoredListIsTakenAsStoredUntilTheNextAdd) {
  DefaultsStore store;
  QStringList many;
  // The remainder gives /p/0 to /p/5 twice: twelve entries, both over the limit and full of
  // duplicates.
  for (int i = 0; i < 12; ++i) many.append(QStringLiteral("/p/%1").arg(i % 6));
  store.set(RecentProjects::key(), many);
  RecentProjects recent(store);
  EXPECT_EQ(recent.urls().size(), 12);
  recent.add(folder(QStringLiteral("/p/9")));
  // The add cleans the whole list, not just its own entry: the new path plus the six distinct old
  // ones make seven.
  EXPECT_EQ(stored(store), (QStringList{QStringLiteral("/p/9"), QStringLiteral("/p/0"), QStringLiteral("/p/1"),
                                        QStringLiteral("/p/2"), QStringLiteral("/p/3"), QStringLiteral("/p/4"),
                                        QStringLiteral("/p/5")}));
}

TEST(RecentProjects, AMalformedValueGivesAnEmptyListAndWritesNothing) {
  // A bare string instead of a list, and a list with one number in it: a single bad element voids
  // the whole list.
  for (const QVariant& value : {QVariant(QStringLiteral("/p/a")), QVariant(QVariantList{QStringLiteral("/p/a"), 2})}) {
    DefaultsStore store;
    store.set(RecentProjects::key(), value);
    // Taken after the set above, so only writes made by building and reading the list would count.
    quint64 writes = store.changeCount();
    RecentProjects recent(store);
    EXPECT_TRUE(recent.urls().isEmpty());
    EXPECT_EQ(store.changeCount(), writes);
  }
}

TEST(RecentProjects, PruneAndRemoveRewriteTheList) {
  QTemporaryDir dir;
  QString kept = dir.filePath(QStringLiteral("Mein Ü Projekt"));
  QString deleted = dir.filePath(QStringLiteral("gone"));
  ASSERT_TRUE(QDir().mkpath(kept));
  ASSERT_TRUE(QDir().mkpath(deleted));
  DefaultsStore store;
  RecentProjects recent(store);
  recent.add(folder(kept));
  recent.add(folder(deleted));
  ASSERT_TRUE(QDir(deleted).removeRecursively());
  EXPECT_EQ(recent.urls().size(), 2);  // still listed until the next prune

  int changes = 0;
  QObject::connect(&recent, &RecentProjects::urlsChanged, [&] { ++changes; });
  recent.pruneMissing();
  // Paths are stored as plain text, spaces and letters as they are.
  EXPECT_EQ(stored(store), QStringList{kept});
  quint64 writes = store.changeCount();
  recent.pruneMissing();
  recent.remove(folder(QStringLiteral("/not/listed")));
  // Neither call has anything to drop, yet each writes and signals. With the first prune that
  // makes three changes.
  EXPECT_EQ(store.changeCount(), writes + 2);
  EXPECT_EQ(changes, 3);
  recent.remove(folder(kept + QStringLiteral("/")));
  // The trailing slash still matches the entry. What remains is an empty list, not a missing key.
  EXPECT_EQ(stored(store), QStringList{});
}

}  // namespace recent_projects_test
