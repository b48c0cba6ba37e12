// What the compiler reads of the project: the two texts the editor sent, and the files below the
// root, each read on its first request and kept while its stamp on disk stays the same.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include "arena.h"
#include "packages.h"
#include "runel/kit/packages.h"
#include "runel/kit/project_world.h"
#include "runel/library/file_error.h"
#include "runel/syntax/path.h"
#include "runel/syntax/try_intern.h"
#include "runel/utils/utf8.h"

namespace runel::bridge {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// The root has depth 0, so files in a/b/c/d are still listed and the folder a/b/c/d/e is not
// opened.
constexpr size_t kMaxDepth = 4;
// Checked on entering a folder, not per file. One folder with 2000 files is listed in full, but
// once `out` holds more than 512 ids no further folder is read.
constexpr size_t kListedMark = 512;

// Tells a refusal by the system from other read failures, so that read_file_bytes can answer with
// permission_message.
bool refused_for_permission(const kit::ReadFailure& failure) {
  return failure.kind == kit::ReadFailure::Kind::Io && (failure.error == EPERM || failure.error == EACCES);
}

// Adds the files below `relative` to `out`, depth first, in the order the listing gives.
// `state.root` must be set. Paths are built relative to the root with "/" between the parts.
void walk(const BridgeState& state, const std::string& relative, size_t depth, std::vector<FileId>& out) {
  if (depth > kMaxDepth || out.size() > kListedMark) return;
  std::optional<std::vector<kit::FolderEntry>> entries = kit::list_beneath(*state.root, relative);
  // A folder that cannot be listed adds nothing and does not stop the rest of the walk.
  if (!entries) return;
  for (const kit::FolderEntry& entry : *entries) {
    if (entry.name.empty() || validate_utf8(entry.name).is_err()) continue;
    // The names are skipped for files and folders alike, so nothing below a dot folder is reached
    // either.
    if (entry.name.front() == '.' || entry.name == "target" || entry.name == "node_modules") continue;
    std::string path = relative.empty() ? entry.name : relative + "/" + entry.name;
    if (entry.folder) {
      walk(state, path, depth + 1, out);
      continue;
    }
    auto vpath = VirtualPath::new_(path);
    if (vpath.is_err()) continue;
    std::optional<FileId> id = try_intern(RootedPath{PathRoot::project(), vpath.release_value()});
    // When no id can be had, this folder's listing ends; the ids gathered so far stay in `out`.
    if (!id) return;
    // `out` starts with the main file, which the walk meets again on disk; the search keeps it
    // from being listed twice.
    if (std::find(out.begin(), out.end(), *id) == out.end()) out.push_back(*id);
  }
}

}  // namespace

// Gives valid UTF-8 for a path of arbitrary bytes: valid stretches are copied and each broken one
// becomes U+FFFD. The bytes 'a', FF, 'b' come out as "a", the replacement character, "b". The
// result is for messages, since it may no longer name the file.
std::string display_path(const std::filesystem::path& path) {
  std::string_view bytes = path.native();
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    auto valid = validate_utf8(bytes);
    if (valid.is_ok()) {
      out += bytes;
      break;
    }
    size_t good = valid.error().valid_up_to;
    out += bytes.substr(0, good);
    out += "\xEF\xBF\xBD";
    // Without an error length the rest of the bytes counts as one broken stretch. At least one
    // byte is removed per round, so the loop comes to an end.
    size_t bad = valid.error().error_len.value_or(bytes.size() - good);
    bytes.remove_prefix(good + std::max<size_t>(bad, 1));
  }
  return out;
}

std::string permission_message(const std::filesystem::path& path) {
  return "the system denied access to " + display_path(path) + ". Check the permissions of the file and its folders.";
}

namespace {

// The folder of a package version: the project's own, a local namespace's (not checked to exist),
// one this compile already asked the store for, else the store's, which may download it.
FileResult<std::filesystem::path> package_folder(const BridgeState& state, const PackageSpec& spec) {
  if (std::optional<std::filesystem::path> own = project_package_dir(spec.name.view(), spec.version)) return *own;
  if (std::optional<std::filesystem::path> local = local_namespace_dir(spec.namespace_.view())) {
    return *local / spec.name.str() / spec.version.fmt().str();
  }
  std::string key = spec.fmt().str();
  {
    // The lock covers just the lookup and, further down, the insert. It is not held while the
    // store is asked, as a download would block the other readers. Two threads may therefore ask
    // for the same package, and the later answer replaces the earlier one.
    std::lock_guard lock(state.package_dirs_lock);
    if (auto found = state.package_dirs.find(key); found != state.package_dirs.end()) return found->second;
  }
  auto obtained = package_store().obtain(spec);
  if (obtained.is_err()) return Err(FileError::from_package(obtained.release_error()));
  std::filesystem::path dir = obtained.release_value();
  std::lock_guard lock(state.package_dirs_lock);
  state.package_dirs.insert_or_assign(std::move(key), dir);
  return dir;
}

// The folder a file is read beneath: the package's or the project root.
FileResult<std::filesystem::path> base_folder(const BridgeState& state, FileId id) {
  const RootedPath& path = id.get();
  // A file of a package is read below the package's folder, even when the project has no root.
  if (const auto& spec = path.root.package_spec()) return package_folder(state, *spec);
  // Without a root a document has nothing on disk: no home folder, no absolute paths.
  if (!state.root) return Err(FileError::not_found(std::string(path.path.get_without_slash())));
  return *state.root;
}

}  // namespace

