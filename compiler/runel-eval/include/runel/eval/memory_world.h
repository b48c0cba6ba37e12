// MemoryWorld: a World held entirely in memory, for tests and tools that hand the compiler their
// files themselves.
//
// Files are keyed by their file identifier: sources (text that parses as markup), raw bytes, or an
// error that reading the file gives on purpose. Files of the project and of packages are added the
// same way. Every other file is not found; a file of a package the world holds nothing of fails as
// that package not being found. The date is fixed. The font book starts empty: fonts added to it,
// the built-in ones or others, keep their book index as their font index. Fill it before
// evaluating; afterwards it is only read, so any number of threads may share it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "runel/library/engine/world.h"
#include "runel/library/file_error.h"
#include "runel/library/foundations/bytes.h"
#include "runel/library/library.h"
#include "runel/library/text/font/font.h"
#include "runel/library/text/font/font_book.h"
#include "runel/syntax/package.h"

namespace runel {

class MemoryWorld final : public World {
 public:
  // The date that `today` answers unless the world is given another.
  static constexpr Date kToday{2000, 1, 1};

  // A project whose main file is the source `text` at `main_path` (a project path such as
  // "main.rnl").
  MemoryWorld(Library library, std::string_view main_path, std::string text);

  // The identifier of a project path; a path that leaves the project is a caller bug.
  static FileId project_file(std::string_view path);
  // The same inside a package.
  static FileId package_file(const PackageSpec& package, std::string_view path);

  // Each replaces what the file held before.
  FileId add_source(std::string_view path, std::string text);
  FileId add_bytes(std::string_view path, Bytes bytes);
  // Reading the file, as a source or as bytes, gives `error`.
  FileId add_failure(std::string_view path, FileError error);
  FileId add_package_source(const PackageSpec& package, std::string_view path, std::string text);
  FileId add_package_bytes(const PackageSpec& package, std::string_view path, Bytes bytes);
  void set_today(std::optional<Datetime> today) { m_today = today; }
  // Lists the font in the book; its index is the number of fonts before.
  void add_font(Font font);
  // Adds every face of the program's built-in font files, in their order.
  void add_builtin_fonts();

  const Library& library() const override { return m_library; }
  const FontBook& book() const override { return m_book; }
  FileId main() const override { return m_main; }
  // Bytes that are valid UTF-8 read as a source too.
  FileResult<Source> source(FileId id) const override;
  // A source's bytes are its text.
  FileResult<Bytes> file(FileId id) const override;
  std::optional<Font> font(size_t index) const override;
  // The fixed date, whatever the offset.
  std::optional<Datetime> today(std::optional<TodayOffset> offset) const override;

 private:
  using Slot = std::variant<Source, Bytes, FileError>;
  struct IdHash {
    size_t operator()(FileId id) const { return id.raw(); }
  };

  const Slot* find(FileId id) const;
  FileError missing(FileId id) const;
  void note_package(const PackageSpec& package);

  Library m_library;
  FontBook m_book;
  std::vector<Font> m_fonts;  // by book index
  std::unordered_map<FileId, Slot, IdHash> m_files;
  std::vector<PackageSpec> m_packages;  // those with at least one file
  FileId m_main;  // after the files: the constructor adds the main file first
  std::optional<Datetime> m_today = Datetime::date(kToday);
};

}  // namespace runel
