// Scanning font folders: which files give faces, and which are passed by without a word.
#include "runel/kit/fonts.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "runel/library/gen/text/text.gen.h"
#include "runel/timing/timing.h"
#include "temp_folder.h"

namespace runel::kit::fonts {
namespace fonts_test {

using test::TempFolder;

// Gives no data folder, so the results come from `folder` alone.
std::vector<ScanItem> scan_folder(const std::string& folder) { return scan(ScanRoots{{folder}, std::nullopt}); }

// Gives `path:index` for each face, such as `/x/trio.ttc:2`. The order of the scan is kept, so
// comparing two lists checks the order as well.
std::vector<std::string> paths(const std::vector<ScanItem>& items) {
  std::vector<std::string> out;
  for (const ScanItem& item : items) out.push_back(item.path + ":" + std::to_string(item.index));
  return out;
}

TEST(FontScan, ACollectionGivesEachFaceWithOnePath) {
  TempFolder tmp;
  std::string trio = tmp.font("trio.ttc", "trio.ttc");
  std::vector<ScanItem> items = scan_folder(tmp.root());
  // Stops the test here if the count is wrong, as the lines below index up to 2.
  ASSERT_EQ(items.size(), 3u);
  for (uint32_t i = 0; i < 3; i++) {
    EXPECT_EQ(items[i].path, trio);
    EXPECT_EQ(items[i].index, i);
  }
  // The description belongs to the single face, not to the file: family and weight differ within
  // this one collection.
  EXPECT_EQ(items[0].info.family, "Test Serif");
  EXPECT_EQ(items[1].info.variant.weight.value, 700);
  EXPECT_EQ(items[2].info.family, "Test Mono");
}

TEST(FontScan, WalksSubfoldersAndLinksInNameOrder) {
  TempFolder tmp;
  tmp.folder("b/deeper");
  tmp.folder("a");
  tmp.folder("elsewhere");
  std::string deep = tmp.font("b/deeper/regular.ttf", "regular.ttf");
  // The extension counts in upper case too.
  std::string upper = tmp.font("a/BOLD.TTF", "bold.ttf");
  tmp.font("elsewhere/mono.otf", "os2-v1.ttf");
  // A root that is itself a link. The face is reported under the link's path, `c/mono.otf`, and
  // not under `elsewhere`, where the file really lies.
  std::string linked = tmp.link("c", tmp.path("elsewhere"));
  std::vector<std::string> expected = {upper + ":0", deep + ":0", linked + "/mono.otf:0"};
  // Only the scanned folder and what its links reach count.
  EXPECT_EQ(paths(scan_folder(tmp.path("a"))), std::vector<std::string>{upper + ":0"});
  // `elsewhere` is not among the roots, so its font can arrive through the link alone and appears
  // once.
  std::vector<ScanItem> items = scan(ScanRoots{{tmp.path("a"), tmp.path("b"), linked}, std::nullopt});
  EXPECT_EQ(paths(items), expected);
}

TEST(FontScan, PassesByWhatHoldsNoFont) {
  TempFolder tmp;
  tmp.folder("fonts/folder.ttf");
  tmp.write("fonts/text.ttf", "this is no font");
  tmp.write("fonts/empty.otf", "");
  tmp.write("fonts/short.ttc", "ttcf\0\0\0\3");
  tmp.font("fonts/regular.txt", "regular.ttf");  // not named as a font file
  // A link to nowhere has the right extension but nothing to open.
  tmp.link("fonts/vanished.ttf", tmp.path("nowhere.ttf"));
  tmp.font("fonts/collection.ttc", "collection.ttc");  // its middle face is corrupt
  // A folder named like a font is a folder: what is inside still counts.
  std::string inside = tmp.font("fonts/folder.ttf/bold.ttf", "bold.ttf");
  std::vector<std::string> found = paths(scan_folder(tmp.path("fonts")));
  // The faces around the corrupt one keep their own numbers, 0 and 2, since the index says where a
  // face sits in its file. The files follow in name order, `collection.ttc` before `folder.ttf`.
  std::vector<std::string> expected = {tmp.path("fonts/collection.ttc") + ":0", tmp.path("fonts/collection.ttc") + ":2",
                                       inside + ":0"};
  EXPECT_EQ(found, expected);
  // Folders that are missing or are files give nothing.
  EXPECT_TRUE(scan(ScanRoots{{tmp.path("missing"), inside}, tmp.path("missing")}).empty());
}

TEST(FontScan, ReadsEachFolderOnceThroughLinkLoops) {
  TempFolder tmp;
  tmp.folder("a/b");
  std::string font = tmp.font("a/b/regular.ttf", "regular.ttf");
  // Leads back to an ancestor: a walk that does not remember its folders would go on with
  // a/b/up/b/up and so forth.
  tmp.link("a/b/up", tmp.path("a"));
  // A relative target, which makes the folder contain itself.
  tmp.link("a/self", ".");
  // These two links point at each other, so neither resolves to a file or folder.
  tmp.link("a/b/ping", tmp.path("a/b/pong"));
  tmp.link("a/b/pong", tmp.path("a/b/ping"));
  // The font is listed once, under its direct path and not as `a/self/b/regular.ttf` or
  // `a/b/up/b/regular.ttf`.
  EXPECT_EQ(paths(scan_folder(tmp.path("a"))), std::vector<std::string>{font + ":0"});
}

TEST(FontScan, AdobeFoldersGiveTheirOwnRegularFilesOnly) {
  TempFolder tmp;
  std::string owned = tmp.folder("data/Adobe/.User Owned Fonts");
  std::string livetype = tmp.folder("data/Adobe/CoreSync/plugins/livetype/.r");
  tmp.folder("data/Adobe/.User Owned Fonts/sub");
  // Names do not decide in these folders, so a text file has to be turned down by its content.
  tmp.write("data/Adobe/.User Owned Fonts/notes", "not a font");
  // A real font, but one level down: unlike ordinary font folders, these are not walked into.
  tmp.font("data/Adobe/.User Owned Fonts/sub/regular.ttf", "regular.ttf");
  tmp.font("other/bold.ttf", "bold.ttf");
  // The target is a good font, so it is being a link that keeps this entry out.
  tmp.link("data/Adobe/.User Owned Fonts/linked.ttf", tmp.path("other/bold.ttf"));
  // Synced fonts carry no file extension.
  std::string synced = tmp.font("data/Adobe/CoreSync/plugins/livetype/.r/.42", "regular.ttf");
  std::string own = tmp.font("data/Adobe/.User Owned Fonts/mine", "os2-v1.ttf");
  // No ordinary folders are given, so whatever is found comes from the data folder.
  std::vector<ScanItem> items = scan(ScanRoots{{}, tmp.path("data")});
  // The synced folder comes first, then the user's own. A leading dot, as in `.42`, does not hide
  // a file. The extra parentheses keep the macro from splitting the braces at the comma.
  EXPECT_EQ(paths(items), (std::vector<std::string>{synced + ":0", own + ":0"}));
  // Without a data folder nothing is looked for there.
  EXPECT_TRUE(scan(ScanRoots{}).empty());
}

TEST(FontScan, IsTimed) {
  TempFolder tmp;
  // The event list and the switch are shared by the whole process, so what earlier tests left
  // behind is dropped first.
  timing_events_take();
  set_timing_enabled(true);
  scan_folder(tmp.root());
  // Switched off before the events are taken, so that later tests are not recorded.
  set_timing_enabled(false);
  std::vector<TimingEvent> events = timing_events_take();
  // One scan is one pair of events, even for a folder with nothing in it.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_STREQ(events[0].name, "scan system fonts");
  EXPECT_EQ(events[0].kind, TimingEventKind::Start);
  EXPECT_EQ(events[1].kind, TimingEventKind::End);
}

TEST(FontScan, RootsFromTheEnvironment) {
  struct Case {
    // For both values, nullptr stands for an unset variable and "" for one that is set but empty.
    const char* home;
    const char* xdg;
    std::vector<std::string> folders;
    std::optional<std::string> data_home;
  };
  const std::vector<std::string> sys = {"/usr/share/fonts", "/usr/local/share/fonts"};
  // Puts the given folders after the system ones. The lists are compared in order, so the system
  // folders must come first.
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> all = sys;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  // The data folder replaces `.local/share` under the home folder, while `.fonts` depends on the
  // home folder alone. With home `/home/u` and data `/data` that gives `/data/fonts`, then
  // `/home/u/.fonts`.
  const Case cases[] = {
      {"/home/u", nullptr, with({"/home/u/.local/share/fonts", "/home/u/.fonts"}), "/home/u/.local/share"},
      {"/home/u", "/data", with({"/data/fonts", "/home/u/.fonts"}), "/data"},
      // A relative or empty data folder is ignored, as if unset.
      {"/home/u", "rel", with({"/home/u/.local/share/fonts", "/home/u/.fonts"}), "/home/u/.local/share"},
      {"/home/u", "", with({"/home/u/.local/share/fonts", "/home/u/.fonts"}), "/home/u/.local/share"},
      {nullptr, "/data", with({"/data/fonts"}), "/data"},
      {nullptr, nullptr, sys, std::nullopt},
      {"", nullptr, sys, std::nullopt},
  };
  for (const Case& c : cases) {
    // A std::string must not be built from a null pointer, hence the words in place of unset
    // values.
    SCOPED_TRACE(std::string(c.home ? c.home : "(no home)") + " " + (c.xdg ? c.xdg : "(no data)"));
    // Both values are passed in, so the cases need not change the environment of the test process.
    ScanRoots roots = ScanRoots::from_env(c.home, c.xdg);
    EXPECT_EQ(roots.folders, c.folders);
    EXPECT_EQ(roots.data_home, c.data_home);
  }
}

}  // namespace fonts_test
}  // namespace runel::kit::fonts
