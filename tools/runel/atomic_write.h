// Replacing a file so that nobody sees it half written: the bytes go to a temporary file beside
// the target, are flushed to disk, and one rename puts them in place. A failure, or a run killed
// before the rename, leaves the target as it was; a kill can leave the temporary file behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runel/pdf_writer/file_sink.h"

namespace runel {

// None on success, else what failed, in words ("no such file or directory").
std::optional<std::string> write_atomically(const std::filesystem::path& target, std::span<const uint8_t> bytes);

// The same for a file written as it is made, at any offsets and from any thread: its temporary
// file is made at `open`, and `commit` puts it in place. Destroyed uncommitted, the temporary
// file goes and the target stays as it was.
class AtomicFile final : public pdf_writer::FileSink {
 public:
  // Nothing when the temporary file cannot be made (`failure` says why).
  static std::unique_ptr<AtomicFile> open(const std::filesystem::path& target, std::string& failure);
  ~AtomicFile() override;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void write_at(uint64_t offset, const uint8_t* data, size_t size) override;
  // None when the file is in place, else the first failure of any write, the flush or the rename.
  std::optional<std::string> commit();

 private:
  AtomicFile(std::filesystem::path target, std::string temp, int fd);
  // The buffered stretch to the file; false with `m_error` set on failure. Under the lock.
  bool flush_buffer();
  bool put(uint64_t offset, const uint8_t* data, size_t size);

  std::filesystem::path m_target;
  std::string m_temp;
  int m_fd = -1;
  std::mutex m_mutex;
  // Writes that follow one another gather here, so that thousands of small stretches are a few
  // system calls.
  std::vector<uint8_t> m_buffer;
  uint64_t m_buffer_at = 0;
  int m_error = 0;
  bool m_committed = false;
};

}  // namespace runel
