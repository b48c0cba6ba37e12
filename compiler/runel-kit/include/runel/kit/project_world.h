// ProjectWorld: the world of a project that lives in one folder on disk, for the tools.
//
// Files of the project are read below the root on their first request and kept, bytes and source
// apart, until `reset`, which the caller runs before each compile: within one compile every request
// for a file sees the same answer, and a file changed on disk is read anew at the next compile. A
// failed read is not kept, so the next request tries again. One lock guards the caches; it is taken
// only around a lookup or a store, never while a file is read, so two threads that miss the same
// file may both read it and either answer serves. Files of packages are read below the package's
// folder, which the package source finds (or downloads) once per package until `reset`. A symbolic
// link in the project or a package is followed while it stays below that folder; one that leads out
// is access denied.
//
// The fonts are the program's own faces followed by the installed ones, from one store per process
// (per choice of fonts) that is built on the first request for the book or a font. Today's date
// comes from a clock that tests can replace.
//
// Any number of threads may ask at once; `reset` and `set_main_text` belong between compiles.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "runel/kit/font_store.h"
#include "runel/library/engine/world.h"
#include "runel/library/file_error.h"
#include "runel/library/library.h"
#include "runel/library/text/font/font_book.h"

namespace runel::kit {

// One look at a clock: the instant and the local time zone's offset at that instant.
struct ClockReading {
  int64_t utc_seconds = 0;           // since 1970-01-01 00:00:00 UTC
  int64_t local_offset_seconds = 0;  // how far local time is ahead of UTC
};
using Clock = std::function<ClockReading()>;

// The system's clock and time zone.
ClockReading system_clock_reading();

// The calendar date of `reading` moved by `offset`, or by the local offset without one; none when
// the date leaves the calendar.
std::optional<Datetime> today_from(const ClockReading& reading, std::optional<TodayOffset> offset);

// A font store with a copy of its book, so that the book's hash is cached beside the world.
struct ProjectFonts {
  FontStore store;
  FontBook book;
};

// The program's faces, then (when `installed`) the machine's in the scan's order. Built on the first
// request for each choice and kept for the life of the process.
const ProjectFonts& project_fonts(bool installed);

class SystemPackages;

struct ProjectWorldOptions {
  // Without them the book holds exactly the program's faces: for tests and reproducible runs.
  bool installed_fonts = true;
  // Empty: the system clock.
  Clock clock;
  // Where packages come from; without one every package is missing.
  std::shared_ptr<const SystemPackages> packages;
};

class ProjectWorld final : public World {
 public:
  ProjectWorld(Library library, std::filesystem::path root, FileId main, ProjectWorldOptions options = {});
  ~ProjectWorld() override;

  const std::filesystem::path& root() const { return m_root; }

  // Forgets every file read; the main text given by `set_main_text` stays.
  void reset();
  // From now on the main file holds `text` instead of what is on disk: the previous main source
  // edited once, so that the unchanged parts keep their nodes.
  void set_main_text(std::string_view text);

  // Where a file lies on disk: below the root, or below its package's folder, never outside it.
  FileResult<std::filesystem::path> resolve(FileId id) const;

  const Library& library() const override { return m_library; }
  const FontBook& book() const override;
  FileId main() const override { return m_main; }
  // Without a leading byte-order mark; bytes that are not UTF-8 are no source.
  FileResult<Source> source(FileId id) const override;
  // The file's bytes as on disk.
  FileResult<Bytes> file(FileId id) const override;
  std::optional<Font> font(size_t index) const override;
  u128 font_answer(size_t index) const override;
  std::optional<Datetime> today(std::optional<TodayOffset> offset) const override;
  // Keeps the text of every file whose source was read (a long one packed), and parses it again
  // when asked; the main text given by `set_main_text` keeps its tree, which its next edit starts
  // from.
  std::vector<Source> release_trees() const override;

 private:
  struct PackedBytes;
  struct Entry {
    std::optional<Bytes> bytes;
    // The bytes of a released tree's file, packed until they are read again.
    std::shared_ptr<const PackedBytes> packed;
    std::optional<Source> source;
    // Whether the file the source was read from began with a byte-order mark.
    bool bom = false;
  };

  FileResult<std::filesystem::path> package_folder(const PackageSpec& spec) const;
  FileResult<Bytes> read_bytes(FileId id) const;
  FileResult<Bytes> read_from_disk(FileId id) const;
  FileResult<Source> read_source(FileId id) const;
  // The entry's bytes, unpacked first if they are packed; none when it holds neither.
  static std::optional<Bytes> kept_bytes(Entry& entry);

  Library m_library;
  std::filesystem::path m_root;
  FileId m_main;
  bool m_installed_fonts;
  Clock m_clock;
  mutable std::mutex m_lock;
  mutable std::unordered_map<FileId, Entry> m_files;
  std::shared_ptr<const SystemPackages> m_packages;
  // Every package asked for in this compile, found or not, so that all its files agree.
  mutable std::unordered_map<PackageSpec, FileResult<std::filesystem::path>> m_package_folders;
  std::optional<Source> m_main_text;
};

}  // namespace runel::kit
