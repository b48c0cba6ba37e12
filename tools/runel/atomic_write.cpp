/*
 * Writes a file by filling a temporary one and renaming it over the target. Callers open an
 * AtomicFile, send stretches through write_at and finish with commit, which drains the buffer,
 * syncs, closes and renames in that order. write_at returns no error: the number stays in m_error,
 * turns later writes into no-ops and comes out of commit as text.
 */
#include "atomic_write.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace runel {

namespace {

std::string reason(int error) {
  std::string text = std::strerror(error);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

// The mode a new file would get, or the target's own when it exists.
mode_t file_mode(const std::filesystem::path& target) {
  struct stat existing;
  if (::stat(target.c_str(), &existing) == 0) return existing.st_mode & 07777;
  // The mask can only be read by setting it, so the second call puts it back. With a mask of 022 a
  // new file gets 0644, where mkstemp alone would leave it at 0600.
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

constexpr size_t kBuffered = size_t{1} << 20;

}  // namespace

std::unique_ptr<AtomicFile> AtomicFile::open(const std::filesystem::path& target, std::string& failure) {
  std::filesystem::path folder = target.parent_path();
  // Beside the target, so that the rename stays on one file system.
  std::string temp = ((folder.empty() ? std::filesystem::path(".") : folder) /
                      ("." + target.filename().string() + ".XXXXXX")).string();
  int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    failure = reason(errno);
    return nullptr;
  }
  // From here the object owns the descriptor and the temporary name, so a failing fchmod closes
  // the one and unlinks the other on return.
  auto file = std::unique_ptr<AtomicFile>(new AtomicFile(target, std::move(temp), fd));
  if (::fchmod(fd, file_mode(target)) != 0) {
    failure = reason(errno);
    return nullptr;
  }
  return file;
}

AtomicFile::AtomicFile(std::filesystem::path target, std::string temp, int fd)
    : m_target(std::move(target)), m_temp(std::move(temp)), m_fd(fd) {}

AtomicFile::~AtomicFile() {
  if (m_fd >= 0) ::close(m_fd);
  if (!m_committed) ::unlink(m_temp.c_str());
}

bool AtomicFile::put(uint64_t offset, const uint8_t* data, size_t size) {
  // pwrite may take only part of the data, so the loop goes on from where it stopped; a result of
  // zero becomes EIO instead of looping forever.
  while (size > 0) {
    ssize_t written = ::pwrite(m_fd, data, size, static_cast<off_t>(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      m_error = written < 0 ? errno : EIO;
      return false;
    }
    data += written;
    offset += static_cast<uint64_t>(written);
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool AtomicFile::flush_buffer() {
  bool ok = put(m_buffer_at, m_buffer.data(), m_buffer.size());
  m_buffer_at += m_buffer.size();
  m_buffer.clear();
  return ok;
}

void AtomicFile::write_at(uint64_t offset, const uint8_t* data, size_t size) {
  std::lock_guard lock(m_mutex);
  if (m_error != 0 || size == 0) return;
  // With m_buffer_at 100 and 20 bytes held, only a write at 120 follows; another offset, or a size
  // that would pass kBuffered, sends the buffer out first.
  bool follows = offset == m_buffer_at + m_buffer.size();
  if (follows && m_buffer.size() + size <= kBuffered) {
    if (m_buffer.capacity() == 0) m_buffer.reserve(kBuffered);
    m_buffer.insert(m_buffer.end(), data, data + size);
    return;
  }
  if (!flush_buffer()) return;
  if (size >= kBuffered) {
    if (put(offset, data, size)) m_buffer_at = offset + size;
    return;
  }
  m_buffer_at = offset;
  m_buffer.assign(data, data + size);
}

std::optional<std::string> AtomicFile::commit() {
  std::lock_guard lock(m_mutex);
  bool ok = m_error == 0 && flush_buffer() && ::fsync(m_fd) == 0;
  // Taken before close, which can change errno; a failed write left its number in m_error, a
  // failed fsync only in errno.
  int error = m_error != 0 ? m_error : errno;
  if (::close(m_fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  m_fd = -1;
  if (ok && ::rename(m_temp.c_str(), m_target.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) return reason(error);
  m_committed = true;
  return std::nullopt;
}

std::optional<std::string> write_atomically(const std::filesystem::path& target, std::span<const uint8_t> bytes) {
  std::string failure;
  std::unique_ptr<AtomicFile> file = AtomicFile::open(target, failure);
  if (!file) return failure;
  file->write_at(0, bytes.data(), bytes.size());
  return file->commit();
}

}  // namespace runel
