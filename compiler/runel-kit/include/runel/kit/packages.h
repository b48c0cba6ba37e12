// Packages on disk: the local data folder and the cache, one folder per version below each root
// (root/namespace/name/version), and SystemPackages, which finds a package there or installs it
// into the cache from the registry.
//
// An installed folder appears by one rename of a fully unpacked temporary folder, so a half-written
// package is never seen and concurrent installs of the same package, in threads or processes, take
// no lock: the first rename wins and the others drop their copies. SystemPackages keeps no state of
// its own beyond the registry client's index; any number of threads may call `obtain`.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "runel/kit/registry.h"
#include "runel/library/file_error.h"
#include "runel/syntax/package.h"
#include "runel/utils/result.h"

namespace runel::kit {

struct FsPackages {
  std::filesystem::path root;

  // $XDG_DATA_HOME, else the home folder's ".local/share"; then "runel/packages". None without a
  // home folder.
  static std::optional<FsPackages> system_data();
  // $XDG_CACHE_HOME, else the home folder's ".cache"; then "runel/packages".
  static std::optional<FsPackages> system_cache();

  // root/namespace/name/version when anything is there.
  std::optional<std::filesystem::path> obtain(const PackageSpec& spec) const;
};

// $HOME when set and not empty, else the user database's home folder; none when neither has one.
std::optional<std::filesystem::path> home_folder();

// Owns one folder: dropping it removes the folder and everything below, ignoring every error.
class Tempdir {
 public:
  explicit Tempdir(std::filesystem::path path) : m_path(std::move(path)) {}
  ~Tempdir();
  Tempdir(const Tempdir&) = delete;
  Tempdir& operator=(const Tempdir&) = delete;

  const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

class SystemPackages {
 public:
  // Without a registry, packages come only from disk.
  SystemPackages(std::shared_ptr<const RegistryPackages> registry, std::optional<FsPackages> data,
                 std::optional<FsPackages> cache);

  // The roots of this user, and a registry at `registry_url` when one is given.
  static SystemPackages for_user(std::optional<std::string> registry_url);

  // The package's folder: the data root's, the cache's, or one downloaded into the cache now.
  // May block on the network.
  Result<std::filesystem::path, PackageError> obtain(const PackageSpec& spec) const;

 private:
  Result<std::filesystem::path, PackageError> install(const PackageSpec& spec) const;

  std::shared_ptr<const RegistryPackages> m_registry;
  std::optional<FsPackages> m_data;
  std::optional<FsPackages> m_cache;
};

}  // namespace runel::kit