// Joins the id's path to its base folder. A path that cannot be realized there is reported as
// access denied. For a package file this goes through package_folder, so the call may wait for a
// download.
FileResult<std::filesystem::path> resolve_file_path(const BridgeState& state, FileId id) {
  std::filesystem::path base = RUNEL_TRY(base_folder(state, id));
  auto host = id.get().path.realize(base);
  if (host.is_err()) return Err(FileError::access_denied());
  return host.release_value();
}

namespace {

// Identifies one state of a file. Anything but a regular file, or a failed stat, gives no stamp,
// and a slot without a stamp does not outlast its round.
std::optional<FileStamp> stamp_of(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  // Device and inode show a file that was replaced by another of the same size. Times are joined
  // into nanoseconds: 2 s and 5 ns give 2'000'000'005.
  return FileStamp{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                   static_cast<int64_t>(info.st_size),
                   static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
                   static_cast<int64_t>(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec};
}

// The slot of `id` when it may serve this round: checked this round already, or kept from an
// earlier one with a stamp the file still has (then checked now). A slot that may not is dropped.
std::optional<FileCacheEntry> fresh_slot(const BridgeState& state, FileId id) {
  std::optional<FileCacheEntry> kept;
  {
    std::lock_guard lock(state.file_slots_lock);
    auto found = state.file_slots.find(id);
    if (found == state.file_slots.end()) return std::nullopt;
    // Once checked, a slot is served for the rest of the round without another stat.
    if (found->second.checked == state.compile_round) return found->second;
    kept = found->second;
  }
  std::optional<FileStamp> now;
  // The path and the stamp are looked up with the lock released, working on the copy in `kept`. A
  // slot without a stamp leaves `now` empty and is dropped below.
  if (kept->stamp) {
    if (auto path = resolve_file_path(state, id); path.is_ok()) now = stamp_of(path.value());
  }
  std::lock_guard lock(state.file_slots_lock);
  // Another thread may have dropped or refilled the slot while the lock was free, so it is
  // searched again and the stamp compared is the one it holds now.
  auto found = state.file_slots.find(id);
  if (found == state.file_slots.end()) return std::nullopt;
  if (!now || !found->second.stamp || *now != *found->second.stamp) {
    state.file_slots.erase(found);
    return std::nullopt;
  }
  found->second.checked = state.compile_round;
  return found->second;
}

}  // namespace

// Serves the bytes from the slot or reads them and fills it. Failures are returned before the slot
// is touched, so a failed read is not remembered and the next request tries again.
FileResult<Bytes> read_file_bytes(const BridgeState& state, FileId id) {
  if (std::optional<FileCacheEntry> slot = fresh_slot(state, id); slot && slot->file) return *slot->file;
  std::filesystem::path base = RUNEL_TRY(base_folder(state, id));
  auto realized = id.get().path.realize(base);
  if (realized.is_err()) return Err(FileError::access_denied());
  std::filesystem::path path = realized.release_value();
  // Taken before the read: a file changed after it reads again next round, never stays stale.
  std::optional<FileStamp> stamp = stamp_of(path);
  // Beneath its folder: a link inside a package or the project cannot lead a read out of it.
  auto read = state.read_beneath(base, id.get().path.get_without_slash());
  if (read.is_err()) {
    if (refused_for_permission(read.error())) return Err(FileError::other(SharedString(permission_message(path))));
    return Err(kit::file_error_of(read.error(), path));
  }
  Bytes bytes = read.release_value();
  std::lock_guard lock(state.file_slots_lock);
  FileCacheEntry& slot = state.file_slots[id];
  slot.file = bytes;
  slot.stamp = stamp;
  slot.checked = state.compile_round;
  return bytes;
}

// The editor's text when `id` leads to the same host path as the main file, otherwise nothing.
// This happens when a package's folder contains the file being edited. The paths are compared part
// by part, and a file that cannot be resolved counts as different.
std::optional<std::string> main_text_for_same_file(const BridgeState& state, const Source* main_override, FileId id) {
  auto path = resolve_file_path(state, id);
  auto main = resolve_file_path(state, state.main_id);
  if (path.is_err() || main.is_err()) return std::nullopt;
  const std::filesystem::path& a = path.value();
  const std::filesystem::path& b = main.value();
  if (!std::equal(a.begin(), a.end(), b.begin(), b.end())) return std::nullopt;
  // The override goes before the stored source, the same order ArenaWorld::source keeps for the
  // main file.
  if (main_override != nullptr) return std::string(main_override->text());
  if (state.main_source) return std::string(state.main_source->text());
  return std::nullopt;
}

FileResult<Source> read_source_file(const BridgeState& state, FileId id) {
  if (std::optional<FileCacheEntry> slot = fresh_slot(state, id); slot && slot->source) return *slot->source;
  // This fills the slot with the bytes, the stamp and the round first; the parsed source is added
  // to the same slot at the end.
  Bytes bytes = RUNEL_TRY(read_file_bytes(state, id));
  std::string_view text = bytes.as_chars();
  if (validate_utf8(text).is_err()) return Err(FileError::invalid_utf8());
  // The mark is dropped from the source but stays in the bytes that read_file_bytes returns, so
  // offsets in such a source are three less than in the file.
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  Source source = Source::new_(id, std::string(text));
  std::lock_guard lock(state.file_slots_lock);
  state.file_slots[id].source = source;
  return source;
}

// The main file comes first and is listed even without a root, when it is the whole answer.
std::vector<FileId> list_project_files(const BridgeState& state) {
  std::vector<FileId> out{state.main_id};
  if (state.root) walk(state, "", 0, out);
  return out;
}

// Picks the text for an id: the main file from the editor, then the preview, then a package file
// open in the editor, and last the disk. The order matters, because a file on disk may be older
// than what the editor sent.
FileResult<Source> ArenaWorld::source(FileId id) const {
  if (id == m_state.main_id) {
    if (m_main_override != nullptr) return *m_main_override;
    if (m_state.main_source) return *m_state.main_source;
    // With no text sent yet the main file is empty, not missing.
    return Source::new_(id, std::string());
  }
  if (id == m_state.preview_id && m_state.preview_source) return *m_state.preview_source;
  // A package of the project whose file the editor has open: the editor's text.
  if (id.get().root.package_spec()) {
    if (std::optional<std::string> text = main_text_for_same_file(m_state, m_main_override, id)) {
      {
        std::lock_guard lock(m_state.file_slots_lock);
        // A source without a stamp from this round is taken as the editor's text kept below, so
        // repeated requests do not parse it again.
        if (auto found = m_state.file_slots.find(id); found != m_state.file_slots.end() && found->second.source &&
                                                        !found->second.stamp &&
                                                        found->second.checked == m_state.compile_round) {
          return *found->second.source;
        }
      }
      Source source = Source::new_(id, std::move(*text));
      std::lock_guard lock(m_state.file_slots_lock);
      // The editor's text serves this round only.
      m_state.file_slots[id] = FileCacheEntry{std::nullopt, source, std::nullopt, m_state.compile_round};
      return source;
    }
  }
  return read_source_file(m_state, id);
}

// Follows the same order as source(), so that reading a file as bytes and as source agrees on
// whose text is used. The editor's text is not put into a slot here.
FileResult<Bytes> ArenaWorld::file(FileId id) const {
  if (id == m_state.main_id) {
    if (m_main_override != nullptr) return Bytes::from_string(m_main_override->text());
    if (m_state.main_source) return Bytes::from_string(m_state.main_source->text());
    return Bytes::from_string("");
  }
  if (id == m_state.preview_id && m_state.preview_source) return Bytes::from_string(m_state.preview_source->text());
  if (id.get().root.package_spec()) {
    if (std::optional<std::string> text = main_text_for_same_file(m_state, m_main_override, id)) {
      return Bytes::from_string(*text);
    }
  }
  return read_file_bytes(m_state, id);
}

std::optional<Datetime> ArenaWorld::today(std::optional<TodayOffset> offset) const {
  return kit::today_from(kit::system_clock_reading(), offset);
}

std::vector<FileId> ArenaWorld::files() const { return list_project_files(m_state); }

// Lists the packages already held in the state; the store is not asked.
std::vector<std::pair<PackageSpec, std::optional<SharedString>>> ArenaWorld::packages() const {
  std::vector<std::pair<PackageSpec, std::optional<SharedString>>> out;
  out.reserve(m_state.known_packages.size());
  for (const KnownPackage& known : m_state.known_packages) out.emplace_back(known.spec, known.description);
  return out;
}

}  // namespace runel::bridge
