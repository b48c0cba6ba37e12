// The packages the bridge finds: the project's own (a folder with a "runel.toml" below the root),
// the local namespaces the app registers, the registry index of "preview", and the package store
// over the data and cache folders, which downloads "preview" packages into the cache.
//
// Each table has a lock of its own, taken only around one scan, lookup or replacement. Where locks
// nest the state's lock comes first: the compile driver scans and reads these tables while it
// holds `state_lock`, and nothing here takes that lock while holding a table's.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "arena.h"
#include "runel/syntax/package.h"

namespace runel::kit {
class SystemPackages;
struct JsonValue;
struct NamespaceEntry;
}  // namespace runel::kit

namespace runel::bridge {

// ---- The project's packages ----

// The manifests below the folder `relative` of `root` ("" for the root itself), as paths relative
// to the root, in depth-first order: at most four levels (the root's included) and `budget`
// folders in all; hidden folders, "node_modules" and "target" are never entered, nor a link that
// leads out of the root.
void find_package_manifests(const std::filesystem::path& root, const std::string& relative, size_t depth,
                            size_t& budget, std::vector<std::string>& out);

// Whether every manifest the last scan found still has the modification time it had then; a
// manifest added since needs a scan, which is asked for when files are said to have changed.
bool project_manifests_unchanged();

// Brings the project's package list up to date for `root` (none: empty). A manifest is read again
// only when its modification time changed; an unusable one is remembered as such.
void scan_project_packages(const std::optional<std::filesystem::path>& root);

// The project's packages as namespace "local", in the order found; duplicates stay.
std::vector<KnownPackage> project_package_list();

// The folder of the first project package of that name and version, whatever the namespace asked.
std::optional<std::filesystem::path> project_package_dir(std::string_view name, const PackageVersion& version);

// ---- Local namespaces and the registry index ----

struct NamespaceEntry {
  std::string namespace_;  // without "@" and surrounding blanks; never empty
  std::string path;        // as received; never empty
};

// Replace each table whole.
void set_local_namespaces(std::vector<NamespaceEntry> entries);
void set_package_index(std::vector<KnownPackage> entries);

// The folder of the first local namespace named exactly `namespace_`.
std::optional<std::filesystem::path> local_namespace_dir(std::string_view namespace_);

// ---- The package store ----

// The process's store: the data and cache folders of this user and the registry, whose base
// address the variable RUNEL_PACKAGE_REGISTRY gives (none: packages come from disk only). Made on
// first use.
const kit::SystemPackages& package_store();
// The store's data folder, where the user keeps namespaces of packages; none without a home.
const std::optional<std::filesystem::path>& package_data_dir();
const std::optional<std::filesystem::path>& package_cache_dir();
// The registry's base address without a final "/", read once; none: nothing is downloaded.
const std::optional<std::string>& package_registry_url();

// Tests point the store at folders and a registry of their own; only while no other thread uses it.
struct PackageStoreSettings {
  std::optional<std::filesystem::path> data;
  std::optional<std::filesystem::path> cache;
  std::optional<std::string> registry;
};
void replace_package_store(PackageStoreSettings settings);

// A package's folder: the project's, a local namespace's (not checked to exist), else the store's,
// which may download it. Errors are dropped.
std::optional<std::filesystem::path> resolve_package_dir(std::string_view namespace_, std::string_view name,
                                                         const PackageVersion& version);

// ---- What the app's package entries read ----

// "package-index-preview.json" beside the cache folder; none without one.
std::optional<std::filesystem::path> package_index_cache_path();
// Each valid element of the registry's index as a "preview" package, in order.
std::vector<KnownPackage> index_entries_from_values(const std::vector<kit::JsonValue>& values);
// Names without surrounding white space and leading "@"; entries left with an empty name or path go.
std::vector<NamespaceEntry> normalise_namespace_entries(const std::vector<kit::NamespaceEntry>& entries);

// ---- Known packages ----

// The folders below `folder` (links to folders included), hidden names skipped, in listing order.
std::vector<std::pair<std::string, std::filesystem::path>> list_subfolders(const std::filesystem::path& folder);
// Every name/version folder below a namespace folder whose version parses.
std::vector<KnownPackage> namespace_folder_packages(std::string_view namespace_, const std::filesystem::path& folder);
// The index's packages, then the data folder's, then the local namespaces'.
std::vector<KnownPackage> collect_known_packages();
// The project's packages first, hiding listed twins of the same spec, then the rest. Needs
// `state_lock`.
void rebuild_known_packages(BridgeState& state, std::vector<KnownPackage> list);
// Collects without the state's lock, then installs under it.
void refresh_known_packages();

}  // namespace runel::bridge
