#include "runel/library/text/font/embedded.h"

#include <memory>
#include <vector>

#include "runel/assets/fonts.h"

namespace runel {

namespace {

// Bytes that live as long as the process: the payload only points at them.
class StaticPayload final : public BytesPayload {
 public:
  explicit StaticPayload(std::span<const uint8_t> data) : m_data(data) {}

  static u128 kind() { return static_cast<u128>(reinterpret_cast<uintptr_t>(&kTag)); }
  u128 type_id() const override { return kind(); }
  std::span<const uint8_t> as_bytes() const override { return m_data; }
  std::optional<std::string_view> as_text() const override { return std::nullopt; }

 private:
  static constexpr char kTag = 0;
  std::span<const uint8_t> m_data;
};

}  // namespace

std::span<const Bytes> embedded_fonts() {
  // Never destroyed: handles may outlive static destruction in other units.
  static const std::vector<Bytes>* fonts = [] {
    auto* list = new std::vector<Bytes>();
    for (const assets::FontFile& file : assets::fonts()) {
      list->push_back(Bytes::from_payload(std::make_unique<StaticPayload>(file.data)));
    }
    return list;
  }();
  return *fonts;
}

bool is_embedded(const Bytes& data) { return data.payload().type_id() == StaticPayload::kind(); }

}  // namespace runel
