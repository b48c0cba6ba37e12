/*
 * Serves a project's files, fonts and date to the compiler. Both source and file go through read,
 * which turns an id into a path below the root and keeps the bytes by raw id; source keeps a
 * second result, the Source built from them. Failures are kept like successes, so a file missing
 * at its first request stays missing for this world.
 */
#include "folder_world.h"

#include <cerrno>
#include <ctime>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include "runel/library/text/font/embedded.h"
#include "runel/syntax/path.h"
#include "runel/utils/utf8.h"

namespace runel {

namespace {

FileResult<std::string> read_host_file(const std::filesystem::path& path) {
  std::error_code ec;
  // Asked first because opening a directory for reading can succeed on some systems; a missing
  // path gives false here and fails at the open below.
  if (std::filesystem::is_directory(path, ec)) return Err(FileError::is_directory());
  std::ifstream in(path, std::ios::binary);
  if (!in) return Err(FileError::from_io(IoError::from_error_code(std::error_code(errno, std::generic_category())), path));
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

}  // namespace

FolderWorld::FolderWorld(Library library, std::filesystem::path root, FileId main)
    : m_library(std::move(library)), m_root(std::move(root)), m_main(main) {
  for (const Bytes& data : embedded_fonts()) {
    for (Font& font : Font::iter(data)) {
      // Each font gets the same position in m_book and m_fonts, which lets font(index) answer for
      // the book's entries; its info is read before the move.
      m_book.push(font.info());
      m_fonts.push_back(std::move(font));
    }
  }
}

FileResult<std::string> FolderWorld::read(FileId id) const {
  // Held across the disk read as well, so two threads asking for one file cause a single read.
  std::lock_guard lock(m_mutex);
  if (auto found = m_bytes.find(id.raw()); found != m_bytes.end()) return found->second;
  FileResult<std::string> bytes = [&]() -> FileResult<std::string> {
    const RootedPath& path = id.get();
    if (const auto& spec = path.root.package_spec()) return Err(FileError::from_package(PackageError::not_found(*spec)));
    auto host = path.path.realize(m_root);
    if (host.is_err()) return Err(FileError::bad_path(host.error()));
    return read_host_file(host.value());
  }();
  m_bytes.emplace(id.raw(), bytes);
  return bytes;
}

FileResult<Source> FolderWorld::source(FileId id) const {
  // read takes the same lock, which is not recursive, so it must return before the lock is taken
  // here.
  FileResult<std::string> bytes = read(id);
  std::lock_guard lock(m_mutex);
  if (auto found = m_sources.find(id.raw()); found != m_sources.end()) return found->second;
  FileResult<Source> source = [&]() -> FileResult<Source> {
    if (bytes.is_err()) return Err(bytes.error());
    if (validate_utf8(bytes.value()).is_err()) return Err(FileError::invalid_utf8());
    return Source::new_(id, bytes.release_value());
  }();
  m_sources.emplace(id.raw(), source);
  return source;
}

FileResult<Bytes> FolderWorld::file(FileId id) const {
  FileResult<std::string> bytes = read(id);
  if (bytes.is_err()) return Err(bytes.release_error());
  return Bytes::from_string(bytes.value());
}

std::optional<Font> FolderWorld::font(size_t index) const {
  if (index >= m_fonts.size()) return std::nullopt;
  return m_fonts[index];
}

std::optional<Datetime> FolderWorld::today(std::optional<TodayOffset> offset) const {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  if (!offset) {
    if (localtime_r(&now, &parts) == nullptr) return std::nullopt;
  } else {
    std::time_t shifted;
    // The offset is added to UTC and the sum split by gmtime_r: at 23:00 UTC, 7200 seconds lead to
    // 01:00 and the next day's date.
    if (__builtin_add_overflow(now, offset->duration.seconds, &shifted)) return std::nullopt;
    if (gmtime_r(&shifted, &parts) == nullptr) return std::nullopt;
  }
  // Far offsets reach years that the calendar of dates does not hold.
  return Datetime::from_ymd(parts.tm_year + 1900, static_cast<uint8_t>(parts.tm_mon + 1),
                            static_cast<uint8_t>(parts.tm_mday));
}

}  // namespace runel
