/*
 * Reads files and lists folders by a path relative to a root, going through open_beneath so that a
 * path leading out of the root is refused. The root is opened first and anchors the lookups below
 * it. A failed read is sorted into a kind, which file_error_of turns into a FileError, while a
 * listing that cannot be opened gives just an empty optional.
 */
#include "runel/kit/read_beneath.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

#include "open_beneath.h"

namespace runel::kit {

namespace {

Result<Bytes, ReadFailure> io(int error) { return Err(ReadFailure{ReadFailure::Kind::Io, error}); }

// Leaves `fd` open for the caller to close. The type is checked on the open descriptor, so it is
// that of the very file being read.
Result<Bytes, ReadFailure> read_all(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return io(errno);
  if (S_ISDIR(info.st_mode)) return Err(ReadFailure{ReadFailure::Kind::Directory, 0});
  if (!S_ISREG(info.st_mode)) return Err(ReadFailure{ReadFailure::Kind::NotRegular, 0});
  // The size is only a hint: the file may grow or shrink while it is read.
  std::vector<uint8_t> data;
  // The extra byte lets the end be seen without growing: a file of 100 bytes fills 100 of 101, and
  // the next read asks for 1 and gets 0. A file that reports size 0 may still have content, hence
  // the 4096.
  data.resize(info.st_size > 0 ? static_cast<size_t>(info.st_size) + 1 : 4096);
  size_t filled = 0;
  while (true) {
    // A full buffer must grow first: a read of zero bytes returns 0 and would pass for the end of
    // the file.
    if (filled == data.size()) data.resize(data.size() * 2);
    ssize_t got = ::read(fd, data.data() + filled, data.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return io(errno);
    }
    if (got == 0) break;
    filled += static_cast<size_t>(got);
  }
  data.resize(filled);
  return Bytes::from_vec(std::move(data));
}

}  // namespace

Result<Bytes, ReadFailure> read_beneath(const std::filesystem::path& root, std::string_view relative) {
  int folder;
  do {
    folder = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  } while (folder < 0 && errno == EINTR);
  // A root that is not a folder is reported as not found.
  if (folder < 0) return io(errno == ENOTDIR ? ENOENT : errno);
  int fd = open_beneath(folder, relative);
  // Saved at once, since close may overwrite errno.
  int opened = errno;
  ::close(folder);
  if (fd < 0) {
    if (opened == EXDEV) return Err(ReadFailure{ReadFailure::Kind::Escaped, 0});
    // Reading a folder fails only at the first read on some systems.
    if (opened == EISDIR) return Err(ReadFailure{ReadFailure::Kind::Directory, 0});
    return io(opened);
  }
  Result<Bytes, ReadFailure> read = read_all(fd);
  ::close(fd);
  if (read.is_err() && read.error().kind == ReadFailure::Kind::Io && read.error().error == EISDIR) {
    return Err(ReadFailure{ReadFailure::Kind::Directory, 0});
  }
  return read;
}

std::optional<std::vector<FolderEntry>> list_beneath(const std::filesystem::path& root, std::string_view relative) {
  int folder;
  do {
    folder = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  } while (folder < 0 && errno == EINTR);
  if (folder < 0) return std::nullopt;
  int fd = open_beneath(folder, relative);
  if (fd < 0) {
    ::close(folder);
    return std::nullopt;
  }
  // On success the stream owns `fd` and closedir closes it; on failure it is still ours to close.
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    ::close(folder);
    return std::nullopt;
  }
  std::string prefix(relative);
  if (!prefix.empty()) prefix += '/';
  std::vector<FolderEntry> entries;
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool is_folder = entry->d_type == DT_DIR;
    bool is_link = entry->d_type == DT_LNK;
    // Some file systems leave the type unknown, and a link's type says nothing about its target,
    // so both are opened to learn whether they lead to a folder. A link to a folder ends with both
    // flags set.
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      // Resolved beneath the root, so a link that leads out is refused here.
      int target = open_beneath(folder, prefix + std::string(name));
      if (target < 0) continue;
      struct stat info {};
      bool known = ::fstat(target, &info) == 0;
      ::close(target);
      if (!known) continue;
      is_folder = S_ISDIR(info.st_mode);
      if (entry->d_type == DT_UNKNOWN) {
        struct stat own {};
        // The open above followed a link, so whether the entry itself is one must be asked without
        // following.
        is_link = ::fstatat(folder, (prefix + std::string(name)).c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0 &&
                  S_ISLNK(own.st_mode);
      }
    }
    entries.push_back(FolderEntry{std::string(name), is_folder, is_link});
  }
  ::closedir(dir);
  ::close(folder);
  return entries;
}

FileError file_error_of(const ReadFailure& failure, const std::filesystem::path& path) {
  switch (failure.kind) {
    case ReadFailure::Kind::Escaped:
      return FileError::access_denied();
    case ReadFailure::Kind::Directory:
      return FileError::is_directory();
    case ReadFailure::Kind::NotRegular:
      return FileError::other(SharedString("not a regular file"));
    // Only this kind carries an errno value; the others are built with 0.
    case ReadFailure::Kind::Io:
      break;
  }
  return FileError::from_io(IoError::from_error_code(std::error_code(failure.error, std::generic_category())), path);
}

}  // namespace runel::kit
