// Packages: unpacking a downloaded archive of 2,000 files (5 MB) from memory, and finding a package
// that is already in the cache.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "package_fixtures.h"
#include "runel/kit/package_archive.h"
#include "runel/kit/packages.h"

namespace {

namespace fs = std::filesystem;
namespace fixtures = runel::test::package_fixtures;

// The process id keeps concurrent runs apart, and clearing first drops leftovers from an earlier
// process that had the same id. The caller removes the folder when done.
fs::path scratch(const char* name) {
  fs::path path = fs::temp_directory_path() / (std::string("runel-bench-") + name + "-" + std::to_string(::getpid()));
  fs::remove_all(path);
  fs::create_directories(path);
  return path;
}

void BM_UnpackArchive(benchmark::State& state) {
  std::vector<fixtures::TarEntry> entries;
  // Files are spread over 40 folders of 50 each, since i % 40 picks the folder.
  for (int i = 0; i < 2000; i++) {
    std::string content(2500, static_cast<char>('a' + i % 26));
    // Every seventh byte becomes a digit that varies with position and file, so content is not one
    // long run of a letter: file 0 has '0' at byte 0 and '7' at byte 7.
    for (size_t at = 0; at < content.size(); at += 7) content[at] = static_cast<char>('0' + (at * 31 + i) % 10);
    entries.push_back(fixtures::file("src/" + std::to_string(i % 40) + "/file-" + std::to_string(i) + ".rnl", content));
  }
  std::string gz = fixtures::archive(entries);
  fs::path root = scratch("unpack");
  // The span only borrows gz, which must stay alive and unchanged through the loop.
  std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(gz.data()), gz.size());
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Each round unpacks into a new, empty folder; creating and deleting it stay outside the
    // timing.
    fs::path into = root / std::to_string(round++);
    fs::create_directory(into);
    state.ResumeTiming();
    auto result = runel::kit::unpack_package(bytes, into);
    if (result.is_err()) state.SkipWithError(std::string(result.error().view()).c_str());
    state.PauseTiming();
    fs::remove_all(into);
    state.ResumeTiming();
  }
  state.counters["archive_bytes"] = static_cast<double>(gz.size());
  fs::remove_all(root);
}
BENCHMARK(BM_UnpackArchive)->Unit(benchmark::kMillisecond);

void BM_ObtainCached(benchmark::State& state) {
  fs::path root = scratch("cache");
  fs::create_directories(root / "preview/example/0.1.0");
  // The temporary stream closes at the end of this statement, so the manifest is on disk before
  // the first lookup.
  std::ofstream(root / "preview/example/0.1.0/runel.toml") << "[package]\n";
  runel::kit::SystemPackages packages(nullptr, std::nullopt, runel::kit::FsPackages{root});
  runel::PackageSpec spec = runel::PackageSpec::from_str("@preview/example:0.1.0").release_value();
  for (auto _ : state) {
    auto found = packages.obtain(spec);
    benchmark::DoNotOptimize(found);
  }
  fs::remove_all(root);
}
BENCHMARK(BM_ObtainCached)->Unit(benchmark::kMicrosecond);

}  // namespace
