// TomlWriter: listens to DataEvents and writes a TOML document.
//
// The items are collected first, since a table's plain values must come before its [tables] and
// [[arrays of tables]]. The top item must be a map. A null entry of a map is left out; a null
// anywhere else, a byte string or a tagged item is refused, and so is nesting deeper than 512.
// Owns what it collected; one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runel/formats/data_events.h"
#include "runel/utils/result.h"

namespace runel::formats {

class TomlWriter final : public DataEvents {
 public:
  static constexpr size_t kMaxDepth = 512;

  TomlWriter();
  ~TomlWriter() override;

  bool null() override;
  bool boolean(bool value) override;
  bool signed_int(int64_t value) override;
  bool unsigned_int(uint64_t value) override;
  bool signed_int128(__int128 value) override;
  bool unsigned_int128(unsigned __int128 value) override;
  bool float64(double value) override;
  bool text(std::string_view value) override;
  bool bytes(std::span<const uint8_t> value) override;
  bool begin_seq(std::optional<size_t> len) override;
  bool end_seq() override;
  bool begin_map(std::optional<size_t> len) override;
  bool key(std::string_view key) override;
  bool end_map() override;
  bool tagged(std::string_view tag) override;
  std::string_view error() const override { return m_error; }

  // The document, once the top map has ended. `pretty`: arrays of plain values one item a line.
  Result<std::string, std::string> finish(bool pretty) const;

  struct Node;

 private:
  bool add(Node node);
  bool refuse(std::string message);

  std::unique_ptr<Node> m_root;
  std::vector<Node*> m_open;
  bool m_pending_null_key = false;
  std::string m_error;
};

}  // namespace runel::formats
