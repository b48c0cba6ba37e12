/*
 * Holds source texts, raw bytes, prepared failures and fonts in memory and answers file, font and
 * date requests from them. The adders turn a path into a FileId and store one slot under it, so
 * adding the same path again replaces the earlier slot. Both readers look the slot up through
 * `find`, convert between source and bytes when the stored kind differs, and leave the error for
 * an absent slot to `missing`. That error depends on the package list, which the package adders
 * extend.
 */
#include "runel/eval/memory_world.h"

#include <algorithm>
#include <utility>

#include "runel/library/text/font/embedded.h"
#include "runel/syntax/path.h"
#include "runel/utils/fatal.h"
#include "runel/utils/utf8.h"

namespace runel {

// `add_source` already writes to `m_files` while `m_main` is being initialised, so `m_files` must
// be declared before `m_main` in the class.
MemoryWorld::MemoryWorld(Library library, std::string_view main_path, std::string text)
    : m_library(std::move(library)), m_main(add_source(main_path, std::move(text))) {}

FileId MemoryWorld::project_file(std::string_view path) {
  auto vpath = VirtualPath::new_(path);
  if (vpath.is_err()) fatal("internal error: a memory world's path must stay inside the project");
  return FileId::new_(RootedPath{PathRoot::project(), vpath.value()});
}

FileId MemoryWorld::package_file(const PackageSpec& package, std::string_view path) {
  auto vpath = VirtualPath::new_(path);
  if (vpath.is_err()) fatal("internal error: a memory world's path must stay inside its package");
  return FileId::new_(RootedPath{PathRoot::package(package), vpath.value()});
}

void MemoryWorld::note_package(const PackageSpec& package) {
  if (std::find(m_packages.begin(), m_packages.end(), package) == m_packages.end()) m_packages.push_back(package);
}

FileId MemoryWorld::add_package_source(const PackageSpec& package, std::string_view path, std::string text) {
  FileId id = package_file(package, path);
  note_package(package);
  m_files.insert_or_assign(id, Source::new_(id, std::move(text)));
  return id;
}

FileId MemoryWorld::add_package_bytes(const PackageSpec& package, std::string_view path, Bytes bytes) {
  FileId id = package_file(package, path);
  note_package(package);
  m_files.insert_or_assign(id, std::move(bytes));
  return id;
}

FileId MemoryWorld::add_source(std::string_view path, std::string text) {
  FileId id = project_file(path);
  m_files.insert_or_assign(id, Source::new_(id, std::move(text)));
  return id;
}

FileId MemoryWorld::add_bytes(std::string_view path, Bytes bytes) {
  FileId id = project_file(path);
  m_files.insert_or_assign(id, std::move(bytes));
  return id;
}

FileId MemoryWorld::add_failure(std::string_view path, FileError error) {
  FileId id = project_file(path);
  m_files.insert_or_assign(id, std::move(error));
  return id;
}

// The place a missing file was looked for: its path in its root. A package without any file is
// one the world does not have.
FileError MemoryWorld::missing(FileId id) const {
  // A project file has no package spec and goes straight to the path error. If only `a` was added
  // to package P, asking for `b` in P gives a path error, while a file of an unadded package Q
  // gives the package error.
  const std::optional<PackageSpec>& package = id->root.package_spec();
  if (package && std::find(m_packages.begin(), m_packages.end(), *package) == m_packages.end()) {
    return FileError::from_package(PackageError::not_found(*package));
  }
  return FileError::not_found(std::string(id->path.get_with_slash()));
}

const MemoryWorld::Slot* MemoryWorld::find(FileId id) const {
  auto found = m_files.find(id);
  return found == m_files.end() ? nullptr : &found->second;
}

FileResult<Source> MemoryWorld::source(FileId id) const {
  const Slot* slot = find(id);
  if (slot == nullptr) return Err(missing(id));
  if (const Source* source = std::get_if<Source>(slot)) return *source;
  if (const FileError* error = std::get_if<FileError>(slot)) return Err(*error);
  // Parsed afresh on every call; tests that read bytes as a source do so rarely.
  std::span<const uint8_t> bytes = std::get<Bytes>(*slot).as_slice();
  std::string text(bytes.begin(), bytes.end());
  if (validate_utf8(text).is_err()) return Err(FileError::invalid_utf8());
  return Source::new_(id, std::move(text));
}

FileResult<Bytes> MemoryWorld::file(FileId id) const {
  const Slot* slot = find(id);
  if (slot == nullptr) return Err(missing(id));
  if (const Bytes* bytes = std::get_if<Bytes>(slot)) return *bytes;
  if (const FileError* error = std::get_if<FileError>(slot)) return Err(*error);
  return Bytes::from_string(std::get<Source>(*slot).text());
}

void MemoryWorld::add_font(Font font) {
  // A font and its entry in the book must share one index, so both lists grow together; the info
  // is read before the font is moved away.
  m_book.push(font.info());
  m_fonts.push_back(std::move(font));
}

void MemoryWorld::add_builtin_fonts() {
  for (const Bytes& data : embedded_fonts()) {
    for (Font& font : Font::iter(data)) add_font(std::move(font));
  }
}

std::optional<Font> MemoryWorld::font(size_t index) const {
  if (index >= m_fonts.size()) return std::nullopt;
  return m_fonts[index];
}

// The requested offset is ignored: the stored date is the answer to each call.
std::optional<Datetime> MemoryWorld::today(std::optional<TodayOffset>) const { return m_today; }

}  // namespace runel
