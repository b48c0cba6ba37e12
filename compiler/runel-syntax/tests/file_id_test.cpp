/*
 * Checks that interning a rooted path gives one stable id per path, and that the id leads back to
 * the stored path. Helpers build paths under the project root or one fixed package, and the tests
 * compare ids, raw numbers and stored copies. Ids count up across the process, so tests that need
 * a known count run in a death test child, which starts afresh under the threadsafe style and
 * reports through stderr.
 */
#include "runel/syntax/file_id.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "runel/syntax/path.h"
#include "runel/utils/hash.h"

namespace runel {
namespace file_id_test {

// The interner is process-wide, so every test uses paths of its own.
RootedPath project_path(std::string_view text) {
  // Text that new_ rejects silently becomes the default path, so a mistyped literal shows up only
  // as a wrong or shared id.
  return RootedPath{PathRoot::project(), VirtualPath::new_(text).value_or(VirtualPath())};
}

RootedPath package_path(std::string_view text) {
  PackageSpec spec{"preview", "example", PackageVersion{1, 0, 0}};
  return RootedPath{PathRoot::package(spec), VirtualPath::new_(text).value_or(VirtualPath())};
}

TEST(FileId, InternsEachPathOnce) {
  RootedPath path = project_path("/intern/once.rnl");
  FileId id = FileId::new_(path);
  EXPECT_EQ(FileId::new_(project_path("/intern/once.rnl")), id);
  EXPECT_EQ(path.intern(), id);
  EXPECT_EQ(id.get(), path);
  // Lookups hand out the one stored copy.
  EXPECT_EQ(&id.get(), &FileId::new_(path).get());
  EXPECT_EQ(&*id, &id.get());
  EXPECT_EQ(id->path.get_with_slash(), "/intern/once.rnl");
  EXPECT_EQ(FileId::from_raw(id.raw()), id);
}

TEST(FileId, RootsKeepPathsApart) {
  FileId project = FileId::new_(project_path("/main.rnl"));
  FileId package = FileId::new_(package_path("/main.rnl"));
  EXPECT_NE(project, package);
  EXPECT_EQ(project.fmt(), "/main.rnl");
  EXPECT_EQ(package.fmt(), "@preview/example:1.0.0/main.rnl");
  EXPECT_EQ(package->root.package_spec()->name, "example");
}

TEST(FileId, IssuedInOrder) {
  FileId a = FileId::new_(project_path("/order/a.rnl"));
  FileId b = FileId::new_(project_path("/order/b.rnl"));
  // Holds only while both paths are new to the process and nothing else interns between the two
  // calls.
  EXPECT_EQ(b.raw(), a.raw() + 1);
  EXPECT_LT(a, b);
}

TEST(FileId, ConcurrentInterningAgrees) {
  constexpr int kThreads = 8;
  // Id 1 is just a filler; each thread overwrites its own element, so the writes need no lock.
  std::vector<FileId> ids(kThreads, FileId::from_raw(1));
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([&, t] {
      // Holds every thread until all eight have arrived, so that they race to intern the shared
      // path first.
      start.arrive_and_wait();
      ids[t] = FileId::new_(project_path("/threads/shared.rnl"));
      // Reading under the shared lock while others intern.
      EXPECT_EQ(ids[t]->path.get_with_slash(), "/threads/shared.rnl");
      FileId::new_(project_path("/threads/own-" + std::to_string(t) + ".rnl"));
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (FileId id : ids) EXPECT_EQ(id, ids[0]);
  EXPECT_EQ(FileId::new_(project_path("/threads/shared.rnl")), ids[0]);
}

TEST(FileId, HashesAsTwoBytes) {
  FileId id = FileId::from_raw(0x1234);
  StableHasher want;
  want.write_u16(0x1234);
  EXPECT_EQ(hash128(id), want.finish128());
}

TEST(FileIdDeathTest, FirstInternedPathGetsOne) {
  // A fresh process: paths interned by earlier tests must not move the count.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        FileId id = FileId::new_(project_path("/first.rnl"));
        std::fprintf(stderr, "first id %u;", static_cast<unsigned>(id.raw()));
        std::fflush(stderr);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "first id 1;");
}

TEST(FileIdDeathTest, BrokenInvariants) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(FileId::from_raw(0), "file id must not be 0");
  // from_raw accepts 65535 although no path has that id; the check comes only in get().
  EXPECT_DEATH((void)FileId::from_raw(FileId::kMax).get(), "file id 65535 was never issued");
}

TEST(FileIdDeathTest, RunsOutAfter65535Paths) {
  // A fresh process, so the count starts at 0 and the last good id can be checked.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The loop interns 65535 distinct paths, so the last gets id 65535 and one more must abort. The
  // flush puts the printed id ahead of the abort message, as the pattern expects.
  EXPECT_DEATH(
      {
        FileId last = FileId::from_raw(1);
        for (uint32_t i = 0; i < FileId::kMax; i++) last = FileId::new_(project_path("/many/" + std::to_string(i)));
        std::fprintf(stderr, "last id %u;", static_cast<unsigned>(last.raw()));
        std::fflush(stderr);
        FileId::new_(project_path("/many/one-more"));
      },
      "last id 65535;out of file ids");
}

}  // namespace file_id_test
}  // namespace runel
