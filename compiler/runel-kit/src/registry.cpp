/*
 * Talks to a package registry through a Downloader: it fetches the package index, finds the latest
 * version in it and downloads archives. Once loaded, the index is kept and shared, and m_lock,
 * m_loading and m_loaded make callers wait for a load already running. An archive that is not
 * found leads to a look in the index, so that the error can name a version that is listed. Index
 * entries that cannot be read are skipped, so one odd entry does not spoil the rest.
 */
#include "runel/kit/registry.h"

#include <fmt/format.h>

#include <utility>

#include "runel/kit/package_archive.h"

namespace runel::kit {

namespace {

// SystemPackages::obtain spells out the same name before it asks the registry, so the two must
// change together.
constexpr std::string_view kNamespace = "preview";

std::optional<SharedString> entry_string(const JsonValue& value) {
  if (value.kind != JsonValue::Kind::String) return std::nullopt;
  return SharedString(value.text);
}

std::optional<PackageVersion> entry_version(const JsonValue& value) {
  if (value.kind != JsonValue::Kind::String) return std::nullopt;
  auto version = PackageVersion::from_str(value.text);
  if (version.is_err()) return std::nullopt;
  return version.value();
}

}  // namespace

std::optional<MinimalPackageInfo> MinimalPackageInfo::from_value(const JsonValue& value) {
  std::optional<SharedString> name;
  std::optional<PackageVersion> version;
  if (value.kind == JsonValue::Kind::Array) {
    if (value.items.size() != 2) return std::nullopt;
    name = entry_string(value.items[0]);
    version = entry_version(value.items[1]);
  } else if (value.kind == JsonValue::Kind::Object) {
    // The index is read as plain JSON values first, so a repeated key counts with its last value.
    if (const JsonValue* member = value.last_member("name")) name = entry_string(*member);
    if (const JsonValue* member = value.last_member("version")) version = entry_version(*member);
  }
  // A value that is neither an array nor an object ends here too, with both fields empty.
  if (!name || !version) return std::nullopt;
  return MinimalPackageInfo{std::move(*name), *version};
}

// The bytes stay compressed until here, so a completed download can still fail, which
// SystemPackages::install reports as a bad archive.
Result<void, SharedString> PackageArchive::unpack(const std::filesystem::path& into) const {
  return unpack_package(gzip, into);
}

RegistryPackages::RegistryPackages(std::string base_url, std::unique_ptr<Downloader> downloader)
    : m_base_url(std::move(base_url)), m_downloader(std::move(downloader)) {}

RegistryPackages::~RegistryPackages() = default;

Result<std::shared_ptr<const PackageIndex>, SharedString> RegistryPackages::fetch_package_index() const {
  std::string url = fmt::format("{}/{}/index.json", m_base_url, kNamespace);
  auto body = m_downloader->fetch_all(DownloadContext::index(), url);
  if (body.is_err()) {
    if (body.error().kind == IoError::Kind::NotFound) return Err(SharedString("failed to fetch package index (not found)"));
    return Err(SharedString(fmt::format("failed to fetch package index ({})", body.error().text.view())));
  }
  const std::vector<uint8_t>& bytes = body.value();
  // The view points into `body`, which must outlive the parse.
  auto parsed = parse_json_value(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (parsed.is_err()) return Err(SharedString(fmt::format("failed to parse package index: {}", parsed.error())));
  JsonValue value = parsed.release_value();
  if (value.kind != JsonValue::Kind::Array) {
    return Err(SharedString(fmt::format("failed to parse package index: invalid type: {}, expected a sequence",
                                        value.describe())));
  }
  return std::make_shared<const PackageIndex>(std::move(value.items));
}

Result<std::shared_ptr<const PackageIndex>, SharedString> RegistryPackages::index() const {
  std::unique_lock lock(m_lock);
  while (true) {
    if (m_index) return m_index;
    // With no index and no load running, this caller leaves the loop still holding the lock and
    // takes the load on itself.
    if (!m_loading) break;
    m_loaded.wait(lock);
  }
  // Set before the lock is let go, so a caller arriving during the fetch waits instead of fetching
  // too.
  m_loading = true;
  lock.unlock();
  auto fetched = fetch_package_index();
  lock.lock();
  m_loading = false;
  // A failure is returned to this caller but not stored, so a later call tries again.
  if (fetched.is_ok()) m_index = fetched.value();
  // Waiters find the index, or no load running and start their own.
  m_loaded.notify_all();
  return fetched;
}

Result<PackageVersion, SharedString> RegistryPackages::latest_version(const VersionlessPackageSpec& spec) const {
  if (spec.namespace_.view() != kNamespace) {
    return Err(SharedString(
        fmt::format("failed to determine latest version (an index is only available for the `{}` namespace)", kNamespace)));
  }
  // `this->` is needed: the new variable `index` is already in scope in its own initializer and
  // hides the method.
  std::shared_ptr<const PackageIndex> index = RUNEL_TRY(this->index());
  std::optional<PackageVersion> latest;
  for (const JsonValue& entry : *index) {
    std::optional<MinimalPackageInfo> info = MinimalPackageInfo::from_value(entry);
    if (!info || info->name.view() != spec.name.view()) continue;
    // The order of the index does not matter: 0.2.0, 0.3.0, 0.1.0 leave 0.3.0.
    if (!latest || info->version > *latest) latest = info->version;
  }
  if (!latest) return Err(SharedString(fmt::format("failed to find package {}", spec.fmt().view())));
  return *latest;
}

Result<PackageArchive, PackageError> RegistryPackages::package(const PackageSpec& spec) const {
  if (spec.namespace_.view() != kNamespace) return Err(PackageError::not_found(spec));
  std::string url = fmt::format("{}/{}/{}-{}.tar.gz", m_base_url, kNamespace, spec.name.view(), spec.version.fmt().view());
  auto body = m_downloader->fetch_all(DownloadContext{spec}, url);
  if (body.is_ok()) return PackageArchive{body.release_value()};
  // Only a missing archive is looked up in the index; other failures are passed on with the
  // downloader's text.
  if (body.error().kind != IoError::Kind::NotFound) return Err(PackageError::download_failed(body.error().text));
  auto latest = latest_version(spec.versionless());
  // An index that cannot be fetched and a name absent from it end alike: the index error is
  // dropped in favour of not found.
  if (latest.is_err()) return Err(PackageError::not_found(spec));
  return Err(PackageError::version_not_found(spec, latest.value()));
}

}  // namespace runel::kit
