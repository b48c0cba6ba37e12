// BridgeState: the project behind the compile entries, kept for the life of the process; the
// compile driver that brings it in step with the editor's texts; and ArenaWorld, the view through
// which the compiler reads it.
//
// The state is created on first use and never destroyed. Every entry that reads or writes it holds
// `state_lock` for that work (`lock_state`); the file and package caches carry their own locks,
// taken only around a single lookup or store, because the compiler's worker threads read files
// while a compile holds `state_lock`.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runel/ide/ide_world.h"
#include "runel/kit/font_store.h"
#include "runel/kit/read_beneath.h"
#include "runel/layout/paged_document.h"
#include "runel/library/engine/world.h"
#include "runel/library/foundations/bytes.h"
#include "runel/library/library.h"
#include "runel/library/text/font/font.h"
#include "runel/library/text/font/font_book.h"
#include "runel/syntax/file_id.h"
#include "runel/syntax/package.h"
#include "runel/syntax/source.h"
#include "runel/utils/shared_string.h"

namespace runel {
class DocumentAhead;
class ExportAhead;
class Image;
}  // namespace runel

namespace runel::bridge {

// A package that import completion may offer.
struct KnownPackage {
  PackageSpec spec;
  std::optional<SharedString> description;

  friend bool operator==(const KnownPackage&, const KnownPackage&) = default;
};

// One diagnostic of the last compile, positions already in UTF-16 units.
struct DiagnosticRecord {
  std::string message;  // with each hint after a line feed
  std::string path;     // the file on disk; empty without one
  uint32_t start = 0;
  uint32_t end = 0;
  uint32_t severity = 0;  // 0 error, 1 warning
  uint8_t in_package = 0;
};

// What identifies a file's contents on disk without reading it.
struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modified_ns = 0;
  int64_t changed_ns = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// A file as read, kept across compiles while its stamp stays the same; a slot without a stamp
// (text the editor gave) serves one compile only.
struct FileCacheEntry {
  std::optional<Bytes> file;
  std::optional<Source> source;
  std::optional<FileStamp> stamp;
  uint64_t checked = 0;  // the compile round that last found the stamp unchanged
};

// The fonts and images that display lists name by index. An index never passes to another font or
// image.
//
// A font is known by the address of its file's bytes and its face index: instances of one face
// share one index. Every font comes from the process's font store, which keeps it loaded, so the
// list keeps each font it meets and the index is never reused: a face has one index for the life
// of the process, at the cost of one handle per face.
struct FontKey {
  const void* data = nullptr;
  uint32_t face = 0;
  friend bool operator==(const FontKey&, const FontKey&) = default;
};
struct FontKeyHash {
  size_t operator()(const FontKey& key) const noexcept {
    return std::hash<const void*>()(key.data) ^ (static_cast<size_t>(key.face) * 0x9e3779b97f4a7c15ULL);
  }
};
struct FontTable {
  std::vector<Font> fonts;
  std::unordered_map<FontKey, uint32_t, FontKeyHash> index;
};
// An image's pixels: red, green, blue, alpha (straight), rows from the top, no padding.
struct RgbaPixels {
  std::vector<uint8_t> bytes;
  uint32_t width = 0;
  uint32_t height = 0;
};
// A raster or SVG image holds the pixels it was entered with; a PDF image keeps the size of its
// first placement in points and gets pixels on the first request for them.
struct ImageEntry {
  std::shared_ptr<const Image> image;
  double width = 0;
  double height = 0;
  std::optional<RgbaPixels> pixels;
  uint64_t named = 0;  // the compile round in which a kept display list last named it
};
// An image is known by its 128-bit content hash, which the same shared image always has; a page's
// display list by the hash of what it draws.
struct Hash128 {
  size_t operator()(unsigned __int128 key) const noexcept {
    return static_cast<size_t>(key) ^ (static_cast<size_t>(key >> 64) * 0x9e3779b97f4a7c15ULL);
  }
};
// Images are many and large (an edited drawing is a new image on every keystroke), so an entry
// lives only while a kept display list names it (images.h). Indexes are handed out in order and
// never again: an image that returns after its entry went gets a new one, so the preview's caches
// keyed by index never see one index mean two images.
struct ImageTable {
  std::unordered_map<uint32_t, ImageEntry> images;
  std::unordered_map<unsigned __int128, uint32_t, Hash128> index;
  uint32_t next = 0;
};

// A page's encoded display list, its revision, and the hash of the page content it was made of.
struct PageList {
  unsigned __int128 content = 0;
  std::vector<uint8_t> bytes;
  uint64_t revision = 0;
  std::vector<uint32_t> images;  // the image indexes it names, each once
};

// How a file below the root is read; tests replace it to reach failures that root cannot meet.
using ReadBeneath = Result<Bytes, kit::ReadFailure> (*)(const std::filesystem::path& root, std::string_view relative);

struct BridgeState {
  FontBook book;
  const kit::FontStore* fonts = nullptr;
  // The document's pages encoded so far, by index (render.h).
  std::map<uint64_t, std::shared_ptr<const PageList>> display_lists;
  // The lists of the document before, by content: a page a compile left as it was takes its own.
  std::unordered_map<unsigned __int128, std::shared_ptr<const PageList>, Hash128> earlier_lists;
  mutable std::mutex file_slots_lock;
  mutable std::unordered_map<FileId, FileCacheEntry> file_slots;
  mutable std::mutex package_dirs_lock;
  mutable std::unordered_map<std::string, std::filesystem::path> package_dirs;
  std::vector<DiagnosticRecord> diagnostics;
  std::vector<KnownPackage> known_packages;
  std::vector<KnownPackage> project_packages;
  FontTable font_table;
  ImageTable image_table;
  std::optional<std::filesystem::path> root;
  Library library;
  std::optional<Source> main_source;
  std::shared_ptr<const PagedDocument> document;
  // Whether `document` is the newest compile's: false after a failed compile, which keeps it.
  bool document_current = false;
  std::optional<Source> preview_source;
  FileId main_id;
  FileId preview_id;
  bool force_recompile = false;
  // Counts the compiles that brought the state in step: a kept file is stat'ed once a round.
  uint64_t compile_round = 0;
  // The project's packages are walked for again only when this is set (a new root, or files said
  // to have changed); their manifests' stamps are checked every round.
  bool rescan_packages = true;
  ReadBeneath read_beneath = kit::read_beneath;

