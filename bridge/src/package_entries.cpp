// The app's package entries: the registry index (cached for a day), the local namespaces, and
// downloading, locating and removing package versions. None holds the state's lock for its own
// work; they change the known-package list through `refresh_known_packages`.
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "c_results.h"
#include "packages.h"
#include "runel/kit/curl_downloader.h"
#include "runel/kit/json_value.h"
#include "runel/kit/package_records.h"
#include "runel/kit/packages.h"
#include "runel/utils/utf8.h"
#include "runel_bridge.h"
#include "words.h"

namespace runel::bridge {

namespace fs = std::filesystem;

namespace {

// Texts past these sizes are refused before they reach the JSON readers.
constexpr size_t k_max_namespace_text = size_t{1} << 20;
// 64 MiB, or 67,108,864 bytes. The bound serves twice: while the cached file is read, and again
// before a text from the cache or the registry is parsed.
constexpr size_t k_max_index_body = size_t{64} << 20;
constexpr int64_t k_index_max_age_seconds = 86400;

// The character starting at `at` of valid UTF-8, and its width.
char32_t decode_char_at(std::string_view text, size_t at, size_t& width) {
  // The cast matters where `char` is signed: a byte such as 0xC3 would turn negative and its sign
  // bits would spill into the result.
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
  width = utf8_char_width(byte(0));
  if (width == 1) return byte(0);
  // The mask drops the lead byte's width bits. For the bytes C3 A9 the width is 2, so C3 & 1F
  // gives 3, and the loop makes (3 << 6) | 0x29 = 0xE9. Nothing here checks the end of the text,
  // hence the need for valid UTF-8.
  char32_t c = byte(0) & (0xFF >> (width + 1));
  for (size_t i = 1; i < width; ++i) c = (c << 6) | (byte(i) & 0x3F);
  return c;
}

// Without white space at either end; the text is valid UTF-8.
std::string_view trim_white_space(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t width = 1;
    if (!is_white_space(decode_char_at(text, start, width))) break;
    start += width;
  }
  // `end` moves only past characters that are not white space, so inner blanks stay: " a b " gives
  // start 1 and end 4, hence "a b". A text of blanks alone skips the loop and yields an empty
  // view.
  size_t end = start;
  for (size_t at = start; at < text.size();) {
    size_t width = 1;
    char32_t c = decode_char_at(text, at, width);
    at += width;
    if (!is_white_space(c)) end = at;
  }
  return text.substr(start, end - start);
}

// None when the file cannot be opened, fails while being read or exceeds `limit`; an empty file
// gives an empty string. The size is tested after each chunk, so at most one chunk beyond the
// limit is held.
std::optional<std::string> read_whole_file(const fs::path& path, size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string out;
  char buffer[65536];
  // The last read is usually short and sets the fail state although it delivered bytes; without
  // the `gcount` test the tail of the file would be lost.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    out.append(buffer, static_cast<size_t>(in.gcount()));
    if (out.size() > limit) return std::nullopt;
  }
  if (in.bad()) return std::nullopt;
  return out;
}

// The index's packages of a text: each valid element of its one array, in order.
std::vector<KnownPackage> index_entries_of_text(std::string_view text) {
  if (text.size() > k_max_index_body) return {};
  auto value = kit::parse_json_value(text);
  if (value.is_err() || value.value().kind != kit::JsonValue::Kind::Array) return {};
  return index_entries_from_values(value.value().items);
}

// Installs the entries when there are any; whether it did.
bool apply_index(std::string_view text) {
  // A text without a usable entry leaves the installed index as it was. The result also tells the
  // caller whether a downloaded body is worth writing to the cache.
  std::vector<KnownPackage> entries = index_entries_of_text(text);
  if (entries.empty()) return false;
  set_package_index(std::move(entries));
  refresh_known_packages();
  return true;
}

// A file whose time cannot be read counts as stale, and so does one dated a second or more in the
// future, whose age is negative. An age of 86,399 seconds is still fresh, 86,400 is not.
bool is_fresh(const fs::path& path) {
  std::error_code error;
  fs::file_time_type written = fs::last_write_time(path, error);
  if (error) return false;
  auto age = std::chrono::duration_cast<std::chrono::seconds>(fs::file_time_type::clock::now() - written).count();
  return age >= 0 && age < k_index_max_age_seconds;
}

