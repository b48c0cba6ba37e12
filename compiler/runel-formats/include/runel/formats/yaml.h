// YAML: reading one document into DataEvents, and YamlWriter, which listens to DataEvents and
// writes a block-style document.
//
// The reader reads YAML 1.2: libyaml first, which is quick but reads YAML 1.1, and libfyaml for
// what libyaml refuses; where both refuse, libyaml's message is given.
//
// The reader resolves plain scalars by the core schema (null, booleans, decimal, octal and
// hexadecimal integers, floats with .inf and .nan, everything else text), takes quoted scalars as
// text, honours the core tags and hands every other tag on as a tagged item. Anchors and aliases
// are expanded within a budget. Both keep their nesting on their own stacks. The writer owns its
// text; one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "runel/formats/data_events.h"
#include "runel/utils/result.h"

namespace runel::formats {

struct YamlError {
  std::string message;
  // Where the reader stopped: a byte offset and a 0-based line and column (in characters).
  struct Mark {
    uint64_t byte = 0, line = 0, column = 0;
  };
  std::optional<Mark> mark;
};

// An empty stream is one null; a second document is an error. Nesting deeper than `max_depth`
// fails with "recursion limit exceeded".
Result<void, YamlError> read_yaml(std::string_view text, DataEvents& events, size_t max_depth);

class YamlWriter final : public DataEvents {
 public:
  YamlWriter();
  ~YamlWriter() override;

  bool null() override;
  bool boolean(bool value) override;
  bool signed_int(int64_t value) override;
  bool unsigned_int(uint64_t value) override;
  bool signed_int128(__int128 value) override;
  bool unsigned_int128(unsigned __int128 value) override;
  // .inf, -.inf, .nan, or the shortest text that reads back the same.
  bool float64(double value) override;
  // Quoted wherever the plain text would read back as something else.
  bool text(std::string_view value) override;
  bool bytes(std::span<const uint8_t> value) override;
  bool begin_seq(std::optional<size_t> len) override;
  bool end_seq() override;
  bool begin_map(std::optional<size_t> len) override;
  bool key(std::string_view key) override;
  bool end_map() override;
  bool tagged(std::string_view tag) override;
  std::string_view error() const override { return m_error; }

  // The document, once its one top item is written.
  Result<std::string, std::string> finish();

  struct State;

 private:
  bool scalar(std::string_view text, bool plain);

  std::unique_ptr<State> m_state;
  std::string m_error;
};

}  // namespace runel::formats
