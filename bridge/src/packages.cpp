/*
 * Finds the folder of a requested package and builds the list of packages the bridge knows. A
 * project scan, the registered namespaces and the registry index each fill a table behind its own
 * mutex, while a store covers the user's folders and the registry. Resolving asks the project
 * table, then the namespaces, then the store, and stops at the first answer. Refreshing the list
 * gathers index, data folder and namespaces first, and takes the state's lock only afterwards to
 * merge in the project packages kept in the state.
 */
#include "packages.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runel/kit/curl_downloader.h"
#include "runel/kit/packages.h"
#include "runel/kit/read_beneath.h"
#include "runel/kit/registry.h"
#include "runel/syntax/package_manifest.h"
#include "runel/utils/utf8.h"

namespace runel::bridge {

namespace fs = std::filesystem;

namespace {

// The root has depth 0, so "a/b/c/runel.toml" is still found, its folder having depth 3, while the
// folder "a/b/c/d" is not listed.
constexpr size_t k_max_manifest_depth = 4;
// Shared by the whole walk rather than granted per branch, which bounds the cost of a scan in a
// very wide tree.
constexpr size_t k_manifest_folder_budget = 256;

struct ProjectPackage {
  std::optional<SharedString> description;
  std::string name;
  fs::path folder;
  PackageVersion version;
};

// Both parts are compared, so two saves within one second are told apart where the file system
// records finer times.
struct ModifiedTime {
  int64_t seconds = 0;
  uint32_t nanoseconds = 0;
  friend bool operator==(const ModifiedTime&, const ModifiedTime&) = default;
};

struct ManifestCacheEntry {
  ModifiedTime modified;
  std::optional<ProjectPackage> package;  // none: the manifest is unusable
};

// `lock` guards all the other fields. `manifests` is keyed by paths relative to `root` and so
// means nothing under another root; `packages` keeps the order of the walk, which the unordered
// map cannot.
struct ProjectPackageTable {
  std::mutex lock;
  std::optional<fs::path> root;
  std::vector<ProjectPackage> packages;
  std::unordered_map<std::string, ManifestCacheEntry> manifests;
};

// The table is allocated once and never destroyed, so a thread still running while the process
// exits can use it. The two tables below are made the same way.
ProjectPackageTable& project_packages_table() {
  static ProjectPackageTable* const table = new ProjectPackageTable;
  return *table;
}

struct NamespaceTable {
  std::mutex lock;
  std::vector<NamespaceEntry> entries;
};

NamespaceTable& local_namespaces_table() {
  static NamespaceTable* const table = new NamespaceTable;
  return *table;
}

struct IndexTable {
  std::mutex lock;
  std::vector<KnownPackage> entries;
};

IndexTable& package_index_table() {
  static IndexTable* const table = new IndexTable;
  return *table;
}

// Follows links, and gives none when the file cannot be examined. A none never equals a stored
// time, so a deleted manifest counts as changed.
std::optional<ModifiedTime> modified_time(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return ModifiedTime{static_cast<int64_t>(info.st_mtim.tv_sec), static_cast<uint32_t>(info.st_mtim.tv_nsec)};
}

// Read beneath the root, so that neither a link out nor a pipe in the manifest's place is read.
std::optional<ProjectPackage> read_project_package(const fs::path& root, const std::string& manifest) {
  Result<Bytes, kit::ReadFailure> bytes = kit::read_beneath(root, manifest);
  if (bytes.is_err()) return std::nullopt;
  auto text = bytes.value().as_str();
  if (text.is_err()) return std::nullopt;
  auto parsed = PackageManifest::from_toml(text.value());
  if (parsed.is_err()) return std::nullopt;
  const PackageInfo& info = parsed.value().package;
  // The folder is the manifest's parent joined to the root: "lib/runel.toml" below "/p" gives
  // "/p/lib".
  return ProjectPackage{info.description, info.name.str(), (root / manifest).parent_path(), info.version};
}

// Two absent paths do not count as the same, so a scan without a root always drops the cached
// manifests. Comparison goes by component, so doubled separators make no difference.
bool same_path(const std::optional<fs::path>& a, const std::optional<fs::path>& b) {
  return a && b && std::equal(a->begin(), a->end(), b->begin(), b->end());
}

// The settings stay beside the store built from them because the accessors below hand out
// references to these fields.
struct PackageStore {
  std::optional<fs::path> data;
  std::optional<fs::path> cache;
  std::optional<std::string> registry;
  std::unique_ptr<kit::SystemPackages> store;
};

// The settings are moved into the record first and the store is built from there, so both see the
// registry base with its final slashes removed. Code that appends "/preview/index.json" then gets
// exactly one slash. Without a registry the store receives a null pointer in its place.
PackageStore* new_package_store(PackageStoreSettings settings) {
  auto* out = new PackageStore{std::move(settings.data), std::move(settings.cache), std::move(settings.registry), nullptr};
  if (out->registry) {
    while (out->registry->ends_with('/')) out->registry->pop_back();
  }
  std::shared_ptr<const kit::RegistryPackages> registry;
  if (out->registry) {
    registry = std::make_shared<const kit::RegistryPackages>(*out->registry, std::make_unique<kit::CurlDownloader>());
  }
  std::optional<kit::FsPackages> data;
  std::optional<kit::FsPackages> cache;
  if (out->data) data = kit::FsPackages{*out->data};
  if (out->cache) cache = kit::FsPackages{*out->cache};
  out->store = std::make_unique<kit::SystemPackages>(std::move(registry), std::move(data), std::move(cache));
  return out;
}

// Made once, on first use; a replaced store is kept, since callers may still hold its folders.
PackageStore*& package_store_slot() {
  // The initialiser runs once, even when several threads arrive together, so a later change of the
  // environment variable has no effect. An empty variable counts as unset. The slot is returned by
  // reference so that `replace_package_store` can exchange the pointer.
  static PackageStore* slot = [] {
    PackageStoreSettings settings;
    if (std::optional<kit::FsPackages> data = kit::FsPackages::system_data()) settings.data = data->root;
    if (std::optional<kit::FsPackages> cache = kit::FsPackages::system_cache()) settings.cache = cache->root;
    const char* base = std::getenv("RUNEL_PACKAGE_REGISTRY");
    if (base != nullptr && *base != '\0') settings.registry = std::string(base);
    return new_package_store(std::move(settings));
  }();
  return slot;
}

const PackageStore& package_store_record() { return *package_store_slot(); }

// Replaced stores stay alive, since callers may still hold their folders; held here, they are
// reachable rather than leaked.
std::vector<std::unique_ptr<PackageStore>>& retired_stores() {
  static auto* stores = new std::vector<std::unique_ptr<PackageStore>>();
  return *stores;
}

}  // namespace

void find_package_manifests(const fs::path& root, const std::string& relative, size_t depth, size_t& budget,
                            std::vector<std::string>& out) {
  if (depth >= k_max_manifest_depth || budget == 0) return;
  // The folder is charged before it is listed, so one that cannot be read uses up budget too.
  // `budget` is a reference, which lets sibling branches draw on the same count.
  --budget;
  std::optional<std::vector<kit::FolderEntry>> entries = kit::list_beneath(root, relative);
  if (!entries) return;
  for (const kit::FolderEntry& entry : *entries) {
    const std::string& name = entry.name;
    bool named = !name.empty() && validate_utf8(name).is_ok();
    if (named && (name.starts_with('.') || name == "node_modules" || name == "target")) continue;
    // Entries of the root keep their bare name. A leading "/" would make the path absolute, and
    // `root / path` would then discard the root.
    std::string path = relative.empty() ? name : relative + '/' + name;
    if (entry.folder) {
      find_package_manifests(root, path, depth + 1, budget, out);
      continue;
    }
    if (named && name == "runel.toml") out.push_back(std::move(path));
  }
}

// Only asks for file times and reads no manifest, which makes it cheap enough to precede a scan.
// Without a root there is nothing to compare, so the answer is true.
bool project_manifests_unchanged() {
  ProjectPackageTable& table = project_packages_table();
  std::lock_guard lock(table.lock);
  if (!table.root) return true;
  for (const auto& [manifest, entry] : table.manifests) {
    if (modified_time(*table.root / manifest) != entry.modified) return false;
  }
  return true;
}

void scan_project_packages(const std::optional<fs::path>& root) {
  ProjectPackageTable& table = project_packages_table();
  std::lock_guard lock(table.lock);
  // Another root may hold the same relative path with the same time; a kept entry would then pass
  // for that root's manifest.
  if (!same_path(table.root, root)) table.manifests.clear();
  std::vector<std::string> manifests;
  table.root = root;
  if (root) {
    size_t budget = k_manifest_folder_budget;
    find_package_manifests(*root, std::string(), 0, budget, manifests);
  }
  // The old map is taken out whole and only manifests found by this walk are put back, so entries
  // of deleted ones vanish with `old`.
  std::unordered_map<std::string, ManifestCacheEntry> old = std::exchange(table.manifests, {});
  std::vector<ProjectPackage> packages;
  for (const std::string& manifest : manifests) {
    // Taken before the manifest is read: an edit made in between leaves the older time in the
    // cache, and the next comparison notices it. A file gone since the walk is skipped.
    std::optional<ModifiedTime> time = modified_time(*root / manifest);
    if (!time) continue;
    ManifestCacheEntry entry{*time, std::nullopt};
    auto known = old.find(manifest);
    if (known != old.end() && known->second.modified == *time) {
      entry.package = std::move(known->second.package);
    } else {
      entry.package = read_project_package(*root, manifest);
    }
    if (known != old.end()) old.erase(known);
    // Copied rather than moved, because the cache entry must keep its package for the next scan.
    if (entry.package) packages.push_back(*entry.package);
    table.manifests.insert_or_assign(manifest, std::move(entry));
  }
  table.packages = std::move(packages);
}

std::vector<KnownPackage> project_package_list() {
  ProjectPackageTable& table = project_packages_table();
  std::lock_guard lock(table.lock);
  std::vector<KnownPackage> out;
  out.reserve(table.packages.size());
  for (const ProjectPackage& package : table.packages) {
    out.push_back(KnownPackage{PackageSpec{SharedString("local"), SharedString(package.name), package.version},
                               package.description});
  }
  return out;
}

// The folder is returned as a copy, since the table may be replaced as soon as the lock is
// released.
std::optional<fs::path> project_package_dir(std::string_view name, const PackageVersion& version) {
  ProjectPackageTable& table = project_packages_table();
  std::lock_guard lock(table.lock);
  for (const ProjectPackage& package : table.packages) {
    if (package.name == name && package.version == version) return package.folder;
  }
  return std::nullopt;
}

void set_local_namespaces(std::vector<NamespaceEntry> entries) {
  NamespaceTable& table = local_namespaces_table();
  // Declared before the guard and so destroyed after it: the previous entries are freed once the
  // lock has been released.
  std::vector<NamespaceEntry> old;
  std::lock_guard lock(table.lock);
  old = std::exchange(table.entries, std::move(entries));
}

void set_package_index(std::vector<KnownPackage> entries) {
  IndexTable& table = package_index_table();
  std::lock_guard lock(table.lock);
  table.entries = std::move(entries);
}

std::optional<fs::path> local_namespace_dir(std::string_view namespace_) {
  NamespaceTable& table = local_namespaces_table();
  std::lock_guard lock(table.lock);
  for (const NamespaceEntry& entry : table.entries) {
    if (entry.namespace_ == namespace_) return fs::path(entry.path);
  }
  return std::nullopt;
}

void replace_package_store(PackageStoreSettings settings) {
  PackageStore* fresh = new_package_store(std::move(settings));
  // The new store is complete before it enters the slot. The old record is retired, not deleted,
  // which keeps references from the accessors below valid.
  retired_stores().emplace_back(std::exchange(package_store_slot(), fresh));
}

const kit::SystemPackages& package_store() { return *package_store_record().store; }
const std::optional<fs::path>& package_data_dir() { return package_store_record().data; }
const std::optional<fs::path>& package_cache_dir() { return package_store_record().cache; }
const std::optional<std::string>& package_registry_url() { return package_store_record().registry; }

std::optional<fs::path> resolve_package_dir(std::string_view namespace_, std::string_view name,
                                            const PackageVersion& version) {
  if (std::optional<fs::path> project = project_package_dir(name, version)) return project;
  // A registered namespace ends the search: even if the package's folder is missing there, the
  // store is not asked. For name "x" and version 1.2.0 the result is "x/1.2.0" below the
  // namespace's folder.
  if (std::optional<fs::path> local = local_namespace_dir(namespace_)) {
    return *local / std::string(name) / version.fmt().str();
  }
  auto obtained = package_store().obtain(PackageSpec{SharedString(namespace_), SharedString(name), version});
  if (obtained.is_err()) return std::nullopt;
  return obtained.release_value();
}

// A folder that cannot be opened gives an empty list, and an error midway ends the list with what
// was read up to then. An entry whose type cannot be determined is passed over.
std::vector<std::pair<std::string, fs::path>> list_subfolders(const fs::path& folder) {
  std::vector<std::pair<std::string, fs::path>> out;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return out;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    std::error_code type_error;
    if (!it->is_directory(type_error)) continue;
    std::string name = display_path(it->path().filename());
    if (name.starts_with('.')) continue;
    out.emplace_back(std::move(name), it->path());
  }
  return out;
}

