// RegistryPackages: the client of the package registry, which serves the `preview` namespace as a
// JSON index and one gzip'd tar archive per version.
//
// Owns its downloader and the index, which is fetched on first need and then kept for the life of
// the client; a failed fetch keeps nothing, so the next caller tries again. Any number of threads
// may use one client: while one fetches the index the others wait for it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runel/kit/downloader.h"
#include "runel/kit/json_value.h"
#include "runel/library/file_error.h"
#include "runel/syntax/package.h"
#include "runel/utils/result.h"
#include "runel/utils/shared_string.h"

namespace runel::kit {

// What the client reads of one index entry: an object with "name" and "version" (other members
// ignored), or an array of exactly those two.
struct MinimalPackageInfo {
  SharedString name;
  PackageVersion version;

  static std::optional<MinimalPackageInfo> from_value(const JsonValue& value);
};

// A downloaded archive, not yet looked into: unpacking it decompresses and checks it.
struct PackageArchive {
  std::vector<uint8_t> gzip;

  // Into the existing, empty folder `into`; the message says what was malformed.
  Result<void, SharedString> unpack(const std::filesystem::path& into) const;
};

using PackageIndex = std::vector<JsonValue>;

class RegistryPackages {
 public:
  // `base_url` without a trailing slash.
  RegistryPackages(std::string base_url, std::unique_ptr<Downloader> downloader);
  ~RegistryPackages();

  const std::string& base_url() const { return m_base_url; }

  // The greatest version of the package that the index lists, or why there is none.
  Result<PackageVersion, SharedString> latest_version(const VersionlessPackageSpec& spec) const;
  // The archive of exactly this version.
  Result<PackageArchive, PackageError> package(const PackageSpec& spec) const;
  // The index, fetched now when no earlier fetch succeeded.
  Result<std::shared_ptr<const PackageIndex>, SharedString> index() const;

 private:
  Result<std::shared_ptr<const PackageIndex>, SharedString> fetch_package_index() const;

  std::string m_base_url;
  std::unique_ptr<Downloader> m_downloader;
  mutable std::mutex m_lock;
  mutable std::condition_variable m_loaded;
  mutable bool m_loading = false;
  mutable std::shared_ptr<const PackageIndex> m_index;
};

}  // namespace runel::kit
