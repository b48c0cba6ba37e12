// The project world: files below a root on disk, the main text in memory, the date from a clock,
// and the program's fonts before the installed ones.
#include "runel/kit/project_world.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "runel/kit/embedded_fonts.h"
#include "runel/kit/mapped_file.h"
#include "runel/kit/packages.h"
#include "runel/library/gen/text/text.gen.h"
#include "runel/library/text/font/embedded.h"
#include "runel/parallel/parallel.h"
#include "runel/syntax/syntax_node.h"
#include "runel/test_support/worlds.h"
#include "open_beneath.h"
#include "temp_folder.h"

namespace runel {

// Builds paths that skip normalisation, to reach the guard against paths that leave the root.
struct VirtualPathTestAccess {
  static VirtualPath unchecked(std::string_view text) { return VirtualPath(SharedString(text)); }
};

namespace kit {
namespace project_world_test {

using test::TempFolder;

FileId project_file(std::string_view path) {
  return FileId::new_(RootedPath{PathRoot::project(), VirtualPath::new_(path).value()});
}

Library empty_library() {
  return Library(Module::new_(SharedString("global"), Scope::deduplicating()),
                 Module::new_(SharedString("math"), Scope()), test_support::eval_only_routines());
}

ProjectWorldOptions quiet() {
  ProjectWorldOptions options;
  options.installed_fonts = false;
  return options;
}

// The answer's text, or its error's.
template <class T, class F>
std::string text_of(const FileResult<T>& result, F&& text) {
  return result.is_ok() ? std::string(text(result.value())) : "error: " + std::string(result.error().fmt().view());
}
std::string source_text(const ProjectWorld& world, FileId id) {
  return text_of(world.source(id), [](const Source& s) { return s.text(); });
}
std::string bytes_text(const ProjectWorld& world, FileId id) {
  return text_of(world.file(id), [](const Bytes& b) { return b.as_chars(); });
}

TEST(ProjectWorld, ReadsFilesBelowTheRootAsSourcesAndBytes) {
  TempFolder tmp;
  tmp.write("bom.rnl", "\xEF\xBB\xBFhello");
  tmp.write("plain.rnl", "plain");
  tmp.write("latin1.txt", "caf\xE9");
  tmp.folder("chapters/dir");
  tmp.write("chapters/one.rnl", "one");
  tmp.link("loop-a", tmp.path("loop-b"));
  tmp.link("loop-b", tmp.path("loop-a"));
  tmp.write("\xFF.rnl", "odd name");
  // Without a writer, opening a named pipe for reading would wait forever.
  ASSERT_EQ(mkfifo(tmp.path("pipe.rnl").c_str(), 0600), 0);
  ProjectWorld world(empty_library(), tmp.root(), project_file("main.rnl"), quiet());

  PackageSpec spec = PackageSpec::from_str("@preview/pkg:1.0.0").value();
  FileId in_package = FileId::new_(RootedPath{PathRoot::package(spec), VirtualPath::new_("lib.rnl").value()});
  FileId escaping = FileId::new_(RootedPath{PathRoot::project(), VirtualPathTestAccess::unchecked("/../bom.rnl")});
  std::string folder_error = "error: failed to load file (is a directory)";
  std::string pipe_error = "error: failed to load file (not a regular file)";
  std::string package_error = "error: " + std::string(PackageError::not_found(spec).fmt().view());
  struct Case {
    FileId id;
    std::string source;
    std::string bytes;
  };
  const Case cases[] = {
      {project_file("bom.rnl"), "hello", "\xEF\xBB\xBFhello"},
      {project_file("plain.rnl"), "plain", "plain"},
      {project_file("chapters/one.rnl"), "one", "one"},
      {project_file("latin1.txt"), "error: file is not valid UTF-8", "caf\xE9"},
      {project_file("chapters/dir"), folder_error, folder_error},
      {project_file("pipe.rnl"), pipe_error, pipe_error},
      {project_file("main.rnl"), "error: file not found (searched at " + tmp.path("main.rnl") + ")",
       "error: file not found (searched at " + tmp.path("main.rnl") + ")"},
      {escaping, "error: failed to load file (access denied)", "error: failed to load file (access denied)"},
      {in_package, package_error, package_error},
      {project_file("\xFF.rnl"), "odd name", "odd name"},
      {project_file("\xFE.rnl"), "error: file not found (searched at " + tmp.path("\uFFFD.rnl") + ")",
       "error: file not found (searched at " + tmp.path("\uFFFD.rnl") + ")"},
  };
  for (int round = 0; round < 2; round++) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.id.fmt().view());
      EXPECT_EQ(source_text(world, c.id), c.source);
      EXPECT_EQ(bytes_text(world, c.id), c.bytes);
    }
  }
  // A link loop is a read error like any other, whatever the system calls it.
  std::string loop = source_text(world, project_file("loop-a"));
  EXPECT_TRUE(loop.starts_with("error: failed to load file (")) << loop;
}

