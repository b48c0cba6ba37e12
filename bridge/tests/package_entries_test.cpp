// The app's package entries against folders and a registry on 127.0.0.1 of the test's own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "loopback_server.h"
#include "package_fixtures.h"
#include "packages.h"
#include "runel_bridge.h"
#include "temp_folder.h"

namespace runel::bridge::package_entries_test {

namespace {

namespace fs = std::filesystem;
using test::loopback_server::Answer;
using test::loopback_server::LoopbackServer;

// Takes over a string returned by the bridge: the text is copied first, then the buffer is freed.
// Null becomes an empty optional, which the download and removal entries use for success.
std::optional<std::string> take(char* text) {
  if (text == nullptr) return std::nullopt;
  std::string out(text);
  runel_free_string(text);
  return out;
}

// Reads the process's known-package table in its stored order, holding the state access until the
// copy is complete.
std::vector<std::string> known_specs() {
  StateAccess access = lock_state();
  std::vector<std::string> out;
  for (const KnownPackage& known : access.state.known_packages) out.push_back(known.spec.fmt().str());
  return out;
}

// Gives each test its own data folder, cache folder and registry. The store, namespaces and index
// live in process-wide state, so SetUp has to point them here before a test calls an entry.
class PackageEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    // A test that compiled in a project left that project's own packages in the process's state.
    scan_project_packages(std::nullopt);
    {
      // The inner block ends this access before the calls below change the store and the tables.
      StateAccess access = lock_state();
      access.state.project_packages.clear();
    }
    replace_package_store({data_dir(), cache_dir(), server.url()});
    set_local_namespaces({});
    set_package_index({});
  }
  void TearDown() override {
    // The tables outlive the fixture, so they are emptied here to keep these entries out of later
    // tests.
    set_local_namespaces({});
    set_package_index({});
  }

