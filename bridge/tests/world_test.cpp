// What the compiler reads of a project through the bridge's world: only what lies below the root.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "arena.h"
#include "runel/syntax/path.h"
#include "temp_folder.h"

namespace runel::bridge::world_test {

namespace {

using test::TempFolder;

FileId file(std::string_view path) { return project_file_id(path); }

// Each test gets a state of its own with the folder as its root, so nothing read in one test is
// kept for another.
std::unique_ptr<BridgeState> state_at(const std::string& root) {
  std::unique_ptr<BridgeState> state = new_bridge_state();
  state->root = root;
  return state;
}

std::string message(const FileError& error) { return std::string(error.fmt().view()); }

}  // namespace

TEST(ArenaWorld, AByteOrderMarkLeavesTheSourceButNotTheBytes) {
  TempFolder tmp;
  // The three bytes in front are the UTF-8 byte order mark. Offsets in the source count from the
  // H, whereas file returns what is on disk.
  tmp.write("bom.rnl", "\xEF\xBB\xBFHello");
  auto state = state_at(tmp.root());
  ArenaWorld world(*state);
  auto source = world.source(file("bom.rnl"));
  ASSERT_TRUE(source.is_ok());
  EXPECT_EQ(source.value().text(), "Hello");
  auto bytes = world.file(file("bom.rnl"));
  ASSERT_TRUE(bytes.is_ok());
  EXPECT_EQ(bytes.value().as_chars(), "\xEF\xBB\xBFHello");
}

TEST(ArenaWorld, InvalidUtf8IsBytesButNoSource) {
  TempFolder tmp;
  tmp.write("bad.rnl", "ok \xFF\xFE");
  auto state = state_at(tmp.root());
  ArenaWorld world(*state);
  // Reading succeeds because any bytes will do for a file. Only the request for a source needs
  // UTF-8, and its error says so.
  EXPECT_TRUE(world.file(file("bad.rnl")).is_ok());
  auto source = world.source(file("bad.rnl"));
  ASSERT_TRUE(source.is_err());
  EXPECT_EQ(message(source.error()), "file is not valid UTF-8");
}

TEST(ArenaWorld, ReadsNeverLeaveTheRoot) {
  TempFolder tmp;
  tmp.folder("project/chapters");
  tmp.write("project/chapters/one.rnl", "One");
  // The secret lies beside the project folder, which is the root, so a single step up through a
  // link would reach it.
  tmp.write("secret.txt", "secret");
  // The first two links leave the root, one by an absolute path and one by a relative one. The
  // third stays below it and must keep working, so links are judged by where they lead and not
  // refused outright.
  tmp.link("project/etc", "/etc");
  tmp.link("project/up.txt", "../secret.txt");
  tmp.link("project/inside.rnl", "chapters/one.rnl");
  auto state = state_at(tmp.path("project"));
  ArenaWorld world(*state);
  for (std::string_view escaping : {"etc/passwd", "up.txt"}) {
    SCOPED_TRACE(escaping);
    auto bytes = world.file(file(escaping));
    ASSERT_TRUE(bytes.is_err());
    EXPECT_EQ(message(bytes.error()), "failed to load file (access denied)");
  }
  auto inside = world.source(file("inside.rnl"));
  ASSERT_TRUE(inside.is_ok());
  EXPECT_EQ(inside.value().text(), "One");
  auto missing = world.file(file("nothing.rnl"));
  ASSERT_TRUE(missing.is_err());
  // A missing file is told apart from a refused one.
  EXPECT_EQ(missing.error().kind, FileError::Kind::NotFound);
}

TEST(ArenaWorld, WithoutARootOnlyTheSentTextsExist) {
  auto state = new_bridge_state();
  // The main text is set directly in the state, so it is found although there is no folder to read
  // from.
  state->main_source = Source::new_(state->main_id, "Main");
  ArenaWorld world(*state);
  ASSERT_TRUE(world.source(state->main_id).is_ok());
  EXPECT_EQ(world.source(state->main_id).value().text(), "Main");
  // An absolute path is a project path like any other, and there is no project on disk.
  auto absolute = world.file(file("/etc/passwd"));
  ASSERT_TRUE(absolute.is_err());
  EXPECT_EQ(message(absolute.error()), "file not found (searched at etc/passwd)");
}

TEST(ArenaWorld, TheMainFileWithoutTextIsEmpty) {
  auto state = new_bridge_state();
  ArenaWorld world(*state);
  // Without a text the main file still answers, both as a source and as bytes, so a new state
  // compiles as an empty document instead of failing.
  EXPECT_EQ(world.source(state->main_id).value().text(), "");
  EXPECT_EQ(world.file(state->main_id).value().as_chars(), "");
  EXPECT_EQ(state->main_id, state->preview_id);
  EXPECT_EQ(state->main_id.get().path.get_with_slash(), "/main.rnl");
}

TEST(ArenaWorld, ARefusedReadNamesThePathAndThePermissions) {
  // Tests may run as root, whom chmod refuses nothing; the refusal is handed in instead.
  TempFolder tmp;
  auto state = state_at(tmp.root());
  // Takes the place of the real reader and always reports EACCES, so the result doesn't depend on
  // who runs the test or on what is on disk.
  state->read_beneath = [](const std::filesystem::path&, std::string_view) -> Result<Bytes, kit::ReadFailure> {
    return Err(kit::ReadFailure{kit::ReadFailure::Kind::Io, EACCES});
  };
  ArenaWorld world(*state);
  auto bytes = world.file(file("locked/a.rnl"));
  ASSERT_TRUE(bytes.is_err());
  EXPECT_EQ(message(bytes.error()), "failed to load file (the system denied access to " + tmp.path("locked/a.rnl") +
                                        ". Check the permissions of the file and its folders.)");
  // A failed read is not kept: the next request reads again.
  state->read_beneath = kit::read_beneath;
  tmp.folder("locked");
  tmp.write("locked/a.rnl", "A");
  EXPECT_TRUE(world.file(file("locked/a.rnl")).is_ok());
}

TEST(ArenaWorld, FontZeroIsTheProgramsLibertinusSerifRegular) {
  auto state = new_bridge_state();
  ArenaWorld world(*state);
  std::optional<Font> first = world.font(0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->info().family, "Libertinus Serif");
  EXPECT_EQ(first->info().variant.weight, FontWeight{400});
  // The book's length is one past the last font, so this index gives nothing rather than some
  // other font.
  EXPECT_FALSE(world.font(world.book().len()));
}

TEST(ArenaWorld, TheFileListSkipsWhatNoOneEdits) {
  TempFolder tmp;
  tmp.write("main.rnl", "");
  tmp.write("notes.rnl", "");
  tmp.folder(".git");
  tmp.write(".git/config", "");
  tmp.write(".hidden.rnl", "");
  tmp.folder("target");
  tmp.write("target/out.rnl", "");
  tmp.folder("src/node_modules");
  tmp.write("src/node_modules/lib.rnl", "");
  tmp.write("src/a.rnl", "");
  tmp.write("src/back\\slash.rnl", "");
  // four.rnl lies four folders deep and is listed; five.rnl is one deeper and is not. The names
  // with a leading dot, the target and node_modules folders and the name with a backslash are left
  // out as well.
  tmp.folder("d1/d2/d3/d4/d5");
  tmp.write("d1/d2/d3/d4/four.rnl", "");
  tmp.write("d1/d2/d3/d4/d5/five.rnl", "");
  tmp.write("outside.rnl", "");
  tmp.folder("project");
  auto state = state_at(tmp.root());
  std::vector<std::string> listed;
  for (FileId id : ArenaWorld(*state).files()) listed.emplace_back(id.get().path.get_without_slash());
  // A sorted copy is compared because only the first place in the list is fixed: main.rnl has to
  // lead, which the last check reads from the unsorted list.
  std::vector<std::string> sorted = listed;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"d1/d2/d3/d4/four.rnl", "main.rnl", "notes.rnl", "outside.rnl",
                                              "src/a.rnl"}));
  EXPECT_EQ(listed.front(), "main.rnl");
}

TEST(ArenaWorld, TheFileListFollowsNoLinkOutOfTheRoot) {
  TempFolder tmp;
  tmp.folder("project/sub");
  tmp.write("project/sub/in.rnl", "");
  tmp.folder("elsewhere");
  tmp.write("elsewhere/out.rnl", "");
  // One link leads out of the root and its file must not appear. The other leads to a folder
  // inside, whose file is then listed twice, under the link's name and under its own.
  tmp.link("project/away", tmp.path("elsewhere"));
  tmp.link("project/here", "sub");
  auto state = state_at(tmp.path("project"));
  std::vector<std::string> listed;
  for (FileId id : list_project_files(*state)) listed.emplace_back(id.get().path.get_without_slash());
  std::sort(listed.begin(), listed.end());
  // main.rnl is in the list although no such file was written, because the main file belongs to
  // the project even before it is saved.
  EXPECT_EQ(listed, (std::vector<std::string>{"here/in.rnl", "main.rnl", "sub/in.rnl"}));
  // Without a root there is only the main file.
  state->root.reset();
  EXPECT_EQ(list_project_files(*state), std::vector<FileId>{state->main_id});
}

}  // namespace runel::bridge::world_test