// Package files are read below the package's folder, which the package source finds; a link
// that leaves that folder, even into the project, is refused.
TEST(ProjectWorld, PackageFilesComeFromTheirFolder) {
  TempFolder tmp;
  tmp.write("secret.rnl", "project");
  tmp.folder("data/preview/pkg/1.0.0/src");
  tmp.write("data/preview/pkg/1.0.0/src/lib.rnl", "lib");
  tmp.link("data/preview/pkg/1.0.0/out.rnl", tmp.path("secret.rnl"));
  tmp.link("data/preview/pkg/1.0.0/up.rnl", "../../../../secret.rnl");
  ProjectWorldOptions options = quiet();
  options.packages = std::make_shared<const SystemPackages>(nullptr, FsPackages{tmp.path("data")}, FsPackages{tmp.path("cache")});
  ProjectWorld world(empty_library(), tmp.root(), project_file("main.rnl"), std::move(options));
  auto in = [](const char* spec, const char* path) {
    return FileId::new_(RootedPath{PathRoot::package(PackageSpec::from_str(spec).value()), VirtualPath::new_(path).value()});
  };
  std::string denied = "error: failed to load file (access denied)";
  EXPECT_EQ(source_text(world, in("@preview/pkg:1.0.0", "src/lib.rnl")), "lib");
  EXPECT_EQ(source_text(world, in("@preview/pkg:1.0.0", "out.rnl")), denied);
  EXPECT_EQ(source_text(world, in("@preview/pkg:1.0.0", "up.rnl")), denied);
  EXPECT_EQ(source_text(world, in("@preview/pkg:2.0.0", "src/lib.rnl")),
            "error: package not found (searched for @preview/pkg:2.0.0)");
  EXPECT_EQ(world.resolve(in("@preview/pkg:1.0.0", "src/lib.rnl")).value(), tmp.path("data/preview/pkg/1.0.0/src/lib.rnl"));
}

// Links are followed while they stay below the root, by the kernel's lookup and by the walk alike;
// one that leads out, even to come back, is refused.
TEST(ProjectWorld, LinksThatLeaveTheRootAreAccessDenied) {
  TempFolder tmp;
  tmp.write("secret.txt", "secret");
  std::string root = tmp.folder("project");
  tmp.folder("project/chapters");
  tmp.write("project/chapters/one.rnl", "one");
  tmp.link("project/inside.rnl", "chapters/one.rnl");
  tmp.link("project/chapters/back.rnl", "../inside.rnl");
  tmp.link("project/dir", "chapters");
  tmp.link("project/dot", ".");
  tmp.link("project/outside.rnl", tmp.path("secret.txt"));
  tmp.link("project/up.rnl", "../secret.txt");
  tmp.link("project/up-and-back.rnl", "../project/chapters/one.rnl");
  tmp.link("project/absolute-inside.rnl", root + "/chapters/one.rnl");
  tmp.link("project/out", tmp.root());
  tmp.link("project/dangling.rnl", "nothing.rnl");
  tmp.link("project/loop", "loop");
  struct Case {
    const char* path;
    std::string outcome;  // the content, or the error's name
  };
  const Case cases[] = {
      {"inside.rnl", "one"},          {"chapters/back.rnl", "one"},   {"dir/one.rnl", "one"},
      {"dot/dot/inside.rnl", "one"},  {"dir/../inside.rnl", "one"},   {"outside.rnl", "EXDEV"},
      {"up.rnl", "EXDEV"},            {"up-and-back.rnl", "EXDEV"},   {"absolute-inside.rnl", "EXDEV"},
      {"out/secret.txt", "EXDEV"},    {"dir/../../secret.txt", "EXDEV"}, {"dangling.rnl", "ENOENT"},
      {"loop", "ELOOP"},              {"chapters/one.rnl/x", "ENOTDIR"},
  };
  int folder = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  for (BeneathMethod method : {BeneathMethod::Best, BeneathMethod::Walk}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.path) + (method == BeneathMethod::Walk ? " (walk)" : ""));
      int fd = open_beneath(folder, c.path, method);
      std::string outcome;
      if (fd < 0) {
        outcome = errno == EXDEV ? "EXDEV" : errno == ENOENT ? "ENOENT" : errno == ELOOP ? "ELOOP"
                : errno == ENOTDIR ? "ENOTDIR" : std::to_string(errno);
      } else {
        char buffer[16];
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        outcome.assign(buffer, got > 0 ? static_cast<size_t>(got) : 0);
        ::close(fd);
      }
      EXPECT_EQ(outcome, c.outcome);
    }
  }
  ::close(folder);

  ProjectWorld world(empty_library(), root, project_file("main.rnl"), quiet());
  EXPECT_EQ(source_text(world, project_file("chapters/back.rnl")), "one");
  EXPECT_EQ(source_text(world, project_file("outside.rnl")), "error: failed to load file (access denied)");
  EXPECT_EQ(bytes_text(world, project_file("up.rnl")), "error: failed to load file (access denied)");
  EXPECT_EQ(source_text(world, project_file("dangling.rnl")),
            "error: file not found (searched at " + root + "/dangling.rnl)");
}

