#include "open_beneath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#define RUNEL_HAS_OPENAT2 1
#endif

#include <atomic>
#include <cerrno>
#include <deque>
#include <string>
#include <vector>

namespace runel::kit {

namespace {

constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
// As many links as the kernel follows in one lookup before it calls it a loop.
constexpr int kMaxLinks = 40;

// Cleared at the first sign that the kernel (or a sandbox in front of it) lacks openat2.
std::atomic<bool> g_openat2_works{true};

#if defined(SYS_openat2) && defined(RUNEL_HAS_OPENAT2)
int open_kernel(int root, const char* relative) {
  struct open_how how {};
  how.flags = static_cast<uint64_t>(kReadFlags);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  long fd;
  // EAGAIN means a rename raced with the lookup; a few tries settle it.
  int tries = 0;
  do {
    fd = ::syscall(SYS_openat2, root, relative, &how, sizeof how);
  } while (fd < 0 && (errno == EINTR || (errno == EAGAIN && ++tries < 8)));
  return static_cast<int>(fd);
}
#endif

void split_into(std::deque<std::string>& names, std::string_view path, bool at_front) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  if (at_front) {
    names.insert(names.begin(), parts.begin(), parts.end());
  } else {
    names.insert(names.end(), parts.begin(), parts.end());
  }
}

// Closes the descriptors opened on the way down, keeping errno.
struct Folders {
  std::vector<int> open;
  ~Folders() {
    int saved = errno;
    for (int fd : open) ::close(fd);
    errno = saved;
  }
};

int fail(int error) {
  errno = error;
  return -1;
}

// Each name is looked at without following it: a folder is entered, a link's target takes its
// place among the names still to walk, ".." leaves the folder last entered. The stack of entered
// folders is the path so far, so ".." can never climb above `root`.
int open_walk(int root, std::string_view relative) {
  Folders folders;
  auto current = [&] { return folders.open.empty() ? root : folders.open.back(); };
  std::deque<std::string> names;
  split_into(names, relative, false);
  int links = 0;
  while (!names.empty()) {
    std::string name = std::move(names.front());
    names.pop_front();
    if (name == ".") continue;
    if (name == "..") {
      if (folders.open.empty()) return fail(EXDEV);
      ::close(folders.open.back());
      folders.open.pop_back();
      continue;
    }
    struct stat info {};
    if (::fstatat(current(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    if (S_ISLNK(info.st_mode)) {
      if (++links > kMaxLinks) return fail(ELOOP);
      std::string target(info.st_size > 0 ? static_cast<size_t>(info.st_size) + 1 : 256, '\0');
      ssize_t got = ::readlinkat(current(), name.c_str(), target.data(), target.size());
      if (got < 0) return -1;
      // A target longer than the size seen a moment ago changed meanwhile: refuse rather than guess.
      if (static_cast<size_t>(got) >= target.size()) return fail(ELOOP);
      target.resize(static_cast<size_t>(got));
      if (target.empty()) return fail(ENOENT);
      if (target.front() == '/') return fail(EXDEV);
      split_into(names, target, true);
      continue;
    }
    if (names.empty()) {
      // O_NOFOLLOW: a name swapped for a link since it was looked at fails instead of leading out.
      int fd;
      do {
        fd = ::openat(current(), name.c_str(), kReadFlags | O_NOFOLLOW);
      } while (fd < 0 && errno == EINTR);
      return fd;
    }
    int folder;
    do {
      folder = ::openat(current(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (folder < 0 && errno == EINTR);
    if (folder < 0) return -1;
    folders.open.push_back(folder);
  }
  // The names ended in a folder (the root itself, or a link to a folder followed by "..").
  int fd;
  do {
    fd = ::openat(current(), ".", kReadFlags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

int open_beneath(int root, std::string_view relative, BeneathMethod method) {
#if defined(SYS_openat2) && defined(RUNEL_HAS_OPENAT2)
  if (method == BeneathMethod::Best && g_openat2_works.load(std::memory_order_relaxed)) {
    std::string path = relative.empty() ? std::string(".") : std::string(relative);
    int fd = open_kernel(root, path.c_str());
    if (fd >= 0) return fd;
    // A lookup that keeps racing with renames is left to the walk.
    if (errno == EAGAIN) return open_walk(root, relative);
    // ENOSYS: an older kernel; EPERM: a seccomp filter that refuses calls it does not know.
    if (errno != ENOSYS && errno != EPERM) return -1;
    g_openat2_works.store(false, std::memory_order_relaxed);
  }
#else
  (void)method;
#endif
  return open_walk(root, relative);
}

}  // namespace runel::kit
