// Values and the format-neutral items of structured data (formats::DataEvents), both ways: the
// one mapping that the JSON, TOML, YAML and CBOR loaders and encoders share.
//
// Reading: null is none, integers that fit 64 signed bits are ints and wider ones floats, maps are
// dictionaries (a repeated key keeps its first place and its last value), and a map that is a TOML
// date-time marker becomes a datetime. Writing: dictionaries and content are maps (content first
// names its element under "func"), arrays sequences, symbols their text, and every value without
// an item of its own its representation.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runel/formats/data_events.h"
#include "runel/library/foundations/value.h"

namespace runel {

// Listens to one reader's events and builds the one value they describe. Keeps its own stack,
// so nesting costs no recursion; the reader bounds the depth. What it builds stays within the
// engine's value budget: YAML aliases repeat nodes, so the size is not bounded by the input's.
class ValueBuilder final : public formats::DataEvents {
 public:
  ValueBuilder();
  ~ValueBuilder() override;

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
  // A tagged item has no value.
  bool tagged(std::string_view tag) override;
  std::string_view error() const override { return m_error; }

  // The value read; none when the events described nothing.
  Value finish() &&;

 private:
  struct Frame;
  bool put(Value value);
  // Counts `bytes` more against the budget; false, with the error set, past it.
  bool grow(uint64_t bytes);

  std::vector<Frame> m_stack;
  Value m_result;
  std::string m_error;
  uint64_t m_made = 0;  // about the bytes of what was built: its items and their text
};

// How a byte string reaches a writer: as such (CBOR), or as its representation "bytes(N)" for the
// text formats.
enum class BytesAs : uint8_t { Bytes, Repr };

// Writes `value` into `writer`, nested values with the same rules and without recursion. False
// when the writer refused an item; its `error()` says why.
bool serialize_value(const Value& value, formats::DataEvents& writer, BytesAs bytes);

}  // namespace runel
