/*
 * Translates between CBOR bytes and DataEvents in both directions. The decoder reads one head at a
 * time in a loop and keeps open arrays and maps on `m_levels`, not on the call stack; a finished
 * item is counted against the innermost level, which may close several levels in a row. The writer
 * appends the bytes of each event straight to its output and never goes back, which is why lengths
 * have to be known when a container begins. Both sides share the half-precision conversion: the
 * writer decodes its candidate again to see whether it is exact.
 */
#include "runel/formats/cbor.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "runel/utils/utf8.h"

namespace runel::formats {

namespace {

using u128 = unsigned __int128;

// Exponent 0 means a subnormal, mantissa * 2^-24, without the implicit leading bit; other finite
// values add that bit as 1024. For 0x3C00 the exponent is 15 and the mantissa 0, so the result is
// 1024 * 2^-10 = 1. A NaN's payload is not kept.
double half_to_double(uint16_t half) {
  int exponent = (half >> 10) & 0x1F;
  int mantissa = half & 0x3FF;
  double value;
  if (exponent == 0) {
    value = std::ldexp(mantissa, -24);
  } else if (exponent == 31) {
    value = mantissa == 0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
  } else {
    value = std::ldexp(mantissa + 1024, exponent - 25);
  }
  // `copysign` also sets the sign of a zero or a NaN: 0x8000 becomes -0.0.
  return (half & 0x8000) ? std::copysign(value, -1.0) : std::copysign(value, 1.0);
}

// A half whose value is near `f`; the caller checks that it is exact.
uint16_t float_to_half(float f) {
  uint32_t x = std::bit_cast<uint32_t>(f);
  auto sign = static_cast<uint16_t>((x >> 16) & 0x8000);
  int exponent = static_cast<int>((x >> 23) & 0xFF);
  uint32_t mantissa = x & 0x7FFFFF;
  // The bit 0x200 keeps a NaN from turning into an infinity when its upper mantissa bits are all
  // zero.
  if (exponent == 255) return sign | 0x7C00 | (mantissa ? 0x200 | (mantissa >> 13) : 0);
  // Moves the exponent from the bias of a single (127) to that of a half (15).
  int e = exponent - 127 + 15;
  if (e >= 31) return sign | 0x7C00;
  if (e <= 0) {
    if (e < -10) return sign;
    // A subnormal half has no implicit bit, so the single's bit is made explicit and shifted into
    // place. For 2^-15, e is 0 and 0x800000 >> 14 gives 512, and 512 * 2^-24 is 2^-15 again.
    return sign | static_cast<uint16_t>((mantissa | 0x800000) >> (14 - e));
  }
  // The low 13 mantissa bits are cut off, not rounded; a value that needed them fails the caller's
  // comparison.
  return sign | static_cast<uint16_t>(e << 10) | static_cast<uint16_t>(mantissa >> 13);
}

class Decoder {
 public:
  Decoder(std::span<const uint8_t> data, DataEvents& events, size_t max_depth)
      : m_data(data), m_events(events), m_max_depth(max_depth) {}

  Result<void, std::string> run();

 private:
  // An array or map being read: what is left of it (none: until a break), and for a map whether
  // a key comes next.
  struct Level {
    bool is_map = false;
    // For a map this counts entries, not keys and values separately.
    std::optional<uint64_t> left;
    bool want_key = true;
  };

  Result<uint8_t, std::string> byte() {
    if (m_pos >= m_data.size()) return Err(std::string("IO error: unexpected end of data"));
    return m_data[m_pos++];
  }
  // The argument of a head with the additional information `info`; none for an indefinite length.
  Result<std::optional<uint64_t>, std::string> argument(uint8_t info);
  // The bytes of a definite or indefinite string of the major type `major`.
  Result<std::span<const uint8_t>, std::string> string_bytes(uint8_t major, uint8_t info);
  // One item; false from the listener ends with its message.
  Result<void, std::string> item();
  Result<void, std::string> refused() { return Err(std::string(m_events.error())); }
  // Counts one finished item against the open level; closes levels that are full.
  Result<void, std::string> finished();

