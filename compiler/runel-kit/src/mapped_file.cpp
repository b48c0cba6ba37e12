#include "runel/kit/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace runel::kit {

namespace {

class MappedPayload final : public BytesPayload {
 public:
  MappedPayload(void* address, size_t size) : m_address(address), m_size(size) {}
  ~MappedPayload() override { munmap(m_address, m_size); }

  u128 type_id() const override { return static_cast<u128>(reinterpret_cast<uintptr_t>(&kTag)); }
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

}  // namespace runel::kit
