// JSON: reading a text into DataEvents, and JsonWriter, which listens to DataEvents and writes
// RFC 8259 text.
//
// The reader keeps nothing; the writer owns the text it builds. One thread at a time per writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runel/formats/data_events.h"
#include "runel/utils/result.h"

namespace runel::formats {

struct JsonError {
  // The fault's description and " at line L column C".
  std::string message;
  // 1-based; the column counts characters.
  uint64_t line = 1;
  uint64_t column = 1;
};

// Reads `text` as exactly one JSON value, with whitespace around it. Arrays and objects nested
// deeper than `max_depth` fail at the bracket that goes too deep. A NUL byte anywhere is a fault.
// A refused event ends the read with the listener's error, placed at the end of the text.
Result<void, JsonError> read_json(std::string_view text, DataEvents& events, size_t max_depth);

class JsonWriter final : public DataEvents {
 public:
  // How a float without a fraction is written: "2.0", so that a reader takes it for a float again,
  // or "2", for readers that hold every number as a double anyway.
  enum class WholeFloats : uint8_t { WithFraction, Bare };

  // `pretty`: every item and member on its own line, two spaces per level.
  explicit JsonWriter(bool pretty, WholeFloats whole_floats = WholeFloats::WithFraction);

  bool null() override;
  bool boolean(bool value) override;
  bool signed_int(int64_t value) override;
  bool unsigned_int(uint64_t value) override;
  bool signed_int128(__int128 value) override;
  bool unsigned_int128(unsigned __int128 value) override;
  // Shortest text that reads back the same; infinities and NaN become null.
  bool float64(double value) override;
  bool text(std::string_view value) override;
  // JSON has no byte strings.
  bool bytes(std::span<const uint8_t> value) override;
  bool begin_seq(std::optional<size_t> len) override;
  bool end_seq() override;
  bool begin_map(std::optional<size_t> len) override;
  bool key(std::string_view key) override;
  bool end_map() override;
  bool tagged(std::string_view tag) override;
  std::string_view error() const override { return m_error; }

  // Room for a text of about that many bytes, for a caller that knows roughly how long it gets.
  void reserve(size_t bytes) { m_out.reserve(bytes); }
  std::string take() && { return std::move(m_out); }

 private:
  void before_item();
  void newline();
  bool close(char bracket);

  struct Level {
    size_t items = 0;
  };
  std::string m_out;
  std::vector<Level> m_levels;
  bool m_pretty;
  WholeFloats m_whole_floats;
  bool m_after_key = false;
  std::string m_error;
};

// `text` as a JSON string literal, quotes included.
void write_json_string(std::string& out, std::string_view text);

}  // namespace runel::formats
