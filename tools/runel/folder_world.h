// FolderWorld: the world of a project that lives in one folder on disk, for the command line.
//
// Project files are read below the root folder on first request and kept, so that a file answers
// alike for the whole run; package files are not available. One lock guards the caches, so any
// thread may ask. The fonts are the built-in ones, and today is the local date.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "runel/library/engine/world.h"

namespace runel {

class FolderWorld final : public World {
 public:
  FolderWorld(Library library, std::filesystem::path root, FileId main);

  const Library& library() const override { return m_library; }
  const FontBook& book() const override { return m_book; }
  FileId main() const override { return m_main; }
  FileResult<Source> source(FileId id) const override;
  FileResult<Bytes> file(FileId id) const override;
  std::optional<Font> font(size_t index) const override;
  std::optional<Datetime> today(std::optional<TodayOffset> offset) const override;

 private:
  // The file's bytes as read from disk; cached under the lock.
  FileResult<std::string> read(FileId id) const;

  Library m_library;
  FontBook m_book;
  std::vector<Font> m_fonts;
  std::filesystem::path m_root;
  FileId m_main;
  mutable std::mutex m_mutex;
  mutable std::unordered_map<uint16_t, FileResult<std::string>> m_bytes;
  mutable std::unordered_map<uint16_t, FileResult<Source>> m_sources;
};

}  // namespace runel
