#include "runel/kit/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "runel/library/text/font/embedded.h"

namespace runel::kit {

namespace {

const uintptr_t kPage = [] {
  long page = sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<uintptr_t>(page) : uintptr_t{4096};
}();

class MappedPayload final : public BytesPayload {
 public:
  MappedPayload(void* address, size_t size) : m_address(address), m_size(size) {}
  ~MappedPayload() override { munmap(m_address, m_size); }

  static u128 kind() { return static_cast<u128>(reinterpret_cast<uintptr_t>(&kTag)); }
  u128 type_id() const override { return kind(); }
  std::span<const uint8_t> as_bytes() const override { return {static_cast<const uint8_t*>(m_address), m_size}; }
  std::optional<std::string_view> as_text() const override { return std::nullopt; }

 private:
  static constexpr char kTag = 0;
  void* m_address;
  size_t m_size;
};

}  // namespace

std::optional<Bytes> map_file(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  void* address = MAP_FAILED;
  size_t size = 0;
  // A zero-length map is refused by the system, and an empty file holds no font anyway.
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    size = static_cast<size_t>(info.st_size);
    address = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  }
  close(fd);
  if (address == MAP_FAILED) return std::nullopt;
  return Bytes::from_payload(std::make_unique<MappedPayload>(address, size));
}

void release_pages(const Bytes& mapped) {
  if (mapped.empty()) return;
  // Both maps are read-only, so no page holds anything the file does not.
  std::span<const uint8_t> bytes = mapped.deref();
  auto low = reinterpret_cast<uintptr_t>(bytes.data());
  uintptr_t high = low + bytes.size();
  if (mapped.payload().type_id() == MappedPayload::kind()) {
    high = (high + kPage - 1) / kPage * kPage;
  } else if (is_embedded(mapped)) {
    // A font's first and last pages may hold its neighbours' bytes too.
    low = (low + kPage - 1) / kPage * kPage;
    high = high / kPage * kPage;
  } else {
    return;
  }
  if (low < high) madvise(reinterpret_cast<void*>(low), high - low, MADV_DONTNEED);
}

}  // namespace runel::kit