TEST(ProjectWorld, AFileChangedOnDiskReadsAsBeforeUntilReset) {
  TempFolder tmp;
  tmp.write("a.rnl", "first");
  tmp.write("gone.rnl", "here");
  ProjectWorld world(empty_library(), tmp.root(), project_file("main.rnl"), quiet());
  FileId a = project_file("a.rnl"), gone = project_file("gone.rnl");
  ASSERT_EQ(source_text(world, a), "first");
  ASSERT_EQ(bytes_text(world, gone), "here");

  tmp.write("a.rnl", "second");
  std::remove(tmp.path("gone.rnl").c_str());
  EXPECT_EQ(source_text(world, a), "first");
  EXPECT_EQ(bytes_text(world, a), "first");
  EXPECT_EQ(bytes_text(world, gone), "here");

  world.reset();
  EXPECT_EQ(source_text(world, a), "second");
  EXPECT_EQ(bytes_text(world, a), "second");
  std::string missing = "error: file not found (searched at " + tmp.path("gone.rnl") + ")";
  EXPECT_EQ(bytes_text(world, gone), missing);
  EXPECT_EQ(source_text(world, gone), missing);
  // A failed read is not kept: the file is found once it is back.
  tmp.write("gone.rnl", "back");
  EXPECT_EQ(source_text(world, gone), "back");
}

TEST(ProjectWorld, AMainFileThatIsAFolderIsAFileError) {
  TempFolder tmp;
  tmp.folder("main.rnl");
  ProjectWorld world(empty_library(), tmp.root(), project_file("main.rnl"), quiet());
  EXPECT_EQ(source_text(world, world.main()), "error: failed to load file (is a directory)");
}

TEST(ProjectWorld, EightThreadsReadAndResetAtOnce) {
  TempFolder tmp;
  std::vector<FileId> ids;
  for (int i = 0; i < 16; i++) {
    tmp.write(std::to_string(i) + ".rnl", "file " + std::to_string(i));
    ids.push_back(project_file(std::to_string(i) + ".rnl"));
  }
  ProjectWorld world(empty_library(), tmp.root(), project_file("main.rnl"), quiet());
  std::atomic<int> wrong = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; t++) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 50; round++) {
        for (size_t i = 0; i < ids.size(); i++) {
          std::string want = "file " + std::to_string(i);
          if (source_text(world, ids[i]) != want || bytes_text(world, ids[i]) != want) wrong++;
        }
        if (t == 0 && round % 10 == 0) world.reset();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
}

// The spans and texts of the leaves, in order.
void leaves(const SyntaxNode& node, std::vector<std::pair<std::string, Span>>& out) {
  if (!node.is_inner()) {
    out.emplace_back(node.leaf_text().str(), node.span());
    return;
  }
  for (const SyntaxNode& child : node.children()) leaves(child, out);
}

