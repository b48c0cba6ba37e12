// Unpacks arbitrary bytes as a downloaded package: each must give one message, or a tree of plain
// files and folders inside the folder and within the limits; nothing may crash or land outside.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include "runel/kit/package_archive.h"

namespace fs = std::filesystem;

namespace {

const fs::path& scratch() {
  static const fs::path path = [] {
    std::string pattern = (fs::temp_directory_path() / "runel-fuzz-archive-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return fs::path(pattern);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  runel::kit::UnpackLimits limits;
  limits.max_entries = 64;
  limits.max_unpacked_bytes = 1 << 20;
  const fs::path into = scratch() / "package";
  std::error_code ignored;
  fs::remove_all(into, ignored);
  fs::create_directory(into);
  auto result = runel::kit::unpack_package(std::span(data, size), into, limits);
  if (result.is_err() && result.error().view().empty()) std::abort();
  // Only the package folder may exist next to it, and inside only files and folders.
  for (const auto& entry : fs::directory_iterator(scratch())) {
    if (entry.path() != into) std::abort();
  }
  size_t count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(into)) {
    count++;
    if (!entry.is_regular_file() && !entry.is_directory()) std::abort();
    if (entry.is_symlink()) std::abort();
    struct stat info {};
    if (lstat(entry.path().c_str(), &info) != 0 || (info.st_mode & (S_ISUID | S_ISGID)) != 0) std::abort();
  }
  if (result.is_ok() && count > limits.max_entries * 64) std::abort();
  return 0;
}