// Whether `path` lies strictly inside `dir`, component by component; a final "/" counts for
// nothing.
bool strictly_inside(const fs::path& path, const fs::path& dir) {
  auto parts = [](const fs::path& p) {
    std::vector<fs::path> out;
    for (const fs::path& part : p) {
      if (!part.empty()) out.push_back(part);
    }
    return out;
  };
  std::vector<fs::path> a = parts(path);
  std::vector<fs::path> b = parts(dir);
  // Comparing whole components keeps "/cache2/x" out of "/cache", which a plain text prefix would
  // let in. The size test excludes the directory itself and also keeps `std::equal` within `a`.
  return a.size() > b.size() && std::equal(b.begin(), b.end(), a.begin());
}

std::string io_error_text(const std::error_code& error) {
  return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

// A removal must stay inside the directory even where a link inside it leads elsewhere: the parent
// of the path, resolved, must lie below the resolved directory.
bool parent_stays_inside(const fs::path& path, const fs::path& dir) {
  // Only the parent is resolved, so a link as the last component is judged by where it sits, not
  // by where it points.
  std::error_code error;
  fs::path parent = fs::weakly_canonical(path.parent_path(), error);
  if (error) return false;
  fs::path base = fs::weakly_canonical(dir, error);
  if (error) return false;
  // Equality is allowed here because the path may be a direct child of the directory.
  return parent == base || strictly_inside(parent, base);
}

}  // namespace

std::optional<fs::path> package_index_cache_path() {
  const std::optional<fs::path>& cache = package_cache_dir();
  if (!cache || !cache->has_parent_path()) return std::nullopt;
  fs::path parent = cache->parent_path();
  if (parent.empty()) return std::nullopt;
  return parent / "package-index-preview.json";
}

std::vector<KnownPackage> index_entries_from_values(const std::vector<kit::JsonValue>& values) {
  std::vector<KnownPackage> out;
  for (const kit::JsonValue& value : values) {
    auto entry = kit::PackageIndexEntry::from_value(value);
    if (entry.is_err()) continue;
    kit::PackageIndexEntry record = entry.release_value();
    out.push_back(KnownPackage{PackageSpec{SharedString("preview"), record.name, record.version}, record.description});
  }
  return out;
}

// White space goes first, then each leading "@": " @@lab " becomes "lab", while "@" alone becomes
// empty and its entry is dropped.
std::vector<NamespaceEntry> normalise_namespace_entries(const std::vector<kit::NamespaceEntry>& entries) {
  std::vector<NamespaceEntry> out;
  for (const kit::NamespaceEntry& entry : entries) {
    std::string_view name = trim_white_space(entry.namespace_.view());
    while (name.starts_with('@')) name.remove_prefix(1);
    if (name.empty() || entry.path.view().empty()) continue;
    out.push_back(NamespaceEntry{std::string(name), entry.path.str()});
  }
  return out;
}

}  // namespace runel::bridge

namespace bridge = runel::bridge;
namespace fs = std::filesystem;