TEST(ProjectWorld, SetMainTextEditsTheMainSourceInPlace) {
  TempFolder tmp;
  tmp.write("main.rnl", "First paragraph.\n\nSecond paragraph.\n\nThird paragraph.");
  ProjectWorld world(empty_library(), tmp.root(), project_file("main.rnl"), quiet());
  Source before = world.source(world.main()).value();
  std::vector<std::pair<std::string, Span>> old_leaves;
  leaves(before.root(), old_leaves);

  world.set_main_text("First paragraph.\n\nSecond paragrapx.\n\nThird paragraph.");
  Source after = world.source(world.main()).value();
  EXPECT_EQ(after.text(), "First paragraph.\n\nSecond paragrapx.\n\nThird paragraph.");
  EXPECT_EQ(before.text(), "First paragraph.\n\nSecond paragraph.\n\nThird paragraph.");
  EXPECT_NE(after.hash128(), before.hash128());
  EXPECT_EQ(bytes_text(world, world.main()), after.text());

  std::vector<std::pair<std::string, Span>> new_leaves;
  leaves(after.root(), new_leaves);
  ASSERT_EQ(new_leaves.size(), old_leaves.size());
  for (size_t i = 0; i < old_leaves.size(); i++) {
    if (old_leaves[i].first.find("Second") != std::string::npos) continue;
    EXPECT_EQ(new_leaves[i], old_leaves[i]) << i;
  }

  // The text in memory outlives a reset and replaces the file on disk.
  world.reset();
  tmp.write("main.rnl", "on disk");
  EXPECT_EQ(source_text(world, world.main()), after.text());
}

// A one-shot compile lets the trees go once it has evaluated; a diagnostic's span must then find
// the same place in the text parsed again, whatever the disk holds by then.
TEST(ProjectWorld, ReleasedTreesParseAgainFromTheTextAsRead) {
  TempFolder tmp;
  const std::string main_text = "= Head\n\n*Bold* and _more_ #(1 + 2).";
  tmp.write("main.rnl", "\xEF\xBB\xBF" + main_text);
  tmp.write("a.rnl", "#let x = 1");
  ProjectWorld world(empty_library(), tmp.root(), project_file("main.rnl"), quiet());
  FileId a = project_file("a.rnl");
  const Source before = world.source(world.main()).value();
  ASSERT_EQ(source_text(world, a), "#let x = 1");
  std::vector<std::pair<std::string, Span>> old_leaves;
  leaves(before.root(), old_leaves);

  EXPECT_EQ(world.release_trees().size(), 2u);
  EXPECT_TRUE(world.release_trees().empty());
  tmp.write("main.rnl", "changed");
  tmp.write("a.rnl", "changed");

  const Source again = world.source(world.main()).value();
  EXPECT_NE(&again.root(), &before.root());
  EXPECT_EQ(again.text(), main_text);
  EXPECT_EQ(again.hash128(), before.hash128());
  std::vector<std::pair<std::string, Span>> new_leaves;
  leaves(again.root(), new_leaves);
  EXPECT_EQ(new_leaves, old_leaves);
  for (const auto& [text, span] : old_leaves)
    EXPECT_EQ(again.range(span.number(), std::nullopt), before.range(span.number(), std::nullopt)) << text;
  EXPECT_EQ(bytes_text(world, world.main()), "\xEF\xBB\xBF" + main_text);
  EXPECT_EQ(source_text(world, a), "#let x = 1");

  // The main text in memory keeps its tree, which its next edit starts from.
  world.set_main_text(main_text + " Tail.");
  const Source held = world.source(world.main()).value();
  (void)world.release_trees();
  EXPECT_EQ(&world.source(world.main()).value().root(), &held.root());
}

