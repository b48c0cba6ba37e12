// CBOR: decoding one data item into DataEvents, and CborWriter, which listens to DataEvents and
// encodes them.
//
// The decoder borrows the data and keeps its nesting on its own stack; the writer owns the bytes
// it builds. One thread at a time per writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "runel/formats/data_events.h"
#include "runel/utils/result.h"

namespace runel::formats {

// Decodes the first data item of `data`; whatever follows it is not read. Arrays and maps nested
// deeper than `max_depth` fail with "recursion limit exceeded". Keys must be text strings; tags
// other than the two bignums reach the listener as tagged items. The error texts: "IO error: ..."
// when the data ends inside an item, "syntax error" for a malformed one, and "invalid type: ..."
// for items that have no value.
Result<void, std::string> read_cbor(std::span<const uint8_t> data, DataEvents& events, size_t max_depth);

class CborWriter final : public DataEvents {
 public:
  CborWriter();

  bool null() override;
  bool boolean(bool value) override;
  // The shortest head for every integer and length.
  bool signed_int(int64_t value) override;
  bool unsigned_int(uint64_t value) override;
  bool signed_int128(__int128 value) override;
  bool unsigned_int128(unsigned __int128 value) override;
  // Half, single or double precision: the smallest that gives the same bits back.
  bool float64(double value) override;
  bool text(std::string_view value) override;
  bool bytes(std::span<const uint8_t> value) override;
  // Sequences and maps need their length: everything is written with definite lengths.
  bool begin_seq(std::optional<size_t> len) override;
  bool end_seq() override;
  bool begin_map(std::optional<size_t> len) override;
  bool key(std::string_view key) override;
  bool end_map() override;
  bool tagged(std::string_view tag) override;
  std::string_view error() const override { return m_error; }

  std::vector<uint8_t> take() && { return std::move(m_out); }

 private:
  void head(uint8_t major, uint64_t value);

  std::vector<uint8_t> m_out;
  std::string m_error;
};

}  // namespace runel::formats