  std::span<const uint8_t> m_data;
  // Never passes `m_data.size()`, so the subtraction `m_data.size() - m_pos` in the length checks
  // cannot wrap.
  size_t m_pos = 0;
  DataEvents& m_events;
  size_t m_max_depth;
  std::vector<Level> m_levels;
  // Indefinite strings are joined here; short ones reuse it.
  std::vector<uint8_t> m_scratch;
};

// Values below 24 are the argument itself; 24 to 27 say that 1, 2, 4 or 8 big-endian bytes follow;
// 28 to 30 are malformed. With info 25 and the bytes 01 00, n is 2 and the result 256.
Result<std::optional<uint64_t>, std::string> Decoder::argument(uint8_t info) {
  if (info < 24) return std::optional<uint64_t>(info);
  if (info == 31) return std::optional<uint64_t>();
  if (info > 27) return Err(std::string("syntax error"));
  size_t n = size_t{1} << (info - 24);
  if (m_data.size() - m_pos < n) {
    m_pos = m_data.size();
    return Err(std::string("IO error: unexpected end of data"));
  }
  uint64_t value = 0;
  for (size_t i = 0; i < n; i++) value = value << 8 | m_data[m_pos++];
  return std::optional<uint64_t>(value);
}

// The result points into `m_data` for a definite string and into `m_scratch` for an indefinite
// one. The next indefinite string overwrites the latter, so a listener that keeps the bytes must
// copy them.
Result<std::span<const uint8_t>, std::string> Decoder::string_bytes(uint8_t major, uint8_t info) {
  std::optional<uint64_t> len = RUNEL_TRY(argument(info));
  if (len) {
    // Checked before anything is taken: a length beyond the data never allocates.
    if (*len > m_data.size() - m_pos) {
      m_pos = m_data.size();
      return Err(std::string("IO error: unexpected end of data"));
    }
    std::span<const uint8_t> bytes = m_data.subspan(m_pos, *len);
    m_pos += *len;
    return bytes;
  }
  m_scratch.clear();
  for (;;) {
    uint8_t initial = RUNEL_TRY(byte());
    // Tested before the chunk check, which would reject the break as a wrong major type.
    if (initial == 0xFF) break;
    // Chunks are definite strings of the same type.
    if ((initial >> 5) != major || (initial & 0x1F) == 31) return Err(std::string("syntax error"));
    std::optional<uint64_t> chunk = RUNEL_TRY(argument(initial & 0x1F));
    // `*chunk` has a value, because the only info without one, 31, was refused above.
    if (*chunk > m_data.size() - m_pos) {
      m_pos = m_data.size();
      return Err(std::string("IO error: unexpected end of data"));
    }
    m_scratch.insert(m_scratch.end(), m_data.begin() + m_pos, m_data.begin() + m_pos + *chunk);
    m_pos += *chunk;
  }
  return std::span<const uint8_t>(m_scratch);
}

// Closing a container finishes an item of the level around it, hence the loop. In A1 61 61 81 01,
// that is {"a": [1]}, the 1 takes the array's `left` to 0 and sends `end_seq`; the next round
// counts the array as the map's value and sends `end_map`.
Result<void, std::string> Decoder::finished() {
  while (!m_levels.empty()) {
    Level& level = m_levels.back();
    if (level.is_map) {
      // A key only flips the flag; the entry is counted once its value is finished.
      level.want_key = !level.want_key;
      if (!level.want_key) return {};  // the value is still to come
    }
    if (!level.left) return {};
    if (--*level.left > 0) return {};
    bool is_map = level.is_map;
    m_levels.pop_back();
    if (!(is_map ? m_events.end_map() : m_events.end_seq())) return refused();
  }
  return {};
}

Result<void, std::string> Decoder::item() {
  uint8_t initial = RUNEL_TRY(byte());
  uint8_t major = initial >> 5, info = initial & 0x1F;
  // Taken before the item is read, since `finished()` flips `want_key`.
  bool key = !m_levels.empty() && m_levels.back().is_map && m_levels.back().want_key;

  if (initial == 0xFF) {
    // A break closes an indefinite array, or a map between its entries.
    if (m_levels.empty() || m_levels.back().left || (m_levels.back().is_map && !key)) {
      return Err(std::string("invalid type: break, expected non-break"));
    }
    bool is_map = m_levels.back().is_map;
    m_levels.pop_back();
    if (!(is_map ? m_events.end_map() : m_events.end_seq())) return refused();
    // The closed container is one item of the level around it.
    return finished();
  }

  if (key && major != 3) {
    static constexpr const char* kFound[] = {"integer",  "integer", "bytes", "string",
                                             "sequence", "map",     "enum",  "simple"};
    return Err("invalid type: " + std::string(kFound[major]) + ", expected str");
  }

  switch (major) {
    case 0:
    case 1: {
      std::optional<uint64_t> value = RUNEL_TRY(argument(info));
      if (!value) return Err(std::string("syntax error"));
      // The argument n stands for -1 - n, which reaches down to -2^64 and so needs more than 64
      // bits.
      bool ok = major == 0 ? m_events.unsigned_int(*value) : m_events.signed_int128(-1 - static_cast<__int128>(*value));
      if (!ok) return refused();
      return finished();
    }
    case 2: {
      std::span<const uint8_t> bytes = RUNEL_TRY(string_bytes(2, info));
      if (!m_events.bytes(bytes)) return refused();
      return finished();
    }
    case 3: {
      std::span<const uint8_t> bytes = RUNEL_TRY(string_bytes(3, info));
      std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      if (validate_utf8(text).is_err()) return Err(std::string("syntax error"));
      if (!(key ? m_events.key(text) : m_events.text(text))) return refused();
      return finished();
    }
    case 4:
    case 5: {
      std::optional<uint64_t> len = RUNEL_TRY(argument(info));
      // Checked before the listener hears of the container, and for empty ones too: a `max_depth`
      // of 0 refuses every array and map.
      if (m_levels.size() >= m_max_depth) return Err(std::string("recursion limit exceeded"));
      bool is_map = major == 5;
      // A stated length is not trusted for reserving: the data may end long before.
      if (!(is_map ? m_events.begin_map(std::nullopt) : m_events.begin_seq(std::nullopt))) return refused();
      // An empty container must be closed here and not pushed: `finished()` decrements `left`
      // before testing it, so a 0 would wrap.
      if (len && *len == 0) {
        if (!(is_map ? m_events.end_map() : m_events.end_seq())) return refused();
        return finished();
      }
      // Returns without `finished()`, as the container counts as an item only when it closes.
      m_levels.push_back({is_map, len, true});
      return {};
    }
    case 6: {
      std::optional<uint64_t> tag = RUNEL_TRY(argument(info));
      if (!tag) return Err(std::string("syntax error"));
      // Bignums of at most 16 bytes are integers; every other tag has no value.
      if ((*tag == 2 || *tag == 3) && m_pos < m_data.size() && (m_data[m_pos] >> 5) == 2 &&
          (m_data[m_pos] & 0x1F) != 31) {
        size_t start = m_pos;
        uint8_t head = RUNEL_TRY(byte());
        std::span<const uint8_t> bytes = RUNEL_TRY(string_bytes(2, head & 0x1F));
        if (bytes.size() <= 16) {
          u128 magnitude = 0;
          // Big-endian like the heads: C2 42 01 00 is 256, and an empty byte string gives 0.
          for (uint8_t b : bytes) magnitude = magnitude << 8 | b;
          bool ok;
          if (*tag == 2) {
            ok = m_events.unsigned_int128(magnitude);
          } else {
            // The largest magnitude let through, 2^127 - 1, gives -2^127, the lowest value of a
            // signed 128-bit integer.
            if (magnitude >> 127) return Err(std::string("integer too large"));
            ok = m_events.signed_int128(-1 - static_cast<__int128>(magnitude));
          }
          if (!ok) return refused();
          return finished();
        }
        m_pos = start;
      }
      // If the listener refuses the tag, its own message is returned; if it accepts, the read
      // still ends here, before the marked item is decoded.
      if (!m_events.tagged("enum")) return refused();
      return Err(std::string("invalid type: enum, expected a Runel value"));
    }
    default:
      break;
  }

  // Major type 7: simple values and floats.
  bool ok;
  // 20 and 21 are false and true; 22 (null) and 23 (undefined) both become null.
  if (info == 20 || info == 21) {
    ok = m_events.boolean(info == 21);
  } else if (info == 22 || info == 23) {
    ok = m_events.null();
  } else if (info >= 25 && info <= 27) {
    uint64_t bits = *RUNEL_TRY(argument(info));
    double value = info == 25   ? half_to_double(static_cast<uint16_t>(bits))
                   : info == 26 ? static_cast<double>(std::bit_cast<float>(static_cast<uint32_t>(bits)))
                                : std::bit_cast<double>(bits);
    ok = m_events.float64(value);
  } else if (info == 24) {
    // Reads the value byte first, so data that ends here reports the IO error and not an invalid
    // type.
    RUNEL_TRY(byte());
    return Err(std::string("invalid type: simple, expected known simple value"));
  } else if (info < 20) {
    return Err(std::string("invalid type: simple, expected known simple value"));
  } else {
    return Err(std::string("syntax error"));
  }
  if (!ok) return refused();
  return finished();
}

Result<void, std::string> Decoder::run() {
  // The body runs at least once, so empty data fails with the IO error. An item that opens a
  // container leaves a level behind, and the loop goes on until that is closed.
  do {
    RUNEL_TRY(item());
  } while (!m_levels.empty());
  return {};
}

}  // namespace

Result<void, std::string> read_cbor(std::span<const uint8_t> data, DataEvents& events, size_t max_depth) {
  return Decoder(data, events, max_depth).run();
}

CborWriter::CborWriter() { m_out.reserve(128); }

// Picks the smallest form that holds `value`: for major 0, 23 is the single byte 17, while 500
// needs two bytes and becomes 19 01 F4.
void CborWriter::head(uint8_t major, uint64_t value) {
  uint8_t m = static_cast<uint8_t>(major << 5);
  if (value < 24) {
    m_out.push_back(m | static_cast<uint8_t>(value));
    return;
  }
  int n = value <= 0xFF ? 1 : value <= 0xFFFF ? 2 : value <= 0xFFFFFFFF ? 4 : 8;
  m_out.push_back(m | static_cast<uint8_t>(n == 1 ? 24 : n == 2 ? 25 : n == 4 ? 26 : 27));
  for (int i = n - 1; i >= 0; i--) m_out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

bool CborWriter::null() {
  m_out.push_back(0xF6);
  return true;
}

bool CborWriter::boolean(bool value) {
  m_out.push_back(value ? 0xF5 : 0xF4);
  return true;
}

bool CborWriter::signed_int(int64_t value) {
  if (value >= 0) {
    head(0, static_cast<uint64_t>(value));
  } else {
    // CBOR stores a negative number as -1 - value, so -500 is written as 499. This cannot
    // overflow: INT64_MIN gives 2^63 - 1.
    head(1, static_cast<uint64_t>(-1 - value));
  }
  return true;
}

bool CborWriter::unsigned_int(uint64_t value) {
  head(0, value);
  return true;
}

bool CborWriter::signed_int128(__int128 value) {
  if (value >= 0) return unsigned_int128(static_cast<u128>(value));
  __int128 stored = -1 - value;
  // Heads carry at most 64 bits, so -2^64 is the lowest integer written; no bignum is produced,
  // although the decoder reads them.
  if (stored > std::numeric_limits<uint64_t>::max()) {
    m_error = "integer too large";
    return false;
  }
  head(1, static_cast<uint64_t>(stored));
  return true;
}

bool CborWriter::unsigned_int128(unsigned __int128 value) {
  if (value > std::numeric_limits<uint64_t>::max()) {
    m_error = "integer too large";
    return false;
  }
  head(0, static_cast<uint64_t>(value));
  return true;
}

// Compares bits and not values, so -0.0 keeps its sign and a NaN is shortened only if its payload
// survives. 1.5 becomes F9 3E 00, 100000 is too large for a half and takes a single, and 0.1 needs
// all eight bytes.
bool CborWriter::float64(double value) {
  uint64_t bits = std::bit_cast<uint64_t>(value);
  auto single = static_cast<float>(value);
  if (std::bit_cast<uint64_t>(static_cast<double>(single)) == bits) {
    uint16_t half = float_to_half(single);
    if (std::bit_cast<uint64_t>(half_to_double(half)) == bits) {
      m_out.push_back(0xF9);
      m_out.push_back(static_cast<uint8_t>(half >> 8));
      m_out.push_back(static_cast<uint8_t>(half));
      return true;
    }
    uint32_t b = std::bit_cast<uint32_t>(single);
    m_out.push_back(0xFA);
    for (int i = 3; i >= 0; i--) m_out.push_back(static_cast<uint8_t>(b >> (8 * i)));
    return true;
  }
  m_out.push_back(0xFB);
  for (int i = 7; i >= 0; i--) m_out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  return true;
}

bool CborWriter::text(std::string_view value) {
  head(3, value.size());
  m_out.insert(m_out.end(), value.begin(), value.end());
  return true;
}

bool CborWriter::bytes(std::span<const uint8_t> value) {
  head(2, value.size());
  m_out.insert(m_out.end(), value.begin(), value.end());
  return true;
}

// The length goes into the head ahead of the items, so it must be known now.
bool CborWriter::begin_seq(std::optional<size_t> len) {
  if (!len) {
    m_error = "a sequence of unknown length";
    return false;
  }
  head(4, *len);
  return true;
}

bool CborWriter::begin_map(std::optional<size_t> len) {
  if (!len) {
    m_error = "a map of unknown length";
    return false;
  }
  head(5, *len);
  return true;
}

bool CborWriter::key(std::string_view key) { return text(key); }
// Nothing marks the end, since the head already gave the count; the caller must send exactly that
// many items.
bool CborWriter::end_seq() { return true; }
bool CborWriter::end_map() { return true; }

bool CborWriter::tagged(std::string_view tag) {
  m_error = "cannot write the tagged item " + std::string(tag);
  return false;
}

}  // namespace runel::formats