// Lists what is on disk first, then installs the cached index whatever its age, and downloads only
// when that file is stale or absent. Each failure ends the call quietly with the list built so
// far.
extern "C" void runel_load_package_index(void) noexcept {
  bridge::refresh_known_packages();
  std::optional<fs::path> cache = bridge::package_index_cache_path();
  if (cache) {
    if (std::optional<std::string> text = bridge::read_whole_file(*cache, bridge::k_max_index_body)) {
      bridge::apply_index(*text);
    }
    if (bridge::is_fresh(*cache)) return;
  }
  std::optional<std::string> base = bridge::package_registry_url();
  if (!base) return;
  runel::kit::CurlDownloader downloader;
  auto body = downloader.fetch_all(runel::kit::DownloadContext{}, *base + "/preview/index.json");
  if (body.is_err()) return;
  const std::vector<uint8_t>& bytes = body.value();
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Only a body that gave at least one entry is written, so an unusable answer does not overwrite
  // the cached file. Writing also renews the file's time, which restarts its day.
  if (!bridge::apply_index(text) || !cache) return;
  std::error_code error;
  fs::create_directories(cache->parent_path(), error);
  std::ofstream out(*cache, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// The new list replaces the old one in every case: a null, oversized, badly encoded or unreadable
// text clears the registered namespaces.
extern "C" void runel_set_local_namespaces(const char* json) noexcept {
  std::string_view text = json ? std::string_view(json) : std::string_view();
  std::vector<bridge::NamespaceEntry> entries;
  if (text.size() <= bridge::k_max_namespace_text && runel::validate_utf8(text).is_ok()) {
    auto read = runel::kit::read_namespace_list(text);
    if (read.is_ok()) entries = bridge::normalise_namespace_entries(read.value());
  }
  bridge::set_local_namespaces(std::move(entries));
  bridge::refresh_known_packages();
}

// Null means success, otherwise the text says what went wrong. The encoding is checked before
// trimming, since the trimming decodes characters without looking for broken ones.
extern "C" char* runel_download_package(const char* specifier) noexcept {
  if (specifier == nullptr || runel::validate_utf8(specifier).is_err()) {
    return bridge::c_text("missing package specifier");
  }
  std::string text(bridge::trim_white_space(specifier));
  if (!text.starts_with('@')) text.insert(0, "@");
  auto spec = runel::PackageSpec::from_str(text);
  if (spec.is_err()) return bridge::c_text("invalid package specifier: " + spec.error().str());
  auto obtained = bridge::package_store().obtain(spec.value());
  if (obtained.is_err()) return bridge::c_text(obtained.error().fmt().view());
  return nullptr;
}

extern "C" char* runel_package_cache_dir(void) noexcept {
  const std::optional<fs::path>& cache = bridge::package_cache_dir();
  if (!cache) return nullptr;
  return bridge::c_text(bridge::display_path(*cache));
}

// Null means the path is gone, which includes a path that did not exist to begin with; otherwise
// the text gives the reason.
extern "C" char* runel_remove_package(const char* path_text) noexcept {
  if (path_text == nullptr || *path_text == '\0' || runel::validate_utf8(path_text).is_err()) {
    return bridge::c_text("no package path");
  }
  fs::path path(path_text);
  bool climbs = false;
  // `strictly_inside` compares components as written, so "/cache/../other" would pass as lying
  // below "/cache". Any ".." therefore rules the path out.
  for (const fs::path& part : path) climbs |= part == "..";
  std::optional<fs::path> root;
  for (const std::optional<fs::path>* dir : {&bridge::package_cache_dir(), &bridge::package_data_dir()}) {
    std::error_code exists_error;
    if (!climbs && *dir && fs::exists(**dir, exists_error) && bridge::strictly_inside(path, **dir) &&
        bridge::parent_stays_inside(path, **dir)) {
      root = **dir;
      break;
    }
  }
  if (!root) return bridge::c_text("refusing to remove a path outside the package directories");

  std::error_code error;
  // The status is that of the path itself: a link to a folder is not a directory here, so it
  // reaches `fs::remove`, which deletes the link and leaves its target alone.
  fs::file_status status = fs::symlink_status(path, error);
  if (error && status.type() != fs::file_type::not_found) return bridge::c_text(bridge::io_error_text(error));
  // A missing path may have set `error`; left in place, it would be reported below as a failed
  // removal.
  error.clear();
  if (status.type() == fs::file_type::directory) {
    fs::remove_all(path, error);
  } else if (status.type() != fs::file_type::not_found) {
    fs::remove(path, error);
  }
  if (error) return bridge::c_text(bridge::io_error_text(error));

  // Folders the removal emptied go too, up to the directory itself.
  for (fs::path folder = path.parent_path(); bridge::strictly_inside(folder, *root); folder = folder.parent_path()) {
    std::error_code list_error;
    fs::directory_iterator it(folder, list_error);
    // A default-constructed iterator is the end, so inequality means the folder still holds
    // something. Removing preview/x/1.0.0 tries "x", then "preview", and stops before the root.
    // Errors here go unreported, as the package itself is already gone.
    if (list_error || it != fs::directory_iterator()) break;
    if (!fs::remove(folder, list_error) || list_error) break;
  }
  bridge::refresh_known_packages();
  return nullptr;
}