// A long file's text is kept packed once its tree is released: read again, as a source or as
// bytes, it must be the text as first read, mark and all, and its leaves must sit where they did.
TEST(ProjectWorld, ReleasedLongFilesReadBackAsFirstRead) {
  // The first byte that differs, rather than both texts of some 700 KB.
  auto same = [](const std::string& got, const std::string& want) -> testing::AssertionResult {
    auto [a, b] = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
    if (a == got.end() && b == want.end()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "sizes " << got.size() << " and " << want.size() << ", first difference at "
                                       << (a - got.begin());
  };
  TempFolder tmp;
  std::string main_text;
  // Long enough to be packed in several chunks.
  for (int i = 0; main_text.size() < 700'000; i++)
    main_text += "= Part " + std::to_string(i) + "\n\nSome *bold* text, \u00e9t\u00e9 and _more_ #(1 + " +
                 std::to_string(i % 97) + ").\n\n";
  tmp.write("main.rnl", "\xEF\xBB\xBF" + main_text);
  const std::string other(70'000, 'x');
  tmp.write("other.rnl", other);
  ProjectWorld world(empty_library(), tmp.root(), project_file("main.rnl"), quiet());
  FileId other_id = project_file("other.rnl");
  const Source before = world.source(world.main()).value();
  ASSERT_TRUE(same(source_text(world, other_id), other));
  std::vector<std::pair<std::string, Span>> old_leaves;
  leaves(before.root(), old_leaves);

  EXPECT_EQ(world.release_trees().size(), 2u);
  tmp.write("main.rnl", "changed");
  tmp.write("other.rnl", "changed");

  // The bytes first: reading them unpacks the file, and its source then parses from them.
  EXPECT_TRUE(same(bytes_text(world, world.main()), "\xEF\xBB\xBF" + main_text));
  const Source again = world.source(world.main()).value();
  EXPECT_TRUE(same(std::string(again.text()), main_text));
  EXPECT_EQ(again.hash128(), before.hash128());
  std::vector<std::pair<std::string, Span>> new_leaves;
  leaves(again.root(), new_leaves);
  EXPECT_TRUE(new_leaves == old_leaves);
  EXPECT_TRUE(same(source_text(world, other_id), other));
  EXPECT_TRUE(same(bytes_text(world, other_id), other));

  // Released again, the unpacked bytes are packed again and still read back whole.
  (void)world.release_trees();
  EXPECT_TRUE(same(source_text(world, world.main()), main_text));
  EXPECT_TRUE(same(bytes_text(world, world.main()), "\xEF\xBB\xBF" + main_text));
}

// Packing waits for the pool, where this thread may run another caller's job; a job that reads a
// file meanwhile must not wait for a lock the packing thread holds.
TEST(ProjectWorld, FilesReadOnThePoolWhileLongFilesArePackedAreRead) {
  TempFolder tmp;
  const std::string long_text(600'000, 'a');
  tmp.write("main.rnl", long_text);
  std::vector<FileId> small;
  for (int i = 0; i < 8; i++) {
    tmp.write("s" + std::to_string(i) + ".rnl", "small " + std::to_string(i));
    small.push_back(project_file("s" + std::to_string(i) + ".rnl"));
  }
  ProjectWorld world(empty_library(), tmp.root(), project_file("main.rnl"), quiet());
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  std::thread readers([&] {
    while (!done.load())
      for_each_index(64, [&](size_t i) {
        if (bytes_text(world, small[i % small.size()]) != "small " + std::to_string(i % small.size())) wrong++;
      });
  });
  // A deadlock would hang the test: give up loudly instead.
  std::thread watchdog([&] {
    for (int tenth = 0; tenth < 600 && !done.load(); tenth++) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!done.load()) {
      std::fprintf(stderr, "releasing the trees did not finish: a file read waits for the packing's lock\n");
      std::abort();
    }
  });
  for (int round = 0; round < 40; round++) {
    EXPECT_TRUE(world.source(world.main()).is_ok());
    (void)world.release_trees();
  }
  done = true;
  readers.join();
  watchdog.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(source_text(world, world.main()), long_text);
}

// With no handle out, the edit changes the world's own source: it must still read as the new
// text parsed afresh, and a handle taken afterwards must keep its text through the next edit.
TEST(ProjectWorld, SetMainTextWithNoHandleOutGivesTheNewText) {
  TempFolder tmp;
  tmp.write("main.rnl", "First paragraph.\n\nSecond *paragraph*.\n\nThird paragraph.");
  ProjectWorld world(empty_library(), tmp.root(), project_file("main.rnl"), quiet());
  world.set_main_text("First paragraph.\n\nSecond *paragraph*.\n\nThird paragraph!");
  const std::string edited = "First paragraph.\n\nSecond *paragrapx*.\n\nThird paragraph!";
  const u128 before = world.source(world.main()).value().hash128();
  world.set_main_text(edited);

  Source held = world.source(world.main()).value();
  EXPECT_EQ(held.text(), edited);
  EXPECT_NE(held.hash128(), before);
  std::vector<std::pair<std::string, Span>> now, fresh;
  leaves(held.root(), now);
  leaves(Source::new_(world.main(), edited).root(), fresh);
  ASSERT_EQ(now.size(), fresh.size());
  for (size_t i = 0; i < now.size(); i++) EXPECT_EQ(now[i].first, fresh[i].first) << i;
  const u128 hash = held.hash128();

  world.set_main_text("Other.");
  EXPECT_EQ(held.text(), edited);
  EXPECT_EQ(held.hash128(), hash);
  EXPECT_EQ(source_text(world, world.main()), "Other.");
}

TEST(ProjectWorld, TodayFollowsTheClockAndTheOffset) {
  // 2026-03-14 22:00 UTC, where local time is 23 hours behind.
  ClockReading reading{1773525600, -23 * 3600};
  ProjectWorldOptions options = quiet();
  options.clock = [reading] { return reading; };
  ProjectWorld world(empty_library(), "/", project_file("main.rnl"), options);
  auto hours = [](int64_t h) { return TodayOffset{Duration{h * 3600, 0}}; };
  EXPECT_EQ(world.today(hours(0)), Datetime::from_ymd(2026, 3, 14));
  EXPECT_EQ(world.today(hours(5)), Datetime::from_ymd(2026, 3, 15));
  EXPECT_EQ(world.today(std::nullopt), Datetime::from_ymd(2026, 3, 13));
  EXPECT_EQ(world.today(TodayOffset{Duration{INT64_MAX, 0}}), std::nullopt);
  EXPECT_EQ(world.today(hours(int64_t(1) << 50)), std::nullopt);
}

TEST(ProjectWorld, FontsAreTheProgramsFacesThenTheInstalledOnes) {
  FontStore builtin;
  load_embedded_fonts(builtin, embedded_fonts());
  ASSERT_GT(builtin.len(), 0u);

  ProjectWorldOptions all;
  all.installed_fonts = true;
  for (const ProjectWorldOptions& options : {quiet(), all}) {
    SCOPED_TRACE(options.installed_fonts);
    ProjectWorld world(empty_library(), "/", project_file("main.rnl"), options);
    std::optional<Font> first = world.font(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->info().family, "Libertinus Serif");
    EXPECT_EQ(first->info().variant, (FontVariant{FontStyle::Normal, FontWeight{400}, FontStretch::normal()}));
    // Wrapped, not copied.
    EXPECT_TRUE(first->data().ptr_eq(embedded_fonts()[0]));
    const FontBook& book = world.book();
    EXPECT_FALSE(world.font(book.len()));
    if (!options.installed_fonts) {
      EXPECT_EQ(book, builtin.book());
    }
    ASSERT_GE(book.len(), builtin.len());
    for (size_t i = 0; i < builtin.len(); i++) EXPECT_EQ(*book.info(i), *builtin.book().info(i)) << i;
    // One store per process: a second world shares the first one's book and fonts.
    ProjectWorld again(empty_library(), "/", project_file("main.rnl"), options);
    EXPECT_EQ(&again.book(), &book);
    EXPECT_TRUE(again.font(0)->data().ptr_eq(first->data()));
  }
}

TEST(FontStoreFilling, BuiltInFilesThenScannedFacesTakeSlotsInOrder) {
  TempFolder tmp;
  std::string trio = tmp.font("trio.ttc", "trio.ttc");
  FontStore store;
  Bytes not_a_font = Bytes::from_string("no font here");
  std::vector<Bytes> files{embedded_fonts()[0], not_a_font, map_file(trio).value()};
  load_embedded_fonts(store, files);
  ASSERT_EQ(store.len(), 4u);  // one face, none, three faces
  add_system_fonts(store, fonts::scan(fonts::ScanRoots{{tmp.root()}, std::nullopt}));
  ASSERT_EQ(store.len(), 7u);
  ASSERT_EQ(store.book().len(), 7u);
  for (size_t i = 0; i < store.len(); i++) {
    std::optional<Font> font = store.font(i);
    ASSERT_TRUE(font) << i;
    EXPECT_EQ(font->info(), *store.book().info(i)) << i;
    if (i > 0) {
      EXPECT_EQ(font->index(), (i - 1) % 3) << i;
    }
  }
}

}  // namespace project_world_test
}  // namespace kit
}  // namespace runel
