// DataEvents: the format-neutral items of structured data, as one stream of calls.
//
// A reader of JSON, TOML, YAML or CBOR calls these as it meets each item, and the value builder
// of the library listens; the value writer of the library calls them, and a format writer
// listens. Maps announce each entry's key before its value; `begin_*` and `end_*` nest like
// brackets. An event that the listener refuses returns false, after which nothing more is sent
// and `error()` says why.
//
// An interface only: nothing is owned, and a listener is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace runel::formats {

class DataEvents {
 public:
  virtual ~DataEvents() = default;

  virtual bool null() = 0;
  virtual bool boolean(bool value) = 0;
  virtual bool signed_int(int64_t value) = 0;
  virtual bool unsigned_int(uint64_t value) = 0;
  // Integers wider than 64 bits, as CBOR's bignums and the negative range below -2^63.
  virtual bool signed_int128(__int128 value) = 0;
  virtual bool unsigned_int128(unsigned __int128 value) = 0;
  virtual bool float64(double value) = 0;
  virtual bool text(std::string_view value) = 0;
  virtual bool bytes(std::span<const uint8_t> value) = 0;
  // `len`: the number of items or entries when the format says so beforehand.
  virtual bool begin_seq(std::optional<size_t> len) = 0;
  virtual bool end_seq() = 0;
  virtual bool begin_map(std::optional<size_t> len) = 0;
  virtual bool key(std::string_view key) = 0;
  virtual bool end_map() = 0;
  // An item marked with a format's own tag or variant name; the marked item follows.
  virtual bool tagged(std::string_view tag) = 0;

  // Why the last refused event was refused.
  virtual std::string_view error() const = 0;
};

}  // namespace runel::formats