  fs::path data_dir() const { return fs::path(home.path("data/packages")); }
  fs::path cache_dir() const { return fs::path(home.path("cache/packages")); }
  // The index file lies beside the packages folder, not in it, so it can't be mistaken for a
  // namespace folder there.
  fs::path index_cache() const { return fs::path(home.path("cache/package-index-preview.json")); }
  void write_index_cache(const std::string& body, time_t mtime) const {
    home.folder("cache");
    home.write("cache/package-index-preview.json", body);
    // The time is set after the write, because writing the file would move it to now. Loading
    // judges the cache's age by it.
    struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, index_cache().c_str(), times, 0), 0);
  }
  std::string read_index_cache() const {
    std::ifstream in(index_cache(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  test::TempFolder home;
  LoopbackServer server;
};

constexpr const char* kIndexPath = "/preview/index.json";
// Two of the four elements are usable: the object for "a", whose extra field is ignored, and the
// array for "c". "b" has a version of only two parts, and the last name is a number.
const std::string kIndex = R"([{"name":"a","version":"1.0.0","extra":1},{"name":"b","version":"1.0"},)"
                           R"(["c","2.0.0","C"],{"name":3,"version":"1.0.0"}])";

TEST_F(PackageEntries, IndexReadsValidElementsAndCachesTheBody) {
  server.set(kIndexPath, Answer{200, kIndex});
  runel_load_package_index();
  EXPECT_EQ(known_specs(), (std::vector<std::string>{"@preview/a:1.0.0", "@preview/c:2.0.0"}));
  // The cache holds the registry's body byte for byte, including the elements that were not
  // usable.
  EXPECT_EQ(read_index_cache(), kIndex);
  // Now fresh: nothing is asked again.
  runel_load_package_index();
  EXPECT_EQ(server.requests(kIndexPath), 1);
}

TEST_F(PackageEntries, AFreshCacheAnswersAndAFutureOneIsStale) {
  time_t now = time(nullptr);
  // The server and the cache name different packages, so the resulting table shows which of them
  // answered.
  server.set(kIndexPath, Answer{200, R"([["fetched","1.0.0"]])"});
  write_index_cache(R"([["cached","1.0.0"]])", now - 3600);
  runel_load_package_index();
  EXPECT_EQ(server.requests(kIndexPath), 0);
  EXPECT_EQ(known_specs(), (std::vector<std::string>{"@preview/cached:1.0.0"}));
  // Even a fresh cache that gives nothing keeps the registry unasked.
  write_index_cache("not json", now - 3600);
  runel_load_package_index();
  EXPECT_EQ(server.requests(kIndexPath), 0);
  // Ten days ahead of the clock. Without a check for future times, such a file would count as
  // fresh until the clock caught up with it.
  write_index_cache(R"([["cached","1.0.0"]])", now + 86400 * 10);
  runel_load_package_index();
  EXPECT_EQ(server.requests(kIndexPath), 1);
  EXPECT_EQ(known_specs(), (std::vector<std::string>{"@preview/fetched:1.0.0"}));
}

TEST_F(PackageEntries, AnUnusableDownloadKeepsTableAndCache) {
  // Two days old is stale, so each load does ask the registry and then has to fall back on the
  // cached body.
  time_t old = time(nullptr) - 86400 * 2;
  const std::string cached = R"([["cached","1.0.0"]])";
  // A failure, an object, an empty array, only invalid elements.
  for (const Answer& answer : {Answer{500, "broken"}, Answer{200, "{}"}, Answer{200, "[]"},
                               Answer{200, R"([["x","1"],{"name":"y"}])"}}) {
    SCOPED_TRACE(answer.body);
    server.set(kIndexPath, answer);
    write_index_cache(cached, old);
    runel_load_package_index();
    EXPECT_EQ(known_specs(), (std::vector<std::string>{"@preview/cached:1.0.0"}));
    EXPECT_EQ(read_index_cache(), cached);
    struct stat info {};
    ASSERT_EQ(stat(index_cache().c_str(), &info), 0);
    // An unchanged time keeps the cache stale, so a later load can ask again. A touched file would
    // pass for fresh.
    EXPECT_EQ(info.st_mtim.tv_sec, old);
  }
}

TEST_F(PackageEntries, AnIndexPastItsSizeIsRefused) {
  std::string body = R"([["big","1.0.0"]])";
  // One byte over 64 MiB: 67,108,865 in all. The padding is spaces, which JSON allows after a
  // value, so only the size can be the reason for refusal.
  body.resize((size_t{64} << 20) + 1, ' ');
  write_index_cache(body, time(nullptr) - 60);
  runel_load_package_index();
  EXPECT_TRUE(known_specs().empty());
}

TEST_F(PackageEntries, NamespacesAreNormalisedAndAnyFaultEmptiesThem) {
  test::TempFolder ns;
  ns.folder("pkg/1.0.0");
  std::string path = ns.root();
  // Outer spaces go first, then the leading @ signs: " @@ns " becomes "ns", while "@ spaced" keeps
  // the space after its sign. "@@" leaves no name, so that entry is dropped.
  runel_set_local_namespaces(("[{\"namespace\": \" @@ns \", \"path\": \"" + path + "\"}, [\"@ spaced\", \"" + path +
                              "\"], {\"namespace\": \"@@\", \"path\": \"" + path + "\"}, [\"empty\", \"\"]]")
                                 .c_str());
  EXPECT_EQ(local_namespace_dir("ns"), fs::path(path));
  EXPECT_EQ(local_namespace_dir(" spaced"), fs::path(path));
  EXPECT_EQ(known_specs(), (std::vector<std::string>{"@ns/pkg:1.0.0", "@ spaced/pkg:1.0.0"}));
  // In order: no text, no entries, a byte that is not UTF-8, a missing path, a repeated key, and
  // text after the closing bracket.
  const char* const faults[] = {nullptr, "[]", "[\"\xff\"]", "[{\"namespace\": \"ns\"}]",
                                "[{\"namespace\": \"ns\", \"path\": \"a\", \"path\": \"b\"}]", "[] x"};
  for (const char* fault : faults) {
    // The table is filled again before each fault, so finding it empty afterwards proves that this
    // call cleared it.
    runel_set_local_namespaces(("[{\"namespace\": \"ns\", \"path\": \"" + path + "\"}]").c_str());
    ASSERT_EQ(known_specs().size(), 1u);
    runel_set_local_namespaces(fault);
    EXPECT_EQ(local_namespace_dir("ns"), std::nullopt) << (fault ? fault : "NULL");
    EXPECT_TRUE(known_specs().empty());
  }
}

TEST_F(PackageEntries, DownloadsReportWhatWentWrongAndAskOnlyWhenNeeded) {
  EXPECT_EQ(take(runel_download_package(nullptr)), "missing package specifier");
  EXPECT_EQ(take(runel_download_package("\xff")), "missing package specifier");
  // A blank specifier must give the same error as a bare "@". The expected text comes from the
  // parser itself, so a change in its wording doesn't break the test.
  auto parser = PackageSpec::from_str("@");
  ASSERT_TRUE(parser.is_err());
  for (const char* blank : {"", "  "}) {
    EXPECT_EQ(take(runel_download_package(blank)), "invalid package specifier: " + parser.error().str());
  }
  EXPECT_EQ(take(runel_download_package("@local/absent:1.0.0")),
            "package not found (searched for @local/absent:1.0.0)");
  // An empty version folder is enough to count as downloaded; its contents are not looked at.
  fs::create_directories(cache_dir() / "preview/cached/1.0.0");
  for (const char* spec : {"@preview/cached:1.0.0", "preview/cached:1.0.0", " @preview/cached:1.0.0 "}) {
    EXPECT_EQ(take(runel_download_package(spec)), std::nullopt) << spec;
  }
  // This counts requests for every path, so none of the calls above reached the registry, not even
  // for the absent local package.
  EXPECT_EQ(server.requests(), 0);

  // A 404 for the archive: the registry's index says what is missing.
  server.set(kIndexPath, Answer{200, R"([{"name":"known","version":"1.0.0"}])"});
  std::optional<std::string> missing = take(runel_download_package("@preview/known:2.0.0"));
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(missing->find("failed to download"), std::string::npos) << *missing;
  EXPECT_NE(missing->find("2.0.0"), std::string::npos) << *missing;

  // The archive is asked for as name-version.tar.gz under its namespace, but unpacked into nested
  // name and version folders.
  server.set("/preview/fresh-1.0.0.tar.gz", Answer{200, test::package_fixtures::example_package("fresh", "1.0.0", "Hi")});
  EXPECT_EQ(take(runel_download_package("@preview/fresh:1.0.0")), std::nullopt);
  EXPECT_TRUE(fs::exists(cache_dir() / "preview/fresh/1.0.0/lib.rnl"));
  std::optional<std::string> cache = take(runel_package_cache_dir());
  EXPECT_EQ(cache, cache_dir().string());
}

TEST_F(PackageEntries, RemovalStaysInsideThePackageFoldersAndPrunes) {
  fs::create_directories(cache_dir() / "preview/one/1.0.0");
  fs::create_directories(cache_dir() / "preview/two/1.0.0");
  fs::create_directories(cache_dir() / "preview/two/2.0.0");
  // This sibling's path begins with the same characters as the cache folder's, so comparing plain
  // text prefixes would wrongly accept it.
  home.folder("cache/packages-other/x");
  home.folder("outside/kept");
  home.link("cache/packages/preview/out", home.path("outside"));
  const std::string refused = "refusing to remove a path outside the package directories";
  EXPECT_EQ(take(runel_remove_package(nullptr)), "no package path");
  EXPECT_EQ(take(runel_remove_package("")), "no package path");
  // The refused paths are the package folder itself, with and without a trailing slash, its
  // parent, the sibling, a path whose ".." parts climb from "one" up to "cache", and a folder
  // reached through the link.
  for (const fs::path& path :
       {cache_dir(), cache_dir() / "", cache_dir().parent_path(), fs::path(home.path("cache/packages-other/x")),
        cache_dir() / "preview/one/../../..", cache_dir() / "preview/out/kept"}) {
    EXPECT_EQ(take(runel_remove_package(path.c_str())), refused) << path;
  }
  EXPECT_TRUE(fs::exists(home.path("outside/kept")));

  // The only version takes its emptied folders along; a sibling version stops that.
  EXPECT_EQ(take(runel_remove_package((cache_dir() / "preview/one/1.0.0").c_str())), std::nullopt);
  // Removing 1.0.0 leaves "one" empty, so it goes too. Pruning stops at "preview", which still
  // holds other entries.
  EXPECT_FALSE(fs::exists(cache_dir() / "preview/one"));
  EXPECT_TRUE(fs::exists(cache_dir() / "preview"));
  EXPECT_EQ(take(runel_remove_package((cache_dir() / "preview/two/1.0.0").c_str())), std::nullopt);
  EXPECT_TRUE(fs::exists(cache_dir() / "preview/two/2.0.0"));
  // Nothing there: still pruned.
  fs::create_directories(cache_dir() / "preview/empty");
  EXPECT_EQ(take(runel_remove_package((cache_dir() / "preview/empty/9.9.9").c_str())), std::nullopt);
  EXPECT_FALSE(fs::exists(cache_dir() / "preview/empty"));
  // A link goes, what it points to stays.
  EXPECT_EQ(take(runel_remove_package((cache_dir() / "preview/out").c_str())), std::nullopt);
  // symlink_status looks at the link itself, so even a link whose target had vanished would be
  // noticed here.
  EXPECT_FALSE(fs::exists(fs::symlink_status(cache_dir() / "preview/out")));
  EXPECT_TRUE(fs::exists(home.path("outside/kept")));
  EXPECT_TRUE(fs::exists(cache_dir()));
}

}  // namespace

}  // namespace runel::bridge::package_entries_test
