/*
 * Unpacks a gzip-compressed tar package from memory into an existing folder. The tar reader pulls
 * its input through a callback from the inflater, so decompression advances only as entries are
 * read, and a fault in either layer ends the unpacking with an error. Each entry's name is checked
 * and split first, then its parent folder is opened step by step from the root descriptor, and the
 * file or folder is made relative to that. After the last entry the rest of the stream must still
 * be inflated, since the gzip checks sit at its end.
 */
#include "runel/kit/package_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "archive_api.h"
#include "runel/utils/utf8.h"

namespace runel::kit {

namespace {

constexpr size_t kChunk = 64 * 1024;
// O_NOFOLLOW together with O_DIRECTORY makes the open fail when the last name is a link, even one
// that points to a folder.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The gzip layer is ours, not libarchive's: its gzip filter was seen to let a damaged trailer and
// altered bytes through, while zlib checks the CRC-32 and the length at the end of the stream.
class Inflater {
 public:
  Inflater(std::span<const uint8_t> input, uint64_t limit) : m_limit(limit), m_out(kChunk) {
    // Adding 16 to the window bits makes zlib accept only the gzip format and check its header and
    // trailer.
    m_ok = inflateInit2(&m_stream, 16 + MAX_WBITS) == Z_OK;
    if (!m_ok) m_error = "cannot start decompressing";
    m_stream.next_in = const_cast<Bytef*>(input.data());
    // zlib counts input in a 32-bit uInt, so a larger span is handed over in pieces of at most 1
    // GiB. An input of 2.5 GiB goes in as 1, 1 and 0.5 GiB; next_in just runs on, because the
    // pieces are contiguous.
    m_stream.avail_in = static_cast<uInt>(std::min<size_t>(input.size(), 1u << 30));
    m_rest = input.size() - m_stream.avail_in;
  }
  ~Inflater() { inflateEnd(&m_stream); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // The next piece of the tar stream: its size, 0 at the end, -1 on a fault (see `error`).
  ptrdiff_t next(const void** data) {
    if (!m_ok) return -1;
    m_stream.next_out = m_out.data();
    m_stream.avail_out = static_cast<uInt>(m_out.size());
    // Goes on until at least one byte comes out, because a result of 0 tells the caller that the
    // stream has ended. A call to inflate may consume input, such as the gzip header, without
    // producing anything.
    while (!m_ended && m_stream.avail_out == m_out.size()) {
      if (m_stream.avail_in == 0 && m_rest > 0) {
        uInt more = static_cast<uInt>(std::min<size_t>(m_rest, 1u << 30));
        m_stream.avail_in = more;
        m_rest -= more;
      }
      int code = inflate(&m_stream, Z_NO_FLUSH);
      if (code == Z_STREAM_END) {
        m_ended = true;
        // Exactly one gzip stream is accepted; a second one appended to it counts as unexpected
        // data too.
        if (m_stream.avail_in > 0 || m_rest > 0) return fail("unexpected data after the end of the gzip stream");
      } else if (code == Z_BUF_ERROR && m_stream.avail_in == 0) {
        // No input is left and inflate can make no progress, yet the end of the stream was not
        // reached: the data was cut short.
        return fail("gzip stream ends early");
      } else if (code != Z_OK) {
        return fail(m_stream.msg != nullptr ? m_stream.msg : "invalid gzip data");
      }
    }
    size_t produced = m_out.size() - m_stream.avail_out;
    m_total += produced;
    // The total covers the whole tar stream, with headers and padding. It is checked after every
    // piece, so at most one chunk beyond the limit is ever inflated, and that chunk is not handed
    // out.
    if (m_total > m_limit) return fail(fmt::format("archive unpacks to more than {} MiB", m_limit >> 20));
    *data = m_out.data();
    return static_cast<ptrdiff_t>(produced);
  }

  // Inflates what the tar reader left, so that the stream's own checks run.
  bool drain() {
    const void* ignored;
    ptrdiff_t got;
    // The pieces are dropped; only the final result matters. After the end, next keeps returning
    // 0, so draining a finished stream succeeds at once.
    while ((got = next(&ignored)) > 0) {
    }
    return got == 0;
  }

  const std::string& error() const { return m_error; }
  uint64_t limit() const { return m_limit; }

 private:
  ptrdiff_t fail(std::string text) {
    // A fault is final: every later call to next returns -1 and the first message stays in place.
    m_ok = false;
    m_error = std::move(text);
    return -1;
  }

  z_stream m_stream{};
  uint64_t m_limit;
  uint64_t m_total = 0;
  // Input bytes not yet handed to zlib, beyond those counted in avail_in.
  size_t m_rest = 0;
  bool m_ok = false;
  bool m_ended = false;
  std::string m_error;
  std::vector<uint8_t> m_out;
};

// What the tar reader pulls its input from.
struct TarSource {
  const ArchiveApi& api;
  Inflater& inflater;
};

// Hands the tar reader a pointer into the inflater's own buffer, which stays valid until the next
// call overwrites it.
la_ssize_t read_tar(struct archive* archive, void* client, const void** data) {
  auto* source = static_cast<TarSource*>(client);
  ptrdiff_t got = source->inflater.next(data);
  if (got < 0) source->api.set_error(archive, EINVAL, "%s", source->inflater.error().c_str());
  return got;
}

// Owns one descriptor and closes it on destruction; -1 means it holds none.
struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int value) : fd(value) {}
  Fd(Fd&& other) noexcept : fd(other.fd) { other.fd = -1; }
  Fd& operator=(Fd&& other) noexcept {
    // The swap leaves the old descriptor in the source object, whose destructor closes it.
    std::swap(fd, other.fd);
    return *this;
  }
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

struct Archive {
  explicit Archive(const ArchiveApi& api) : api(api), a(api.read_new()) {}
  ~Archive() {
    if (a != nullptr) api.read_free(a);
  }
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  const ArchiveApi& api;
  struct archive* a;
};

SharedString entry_error(std::string_view name, std::string_view what) {
  return SharedString(fmt::format("archive entry `{}` {}", name, what));
}

SharedString system_error(std::string_view name, int error) {
  return SharedString(fmt::format("cannot unpack archive entry `{}`: {}", name, std::strerror(error)));
}

// The entry's path as relative names, with "." and empty names dropped; an error for any name
// that could leave the folder or that breaks a limit.
Result<std::vector<std::string_view>, SharedString> entry_parts(std::string_view name, const UnpackLimits& limits) {
  if (name.size() > limits.max_name_bytes) {
    return Err(SharedString(fmt::format("an archive entry name is longer than {} bytes", limits.max_name_bytes)));
  }
  if (validate_utf8(name).is_err()) return Err(SharedString("an archive entry name is not valid UTF-8"));
  if (name.starts_with('/')) return Err(entry_error(name, "has an absolute path"));
  std::vector<std::string_view> parts;
  size_t start = 0;
  // The bound includes the end of the name, so the piece after a last slash is seen as well. For
  // "./a//b/" the pieces are ".", "a", "", "b" and "", of which "a" and "b" are kept; an empty
  // name or "./" gives no parts at all.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    // Any ".." is refused, even in "a/../b", which would stay inside the package.
    if (part == "..") return Err(entry_error(name, "leads outside the package"));
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  if (parts.size() > limits.max_depth) {
    return Err(entry_error(name, fmt::format("is nested deeper than {} levels", limits.max_depth)));
  }
  return parts;
}

// Opens (and makes, where missing) the folders above the entry's last name, never through a link.
Result<Fd, SharedString> open_parent(int root, std::string_view name, const std::vector<std::string_view>& parts) {
  // A duplicate of the root lets the loop close each folder it leaves while the caller's
  // descriptor stays open.
  Fd current(::dup(root));
  if (current.fd < 0) return Err(system_error(name, errno));
  for (size_t i = 0; i + 1 < parts.size(); i++) {
    std::string part(parts[i]);
    int next = ::openat(current.fd, part.c_str(), kFolderFlags);
    if (next < 0 && errno == ENOENT) {
      // EEXIST is no failure here: something else made the name in the meantime, and the open
      // below decides whether it is a folder.
      if (::mkdirat(current.fd, part.c_str(), 0777) != 0 && errno != EEXIST) return Err(system_error(name, errno));
      next = ::openat(current.fd, part.c_str(), kFolderFlags);
    }
    if (next < 0) return Err(system_error(name, errno));
    current = Fd(next);
  }
  return current;
}

// The folder of the previous entry stays open: archives list a folder's files together, and
// walking down again for each costs more than writing a small file.
class ParentCache {
 public:
  Result<int, SharedString> open(int root, std::string_view name, const std::vector<std::string_view>& parts) {
    // The key is the parent path built from the cleaned parts, so "./src/a" and "src//b" both give
    // "src/" and share a folder. An entry at the top level has the empty key, which is why the
    // descriptor is tested too: an unused cache has that key as well.
    std::string key;
    for (size_t i = 0; i + 1 < parts.size(); i++) {
      key += parts[i];
      key += '/';
    }
    if (m_folder.fd >= 0 && key == m_key) return m_folder.fd;
    // On failure this returns before either field changes, so folder and key still match.
    // Replacing the folder closes the previous one, so a descriptor returned earlier must not be
    // used after another call.
    m_folder = RUNEL_TRY(open_parent(root, name, parts));
    m_key = std::move(key);
    return m_folder.fd;
  }
 private:
  Fd m_folder;
  std::string m_key;
};

Result<void, SharedString> make_folder(int parent, std::string_view name, std::string_view leaf) {
  std::string last(leaf);
  if (::mkdirat(parent, last.c_str(), 0777) == 0) return {};
  // Saved at once, because the fstatat below may overwrite errno.
  int error = errno;
  struct stat info {};
  // A folder may come after files that are inside it, which made it already.
  if (error == EEXIST && ::fstatat(parent, last.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode)) {
    return {};
  }
  return Err(system_error(name, error));
}

bool write_all(int fd, const uint8_t* data, size_t size) {
  // A write may take fewer bytes than asked, so the loop continues from where it stopped.
  while (size > 0) {
    ssize_t wrote = ::write(fd, data, size);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += wrote;
    size -= static_cast<size_t>(wrote);
  }
  return true;
}

Result<void, SharedString> write_file(const ArchiveApi& api, struct archive* a, Inflater& inflater, int parent, std::string_view name,
                                      std::string_view leaf, bool executable, uint64_t& written,
                                      const UnpackLimits& limits) {
  std::string last(leaf);
  // O_EXCL makes an existing name an error instead of overwriting it, and it does not follow a
  // link in that place.
  Fd file(::openat(parent, last.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   executable ? 0777 : 0666));
  if (file.fd < 0) {
    if (errno == EEXIST) return Err(entry_error(name, "appears twice"));
    return Err(system_error(name, errno));
  }
  uint8_t buffer[kChunk];
  while (true) {
    la_ssize_t got = api.read_data(a, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      // The inflater's message names the real cause, so it goes before whatever the tar reader
      // reports.
      if (!inflater.error().empty()) return Err(SharedString(inflater.error()));
      const char* text = api.error_string(a);
      return Err(SharedString(text != nullptr ? text : "archive malformed"));
    }
    // The counter belongs to the caller and runs over all files, so the limit applies to the
    // package as a whole. It is tested before the chunk is written.
    written += static_cast<uint64_t>(got);
    // Sparse entries can unpack to more than the stream holds.
    if (written > limits.max_unpacked_bytes) {
      return Err(SharedString(fmt::format("archive unpacks to more than {} MiB", limits.max_unpacked_bytes >> 20)));
    }
    if (!write_all(file.fd, buffer, static_cast<size_t>(got))) return Err(system_error(name, errno));
  }
  // Closed by hand because close can report a late write error, which the destructor would drop.
  // The exchange empties the owner first, so the descriptor is not closed twice.
  if (::close(std::exchange(file.fd, -1)) != 0) return Err(system_error(name, errno));
  return {};
}

SharedString archive_fault(const ArchiveApi& api, struct archive* a, const Inflater& inflater) {
  if (!inflater.error().empty()) return SharedString(inflater.error());
  const char* text = api.error_string(a);
  return SharedString(text != nullptr ? text : "archive malformed");
}

}  // namespace

// The folder must exist already. Nothing is rolled back on an error: entries unpacked before it
// stay on disk, and clearing them is up to the caller.
Result<void, SharedString> unpack_package(std::span<const uint8_t> gzip, const std::filesystem::path& into,
                                          const UnpackLimits& limits) {
  Fd root(::open(into.c_str(), kFolderFlags));
  if (root.fd < 0) return Err(SharedString(fmt::format("cannot open {}: {}", into.string(), std::strerror(errno))));

  const ArchiveApi& api = *RUNEL_TRY(archive_api());
  Inflater inflater(gzip, limits.max_unpacked_bytes);
  TarSource source{api, inflater};
  // Declared after the source and the inflater, so it is destroyed before them; the reader holds a
  // pointer to the source.
  Archive archive(api);
  struct archive* a = archive.a;
  if (a == nullptr) return Err(SharedString("cannot start reading the archive"));
  // Tar alone: the gzip layer is the inflater above.
  api.read_support_format_tar(a);
  if (api.read_open(a, &source, nullptr, read_tar, nullptr) != ARCHIVE_OK) return Err(archive_fault(api, a, inflater));

  uint64_t written = 0;
  size_t entries = 0;
  ParentCache parents;
  while (true) {
    struct archive_entry* entry = nullptr;
    int code = api.read_next_header(a, &entry);
    if (code == ARCHIVE_EOF) break;
    // Warnings count as faults too, since only ARCHIVE_OK lets an entry through.
    if (code != ARCHIVE_OK) return Err(archive_fault(api, a, inflater));
    if (++entries > limits.max_entries) {
      return Err(SharedString(fmt::format("archive has more than {} entries", limits.max_entries)));
    }
    const char* utf8 = api.entry_pathname_utf8(entry);
    // The UTF-8 form can be null when the name cannot be converted; the raw bytes then go to
    // entry_parts, which refuses invalid UTF-8.
    const char* raw = utf8 != nullptr ? utf8 : api.entry_pathname(entry);
    std::string_view name = raw != nullptr ? std::string_view(raw) : std::string_view();
    std::vector<std::string_view> parts = RUNEL_TRY(entry_parts(name, limits));

    mode_t type = api.entry_filetype(entry);
    // Hard links are recognised by their target, because their file type alone need not show that
    // they are links.
    if (api.entry_hardlink(entry) != nullptr || api.entry_symlink(entry) != nullptr || type == AE_IFLNK) {
      return Err(entry_error(name, "is a link"));
    }
    if (type != AE_IFREG && type != AE_IFDIR) return Err(entry_error(name, "is neither a file nor a folder"));
    if (parts.empty()) {
      if (type == AE_IFDIR) continue;  // "./", the package folder itself
      return Err(entry_error(name, "has no name"));
    }
    int parent = RUNEL_TRY(parents.open(root.fd, name, parts));
    if (type == AE_IFDIR) {
      RUNEL_TRY(make_folder(parent, name, parts.back()));
      continue;
    }
    // One execute bit for owner, group or others is enough. The archive's other permission bits
    // are ignored: files are created with 0777 or 0666, reduced by the umask.
    bool executable = (api.entry_perm(entry) & 0111) != 0;
    RUNEL_TRY(write_file(api, a, inflater, parent, name, parts.back(), executable, written, limits));
  }
  // The tar reader stops at the end marker; the gzip trailer is checked only at the very end.
  if (!inflater.drain()) return Err(SharedString(inflater.error()));
  return {};
}

}  // namespace runel::kit
