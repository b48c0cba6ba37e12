// Unpacking untrusted package archives: what is written, and every way an archive is refused.
#include "runel/kit/package_archive.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "package_fixtures.h"
#include "temp_folder.h"

namespace runel::kit {
namespace package_archive_test {

namespace fs = std::filesystem;
using namespace test::package_fixtures;

Result<void, SharedString> unpack(const std::string& gz, const fs::path& into, const UnpackLimits& limits = {}) {
  return unpack_package(std::span(reinterpret_cast<const uint8_t*>(gz.data()), gz.size()), into, limits);
}

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// lstat looks at the entry itself and does not follow a link. The mask keeps the set-id and sticky
// bits next to the permissions, so a stray one fails the comparison.
mode_t mode_of(const fs::path& path) {
  // Zeroed, so a path that does not exist gives mode 0 and matches none of the expected modes.
  struct stat info {};
  lstat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(PackageArchive, WritesFilesAndFoldersInside) {
  test::TempFolder home;
  // The umask belongs to the whole process. It is fixed for the unpacking, to make the modes
  // predictable, and put back before the first assertion can leave the test.
  mode_t mask = umask(022);
  // `./` is the package folder itself. `src/deep/lib.rnl` comes before `src/`, so its parents have
  // to be made on demand, and the later entry for the folder must not count as a repeat. The name
  // of 150 bytes does not fit a plain tar header and travels in a pax one.
  std::string gz = archive({folder("./"), file("./runel.toml", "manifest"), file("src/deep/lib.rnl", "lib"),
                            folder("src/"), file("bin/run", "#!", 06755), folder("empty"),
                            file(std::string(150, 'n'), "long")});
  auto result = unpack(gz, home.root());
  umask(mask);
  ASSERT_TRUE(result.is_ok()) << result.error().view();
  fs::path root = home.root();
  EXPECT_EQ(read(root / "runel.toml"), "manifest");
  EXPECT_EQ(read(root / "src/deep/lib.rnl"), "lib");
  EXPECT_EQ(read(root / std::string(150, 'n')), "long");
  EXPECT_TRUE(fs::is_directory(root / "empty"));
  // Modes come from the umask alone; an executable stays so, set-id bits never arrive.
  EXPECT_EQ(mode_of(root / "runel.toml"), 0644u);
  // Stored as 06755: the execute bits survive, the two set-id bits are gone.
  EXPECT_EQ(mode_of(root / "bin/run"), 0755u);
  EXPECT_EQ(mode_of(root / "src"), 0755u);
}

TEST(PackageArchive, RefusesMalformedArchives) {
  std::string good_tar = tar({file("runel.toml", "[package]\nname = \"a\"\n")});
  std::string good = gzip(good_tar);
  std::string flipped_trailer = good;
  // The length fills the last four bytes, lowest first, so this bit makes it wrong by 65536 while
  // data and CRC still agree.
  flipped_trailer[flipped_trailer.size() - 2] ^= 0x01;  // the length in the trailer
  std::string bad_sum = good_tar;
  // The checksum is octal and this is its first of six digits. A 7 there means at least 7 * 32768
  // = 229376, while 512 bytes add up to at most 512 * 255 = 130560, so the sum is wrong whatever
  // the header holds.
  bad_sum[148] = '7';
  std::string bad_second_sum = tar({file("a", "x"), file("b", "y")});
  // The second header starts at 1024, after the first header and one block of content. The first
  // entry is intact, so the damage is met only once reading is under way.
  bad_second_sum[1024 + 148] = '7';
  std::string altered = good_tar;
  // The first byte of the file's content. The tar checksum covers the header alone, so the tar
  // itself stays valid.
  altered[512] = 'X';
  std::string altered_gz = gzip(altered);
  // The same deflate data with the original CRC: the bytes inflate fine but do not match.
  std::string swapped = gzip(good_tar);
  // The last eight bytes are CRC and length. Both tars are equally long, so the length still fits
  // and the CRC is what fails.
  std::string body_of_altered = altered_gz.substr(0, altered_gz.size() - 8) + swapped.substr(swapped.size() - 8);

  struct Case {
    const char* name;
    std::string gz;
    std::string expected;
    UnpackLimits limits = {};
  };
  UnpackLimits few;
  few.max_entries = 2;
  UnpackLimits small;
  // 1 MiB. The entry for this case holds 2 MiB of one letter, which compresses to very little, so
  // the limit has to be applied to what comes out, not to the archive's size.
  small.max_unpacked_bytes = 1 << 20;
  std::string deep;
  // One name more than the 64 levels allowed. The path is 129 bytes long, far below the limit on
  // names, so the depth is what gets refused.
  for (int i = 0; i < 64; i++) deep += "d/";
  deep += "f";  // 65 names
  // Messages are compared whole and quote names as the archive spells them: `./a` is refused as a
  // repeat of `a`, but reported as `./a`. The truncated gzip loses its last four bytes, so its CRC
  // is there and its length is not.
  const Case cases[] = {
      {"absolute path", archive({file("/etc/x", "")}), "archive entry `/etc/x` has an absolute path"},
      {"parent folder", archive({file("a/../../x", "")}), "archive entry `a/../../x` leads outside the package"},
      {"symbolic link", archive({special("l", '2', "/etc")}), "archive entry `l` is a link"},
      {"hard link", archive({file("a", "x"), special("b", '1', "a")}), "archive entry `b` is a link"},
      {"device", archive({special("d", '3')}), "archive entry `d` is neither a file nor a folder"},
      {"fifo", archive({special("f", '6')}), "archive entry `f` is neither a file nor a folder"},
      {"repeated file", archive({file("a", "1"), file("./a", "2")}), "archive entry `./a` appears twice"},
      {"not utf-8", archive({file("caf\xE9", "")}), "an archive entry name is not valid UTF-8"},
      {"name too long", archive({file(std::string(1025, 'n'), "")}), "an archive entry name is longer than 1024 bytes"},
      {"too deep", archive({file(deep, "")}), "archive entry `" + deep + "` is nested deeper than 64 levels"},
      {"too many entries", archive({file("a", ""), file("b", ""), file("c", "")}), "archive has more than 2 entries", few},
      {"too large", archive({file("a", std::string(2 << 20, 'x'))}), "archive unpacks to more than 1 MiB", small},
      {"length in the trailer", flipped_trailer, "incorrect length check"},
      {"altered content", body_of_altered, "incorrect data check"},
      {"first header checksum", gzip(bad_sum), "Unrecognized archive format"},
      {"later header checksum", gzip(bad_second_sum), "Damaged tar archive"},
      {"no tar inside", gzip("hello"), "Unrecognized archive format"},
      {"truncated gzip", good.substr(0, good.size() - 4), "gzip stream ends early"},
      {"trailing bytes", good + "xx", "unexpected data after the end of the gzip stream"},
      {"not gzip", good_tar, "incorrect header check"},
      {"empty", "", "gzip stream ends early"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The package folder sits inside a fresh one, so that "outside" is a place no one else uses.
    test::TempFolder home;
    // A path such as `a/../../x` would land right beside this folder, which is where the last
    // check looks.
    const fs::path package = fs::path(home.root()) / "package";
    fs::create_directory(package);
    auto result = unpack(c.gz, package.string(), c.limits);
    // Asserted first, because there is no error to read when the unpacking succeeded.
    ASSERT_TRUE(result.is_err());
    EXPECT_EQ(result.error(), c.expected);
    // Nothing ever lands outside the folder.
    EXPECT_FALSE(fs::exists(fs::path(home.root()) / "x"));
  }
}

}  // namespace package_archive_test
}  // namespace runel::kit