// Expects two levels, name and then version: "x/1.2.0" is listed, "x/draft" is not. The manifests
// stay unread, which is why these packages carry no description.
std::vector<KnownPackage> namespace_folder_packages(std::string_view namespace_, const fs::path& folder) {
  std::vector<KnownPackage> out;
  for (const auto& [name, path] : list_subfolders(folder)) {
    for (const auto& [version_text, version_path] : list_subfolders(path)) {
      auto version = PackageVersion::from_str(version_text);
      if (version.is_err()) continue;
      out.push_back(KnownPackage{PackageSpec{SharedString(namespace_), SharedString(name), version.value()}, std::nullopt});
    }
  }
  return out;
}

std::vector<KnownPackage> collect_known_packages() {
  std::vector<KnownPackage> out;
  {
    // The inner block releases the index lock before the folders are walked, so a slow disk does
    // not hold up a new index.
    IndexTable& index = package_index_table();
    std::lock_guard lock(index.lock);
    out = index.entries;
  }
  if (const std::optional<fs::path>& data = package_data_dir()) {
    for (const auto& [namespace_, folder] : list_subfolders(*data)) {
      std::vector<KnownPackage> found = namespace_folder_packages(namespace_, folder);
      out.insert(out.end(), found.begin(), found.end());
    }
  }
  NamespaceTable& namespaces = local_namespaces_table();
  // Held while the namespace folders are listed, so replacing the namespaces waits for that. It is
  // released on return, before `refresh_known_packages` takes the state's lock.
  std::lock_guard lock(namespaces.lock);
  for (const NamespaceEntry& entry : namespaces.entries) {
    std::vector<KnownPackage> found = namespace_folder_packages(entry.namespace_, fs::path(entry.path));
    out.insert(out.end(), found.begin(), found.end());
  }
  return out;
}

void rebuild_known_packages(BridgeState& state, std::vector<KnownPackage> list) {
  if (!state.project_packages.empty()) {
    // With "local" x 1.0.0 in the project and also in the user's data folder, only the project's
    // entry remains; x 1.1.0 from the data folder stays, as its spec differs.
    std::erase_if(list, [&](const KnownPackage& known) {
      return std::any_of(state.project_packages.begin(), state.project_packages.end(),
                         [&](const KnownPackage& own) { return own.spec == known.spec; });
    });
    list.insert(list.begin(), state.project_packages.begin(), state.project_packages.end());
  }
  state.known_packages = std::move(list);
}

void refresh_known_packages() {
  // Must come before `lock_state`: walking the folders can take long, and with the state locked
  // everything else that needs it would wait.
  std::vector<KnownPackage> list = collect_known_packages();
  StateAccess access = lock_state();
  rebuild_known_packages(access.state, std::move(list));
}

}  // namespace runel::bridge
