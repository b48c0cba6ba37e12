/*
 * Finds the folder of a package on disk and, when it is absent, can download it into the user's
 * cache. SystemPackages looks in the data folder, then in the cache, and asks the registry last,
 * for the `preview` namespace alone. An install is unpacked into a temporary folder beside its
 * destination and then renamed, so its half-unpacked files do not show under the final name. The
 * data and cache roots come from XDG variables or the home folder, and either may be missing.
 */
#include "runel/kit/packages.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "runel/kit/curl_downloader.h"

namespace runel::kit {

namespace fs = std::filesystem;

namespace {

// An XDG folder when the variable holds an absolute path, else the home folder's default.
std::optional<fs::path> user_folder(const char* variable, const char* below_home) {
  // A relative value is ignored: XDG_CACHE_HOME=cache leads to .cache in the home folder.
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') return fs::path(value);
  std::optional<fs::path> home = home_folder();
  if (!home) return std::nullopt;
  return *home / below_home;
}

uint32_t random_number() {
  thread_local std::mt19937 generator{std::random_device{}()};
  return static_cast<uint32_t>(generator());
}

std::string system_error_text(int error) { return std::error_code(error, std::generic_category()).message(); }

}  // namespace

std::optional<fs::path> home_folder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != 0) return fs::path(home);
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when there is no fixed limit, and 16384 bytes are used then. The strings of
  // `entry` point into this buffer, so it must live until pw_dir has been copied into a path.
  std::string buffer(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  if (found->pw_dir == nullptr || found->pw_dir[0] == 0) return std::nullopt;
  return fs::path(found->pw_dir);
}

std::optional<FsPackages> FsPackages::system_data() {
  std::optional<fs::path> base = user_folder("XDG_DATA_HOME", ".local/share");
  if (!base) return std::nullopt;
  return FsPackages{*base / "runel" / "packages"};
}

std::optional<FsPackages> FsPackages::system_cache() {
  std::optional<fs::path> base = user_folder("XDG_CACHE_HOME", ".cache");
  if (!base) return std::nullopt;
  return FsPackages{*base / "runel" / "packages"};
}

std::optional<fs::path> FsPackages::obtain(const PackageSpec& spec) const {
  fs::path dir = root / std::string(spec.namespace_.view()) / std::string(spec.name.view()) /
                 std::string(spec.version.fmt().view());
  struct stat info {};
  // stat follows symbolic links, so a linked package folder is found and a dangling link counts as
  // absent.
  if (::stat(dir.c_str(), &info) != 0) return std::nullopt;
  return dir;
}

Tempdir::~Tempdir() {
  // With an error code given, a failed removal is ignored instead of thrown out of a destructor.
  // After a successful rename nothing is left at the path, and the removal does nothing.
  std::error_code ignored;
  fs::remove_all(m_path, ignored);
}

SystemPackages::SystemPackages(std::shared_ptr<const RegistryPackages> registry, std::optional<FsPackages> data,
                               std::optional<FsPackages> cache)
    : m_registry(std::move(registry)), m_data(std::move(data)), m_cache(std::move(cache)) {}

SystemPackages SystemPackages::for_user(std::optional<std::string> registry_url) {
  std::shared_ptr<const RegistryPackages> registry;
  if (registry_url) {
    // RegistryPackages puts a slash of its own after the base, so trailing ones are cut off:
    // `base//` becomes `base`.
    std::string base = std::move(*registry_url);
    while (base.ends_with('/')) base.pop_back();
    registry = std::make_shared<const RegistryPackages>(std::move(base), std::make_unique<CurlDownloader>());
  }
  return SystemPackages(std::move(registry), FsPackages::system_data(), FsPackages::system_cache());
}

Result<fs::path, PackageError> SystemPackages::obtain(const PackageSpec& spec) const {
  if (m_data) {
    if (auto found = m_data->obtain(spec)) return *found;
  }
  // Without a cache there is nowhere to install to, so the registry is not asked.
  if (!m_cache) return Err(PackageError::not_found(spec));
  if (auto found = m_cache->obtain(spec)) return *found;
  if (spec.namespace_.view() != "preview" || !m_registry) return Err(PackageError::not_found(spec));
  return install(spec);
}

// Needs both m_cache and m_registry, which obtain has checked. The download comes first, so a
// failed one leaves no folder behind.
Result<fs::path, PackageError> SystemPackages::install(const PackageSpec& spec) const {
  PackageArchive archive = RUNEL_TRY(m_registry->package(spec));
  fs::path parent = m_cache->root / std::string(spec.namespace_.view()) / std::string(spec.name.view());
  std::string version(spec.version.fmt().view());
  fs::path final_dir = parent / version;

  std::error_code error;
  fs::create_directories(parent, error);
  if (error) {
    return Err(PackageError::other(SharedString(fmt::format("failed to create temporary package directory: {}", error.message()))));
  }
  // A fresh name for every attempt: a folder that exists may belong to another download.
  fs::path temp;
  while (true) {
    temp = parent / fmt::format(".tmp-{}-{}", version, random_number());
    if (::mkdir(temp.c_str(), 0777) == 0) break;
    if (errno == EEXIST) continue;
    return Err(PackageError::other(
        SharedString(fmt::format("failed to create temporary package directory: {}", system_error_text(errno)))));
  }
  Tempdir owned(temp);
  auto unpacked = archive.unpack(temp);
  if (unpacked.is_err()) return Err(PackageError::bad_archive(unpacked.error()));
  // ENOTEMPTY or EEXIST means that the final folder is already filled, as when another install of
  // this version finished first: that folder is kept and used, and ours is removed by `owned`.
  if (::rename(temp.c_str(), final_dir.c_str()) != 0 && errno != ENOTEMPTY && errno != EEXIST) {
    return Err(PackageError::other(
        SharedString(fmt::format("failed to move downloaded package directory: {}", system_error_text(errno)))));
  }
  if (auto found = m_cache->obtain(spec)) return *found;
  return Err(PackageError::not_found(spec));
}

}  // namespace runel::kit