  BridgeState(Library library, FileId main);
};

// The first state of a process: the program's and the machine's fonts, the standard library, and
// "main.rnl" as main and preview file.
std::unique_ptr<BridgeState> new_bridge_state();

// Hands the state the process's one font store: the program's faces, then the machine's.
void attach_fonts(BridgeState& state);

// The process's state, created by the first caller while others wait, with `state_lock` held.
struct StateAccess {
  std::unique_lock<std::mutex> lock;
  BridgeState& state;
};
StateAccess lock_state();

// The compiler's view of a state, and the editor services'. The main text override answers the main
// file instead of `main_source`; a non-empty entry override is the file the compile starts from.
class ArenaWorld final : public IdeWorld {
 public:
  explicit ArenaWorld(const BridgeState& state, const Source* main_override = nullptr,
                      std::optional<FileId> entry_override = std::nullopt)
      : m_state(state), m_main_override(main_override), m_entry_override(entry_override) {}

  const Library& library() const override { return m_state.library; }
  const FontBook& book() const override { return m_state.book; }
  FileId main() const override { return m_entry_override.value_or(m_state.preview_id); }
  FileResult<Source> source(FileId id) const override;
  FileResult<Bytes> file(FileId id) const override;
  std::optional<Font> font(size_t index) const override;
  std::optional<Datetime> today(std::optional<TodayOffset> offset) const override;
  // The project's files for path completion: the main file, then what the walk finds.
  std::vector<FileId> files() const override;
  // The packages import completion offers.
  std::vector<std::pair<PackageSpec, std::optional<SharedString>>> packages() const override;

 private:
  const BridgeState& m_state;
  const Source* m_main_override;
  std::optional<FileId> m_entry_override;
};

// Where a file lies on disk: below the root or below its package's folder, never outside it.
FileResult<std::filesystem::path> resolve_file_path(const BridgeState& state, FileId id);
// The editor's main text (the override's, else the stored one) when `id` is the main file's path
// on disk under another name, as a project package's file is.
std::optional<std::string> main_text_for_same_file(const BridgeState& state, const Source* main_override, FileId id);
FileResult<Bytes> read_file_bytes(const BridgeState& state, FileId id);
// Without a leading byte-order mark; bytes that are not UTF-8 are no source.
FileResult<Source> read_source_file(const BridgeState& state, FileId id);
// The main file, then every file below the root down to four folders deep, skipping hidden names,
// "target", "node_modules" and names with a backslash, while fewer than 513 ids are listed.
std::vector<FileId> list_project_files(const BridgeState& state);
// "the system denied access to " + path + ". Check the permissions of the file and its folders."
std::string permission_message(const std::filesystem::path& path);

// The flag runel_cancel_compile sets and a cancellable compile reads; cleared when such a compile
// starts, so a request made while none ran stops nothing. Read and set without `state_lock`.
std::atomic<bool>& compile_cancel_flag();

// Brings the state in step with the arguments and compiles when anything changed; returns the
// page count of the last good document. Needs `state_lock`. A compile hands `ahead`, when given,
// its likely output before it ends. A `cancellable` compile stops when compile_cancel_flag is set
// and then leaves the document and the diagnostics as they were.
size_t compile_driver(BridgeState& state, std::optional<std::string> root, std::optional<std::string> main_path,
                      std::string source, std::optional<std::string> preview_path,
                      std::optional<std::string> preview_source, DocumentAhead* ahead = nullptr,
                      bool cancellable = false);

// The stored document as PDF in a malloc'ed buffer; NULL (`length` untouched) without a document
// or when the export fails. `early`, when given, holds an export made ahead, the default options',
// which serves if it was made of the stored document.
uint8_t* export_pdf(const BridgeState& state, size_t* length, ExportAhead* early = nullptr);

// The project file of `text`: "main.rnl" when it climbs above the root or holds a backslash.
FileId project_file_id(std::string_view text);

// A path as text, each invalid UTF-8 sequence replaced by U+FFFD.
std::string display_path(const std::filesystem::path& path);

}  // namespace runel::bridge
