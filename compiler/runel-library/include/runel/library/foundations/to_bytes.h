// ToBytes: what the `bytes` constructor accepts. A string (a symbol gives its text) gives its UTF-8
// bytes, bytes stay as they are, and an array gives one byte per item, each an integer from 0 to 255
// ("number must be between 0 and 255" otherwise; other items fail naming integer). Anything else
// fails naming str, array and bytes.
//
// AssetData: the data of a bundle asset, a string's UTF-8 text or bytes as they are; anything else
// fails naming str and bytes. As a value it is its bytes.
#pragma once

#include <string>

#include "runel/library/diag.h"
#include "runel/library/foundations/bytes.h"
#include "runel/library/foundations/cast.h"

namespace runel {

struct ToBytes {
  Bytes v;
};

template <>
struct Reflect<ToBytes> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<ToBytes> {
  static HintedResult<ToBytes> from_value(Value v);
};

struct AssetData {
  Bytes bytes;

  void hash(StableHasher& h) const { bytes.hash(h); }
  std::string debug() const { return bytes.debug(); }
  friend bool operator==(const AssetData&, const AssetData&) = default;
};

template <>
struct Reflect<AssetData> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<AssetData> {
  static HintedResult<AssetData> from_value(Value v);
};
template <>
struct IntoValue<AssetData> {
  static Value into_value(AssetData v) { return Value(std::move(v.bytes)); }
};

}  // namespace runel
