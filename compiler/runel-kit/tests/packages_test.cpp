// Package storage and the registry client against a registry served on 127.0.0.1.
#include "runel/kit/packages.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "loopback_server.h"
#include "package_fixtures.h"
#include "runel/kit/curl_downloader.h"
#include "runel/kit/registry.h"
#include "temp_folder.h"

namespace runel::kit {
namespace packages_test {

namespace fs = std::filesystem;
using test::TempFolder;
using test::loopback_server::Answer;
using test::loopback_server::LoopbackServer;
namespace fixtures = test::package_fixtures;

// The result is unwrapped unchecked, so the text must be a well-formed spec; this is for literals
// in the tests, not for trying bad input.
PackageSpec spec(const char* text) { return PackageSpec::from_str(text).release_value(); }

// A file that can't be opened reads as an empty string, so a missing file shows up as a content
// mismatch rather than an error.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Names are sorted because directory order is unspecified. The error code overload keeps a missing
// folder from throwing: it lists as empty, so callers can't tell missing from empty here.
std::vector<std::string> listing(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Each call makes a new client, so an index remembered by one system is not seen by the next.
std::shared_ptr<const RegistryPackages> registry_at(const LoopbackServer& server) {
  return std::make_shared<const RegistryPackages>(server.url(), std::make_unique<CurlDownloader>(CurlOptions{5, 5}));
}

// One entry in each accepted form, object and pair. The greater version is in the pair, so an
// answer of 0.2.0 shows that pairs are read too.
const char* kIndex = R"([{"name":"a","version":"0.1.0"},["a","0.2.0"]])";

class Packages : public ::testing::Test {
 protected:
  fs::path data() const { return m_home.path("data"); }
  fs::path cache() const { return m_home.path("cache"); }
  // The first folder is the data root and the second the cache. Neither exists until put() or a
  // download creates it.
  SystemPackages packages() const {
    return SystemPackages(registry_at(m_server), FsPackages{data()}, FsPackages{cache()});
  }
  // An ofstream does not create folders, so the parents come first. The temporary stream closes at
  // the end of its statement, so the content is on disk when this returns.
  void put(const fs::path& root, const std::string& relative, const std::string& content) {
    fs::create_directories((root / relative).parent_path());
    std::ofstream(root / relative, std::ios::binary) << content;
  }

  TempFolder m_home;
  LoopbackServer m_server;
};

TEST_F(Packages, DiskRootsAnswerWithoutTheNetwork) {
  // The same version goes in both roots so that their order decides; only the returned folder is
  // compared, never the file's content.
  put(data(), "preview/a/0.1.0/runel.toml", "data");
  put(cache(), "preview/a/0.1.0/runel.toml", "cache");
  put(cache(), "preview/b/1.0.0/runel.toml", "cache");
  SystemPackages system = packages();
  // The data root wins over the cache.
  EXPECT_EQ(system.obtain(spec("@preview/a:0.1.0")).value(), data() / "preview/a/0.1.0");
  EXPECT_EQ(system.obtain(spec("@preview/b:1.0.0")).value(), cache() / "preview/b/1.0.0");
  EXPECT_EQ(system.obtain(spec("@local/a:1.0.0")).error().fmt(), "package not found (searched for @local/a:1.0.0)");
  // Without a home folder there are no roots, and nothing is downloaded.
  SystemPackages homeless(registry_at(m_server), std::nullopt, std::nullopt);
  EXPECT_EQ(homeless.obtain(spec("@preview/a:0.1.0")).error().fmt(), "package not found (searched for @preview/a:0.1.0)");
  // Both systems talk to this one server, so the zero covers every lookup above, including the
  // failed ones.
  EXPECT_EQ(m_server.requests(), 0);
}

TEST_F(Packages, DownloadsIntoTheCacheOnce) {
  m_server.set("/preview/example-0.1.0.tar.gz", Answer{200, fixtures::example_package("example", "0.1.0", "Hi")});
  SystemPackages system = packages();
  auto first = system.obtain(spec("@preview/example:0.1.0"));
  ASSERT_TRUE(first.is_ok()) << first.error().fmt().view();
  EXPECT_EQ(first.value(), cache() / "preview/example/0.1.0");
  EXPECT_EQ(read(first.value() / "lib.rnl"), "#let greet() = [Hi]\n");
  // Anything left beside the version folder by the unpacking would appear as a second name.
  EXPECT_EQ(listing(cache() / "preview/example"), std::vector<std::string>{"0.1.0"});
  EXPECT_EQ(system.obtain(spec("@preview/example:0.1.0")).value(), first.value());
  // One path after two calls: the second was answered from disk, and a successful download never
  // asks for the index.
  EXPECT_EQ(m_server.paths(), std::vector<std::string>{"/preview/example-0.1.0.tar.gz"});
}

TEST_F(Packages, ConcurrentInstallsLeaveOneCopy) {
  m_server.set("/preview/a-0.1.0.tar.gz", Answer{200, fixtures::example_package("a", "0.1.0", "Hi")});
  SystemPackages system = packages();
  // The slots start empty, and each thread writes only its own, so no lock is needed; they are
  // read after both joins.
  std::optional<Result<fs::path, PackageError>> results[2];
  std::thread one([&] { results[0] = system.obtain(spec("@preview/a:0.1.0")); });
  std::thread two([&] { results[1] = system.obtain(spec("@preview/a:0.1.0")); });
  one.join();
  two.join();
  for (auto& result : results) {
    ASSERT_TRUE(result->is_ok()) << result->error().fmt().view();
    EXPECT_EQ(result->value(), cache() / "preview/a/0.1.0");
  }
  EXPECT_EQ(listing(cache() / "preview/a"), std::vector<std::string>{"0.1.0"});
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(listing(cache() / "preview/a/0.1.0"), (std::vector<std::string>{"lib.rnl", "runel.toml"}));
}

TEST_F(Packages, DamagedArchiveLeavesNothing) {
  std::string archive = fixtures::example_package("a", "0.1.0", "Hi");
  // A gzip file ends in four CRC bytes and four length bytes, so size - 6 is the third CRC byte.
  // The compressed data stays intact, and the mismatch can only be found once everything has been
  // unpacked.
  archive[archive.size() - 6] ^= 0x01;  // the CRC-32 in the trailer
  m_server.set("/preview/a-0.1.0.tar.gz", Answer{200, archive});
  auto result = packages().obtain(spec("@preview/a:0.1.0"));
  ASSERT_TRUE(result.is_err());
  EXPECT_EQ(result.error().fmt(), "failed to decompress package (incorrect data check)");
  EXPECT_EQ(listing(cache() / "preview/a"), std::vector<std::string>{});
}

TEST_F(Packages, RegistryFailuresAreTold) {
  struct Case {
    const char* name;
    const char* spec;
    // When either answer is absent its path is left unset, and the server replies 404.
    std::optional<Answer> index;
    std::optional<Answer> archive;
    const char* expected;
  };
  // The index is consulted only to explain a missing archive: with status 500 or a cut transfer
  // the download error is told instead, though the index lists the package. The short body
  // announces 10 bytes and sends 3, which leaves the 7 in the message.
  const Case cases[] = {
      {"an older version", "@preview/a:9.9.9", Answer{200, kIndex}, std::nullopt,
       "package found, but version 9.9.9 does not exist (latest is 0.2.0)"},
      {"not listed", "@preview/b:9.9.9", Answer{200, kIndex}, std::nullopt,
       "package not found (searched for @preview/b:9.9.9)"},
      {"no index", "@preview/a:9.9.9", std::nullopt, std::nullopt, "package not found (searched for @preview/a:9.9.9)"},
      {"server error", "@preview/a:9.9.9", Answer{200, kIndex}, Answer{500, "broken"},
       "failed to download package (server returned HTTP status 500)"},
      {"short body", "@preview/a:9.9.9", Answer{200, kIndex}, Answer{200, "abc", 10},
       "failed to download package (transfer closed with 7 bytes remaining to read)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server;
    if (c.index) server.set("/preview/index.json", *c.index);
    PackageSpec wanted = spec(c.spec);
    // The version is fixed in this path, so a case that sets an archive must ask for 9.9.9.
    if (c.archive) server.set("/preview/" + std::string(wanted.name.view()) + "-9.9.9.tar.gz", *c.archive);
    TempFolder home;
    SystemPackages system(registry_at(server), std::nullopt, FsPackages{home.path("cache")});
    auto result = system.obtain(wanted);
    ASSERT_TRUE(result.is_err());
    EXPECT_EQ(result.error().fmt(), c.expected);
    // Passes when the package's folder is missing or is there but empty; a failure may leave the
    // folder, but nothing in it.
    EXPECT_FALSE(fs::exists(home.path("cache") + "/preview/" + std::string(wanted.name.view())) &&
                 !listing(home.path("cache") + "/preview/" + std::string(wanted.name.view())).empty());
  }
}

TEST_F(Packages, OnlyThePreviewNamespaceReachesTheRegistry) {
  RegistryPackages registry(m_server.url(), std::make_unique<CurlDownloader>());
  // Called directly, without disk roots in front, so the refusal comes from the registry client
  // itself.
  EXPECT_EQ(registry.package(spec("@mine/a:1.0.0")).error().fmt(), "package not found (searched for @mine/a:1.0.0)");
  EXPECT_EQ(registry.latest_version({SharedString("other"), SharedString("a")}).error(),
            "failed to determine latest version (an index is only available for the `preview` namespace)");
  EXPECT_EQ(m_server.requests(), 0);
}

TEST_F(Packages, LatestVersionReadsTheIndex) {
  struct Case {
    const char* name;
    const char* index;
    const char* package;
    std::string expected;  // a version, or the message
  };
  // In the second case "1.0" lacks a part, one object has no name, and the arrays of one and three
  // items are not pairs; accepting 1.0 or 3.0.0 would change the answer. The unknown key "x" is
  // tolerated, so 0.3.0 counts and beats the later 0.1.0: the greatest wins, not the last.
  const Case cases[] = {
      {"objects and pairs", kIndex, "a", "0.2.0"},
      {"unreadable entries skipped",
       R"([{"name":"a","version":"1.0"},{"version":"9.0.0"},["a"],["a","3.0.0","x"],{"name":"a","version":"0.3.0","x":1},)"
       R"({"name":"b","version":"5.0.0"},7,["a","0.1.0"]])",
       "a", "0.3.0"},
      {"greatest listed twice", R"([["a","1.0.0"],["a","1.0.0"]])", "a", "1.0.0"},
      {"no entry", kIndex, "c", "failed to find package @preview/c"},
      {"an object", "{}", "a", "failed to parse package index: invalid type: map, expected a sequence"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server;
    server.set("/preview/index.json", Answer{200, c.index});
    RegistryPackages registry(server.url(), std::make_unique<CurlDownloader>());
    auto latest = registry.latest_version({SharedString("preview"), SharedString(c.package)});
    // Success and failure are both turned into text, so one expected string serves either outcome.
    EXPECT_EQ(latest.is_ok() ? std::string(latest.value().fmt().view()) : std::string(latest.error().view()), c.expected);
  }
  LoopbackServer server;
  // Cut-off JSON, unlike "{}", which parses but has the wrong type. Only the start of the message
  // is checked, as the rest is the parser's own wording.
  server.set("/preview/index.json", Answer{200, "[1,"});
  RegistryPackages registry(server.url(), std::make_unique<CurlDownloader>());
  auto broken = registry.latest_version({SharedString("preview"), SharedString("a")});
  EXPECT_TRUE(broken.error().view().starts_with("failed to parse package index: ")) << broken.error().view();
}

TEST_F(Packages, TheIndexIsFetchedOnceAndFailuresRetried) {
  // The answers are served in turn, one per request, so each message below tells which request it
  // came from.
  m_server.set("/preview/index.json", {Answer{404, ""}, Answer{500, ""}, Answer{200, kIndex}});
  RegistryPackages registry(m_server.url(), std::make_unique<CurlDownloader>());
  EXPECT_EQ(registry.index().error(), "failed to fetch package index (not found)");
  EXPECT_EQ(registry.index().error(), "failed to fetch package index (server returned HTTP status 500)");
  // Two archives missing: the index that answers both is fetched once.
  EXPECT_EQ(registry.package(spec("@preview/a:9.9.9")).error().fmt(),
            "package found, but version 9.9.9 does not exist (latest is 0.2.0)");
  EXPECT_EQ(registry.package(spec("@preview/a:8.8.8")).error().fmt(),
            "package found, but version 8.8.8 does not exist (latest is 0.2.0)");
  // Two failed fetches and one good one. The count is for this path alone, so the requests for the
  // two archives don't add to it.
  EXPECT_EQ(m_server.requests("/preview/index.json"), 3);
}

TEST_F(Packages, WaitersShareOneIndexFetch) {
  m_server.set("/preview/index.json", Answer{200, kIndex});
  RegistryPackages registry(m_server.url(), std::make_unique<CurlDownloader>());
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; i++) {
    threads.emplace_back([&] { EXPECT_EQ(registry.latest_version({SharedString("preview"), SharedString("a")}).value(), (PackageVersion{0, 2, 0})); });
  }
  // Joining comes before the count is read and before the registry, which the threads hold by
  // reference, goes away.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(m_server.requests("/preview/index.json"), 1);
}

TEST(CurlDownloader, PlainHttpOnlyToLoopback) {
  LoopbackServer server;
  server.set("/x", Answer{200, "body"});
  CurlDownloader downloader;
  EXPECT_EQ(downloader.fetch_all(DownloadContext::index(), server.url() + "/x").value(),
            (std::vector<uint8_t>{'b', 'o', 'd', 'y'}));
  auto missing = downloader.fetch_all(DownloadContext::index(), server.url() + "/y");
  EXPECT_EQ(missing.error().kind, IoError::Kind::NotFound);
  EXPECT_EQ(missing.error().text, "not found (404)");
  // The same server under a host name instead of its address is refused. The count stays at 2, for
  // /x and /y, so the refusal comes before any request is sent.
  auto named = downloader.fetch_all(DownloadContext::index(), "http://localhost:" + std::to_string(server.port()) + "/x");
  ASSERT_TRUE(named.is_err());
  EXPECT_EQ(named.error().kind, IoError::Kind::Other);
  EXPECT_EQ(server.requests(), 2);
}

}  // namespace packages_test
}  // namespace runel::kit
