// JsonValue: one parsed JSON value as a small tree, for the package records that arrive as JSON.
//
// Owns its texts and children; a copy copies the whole tree. Object members keep the text's order
// and its repeated keys, so that a reader can tell a repeat from a single key. Plain data: any
// thread may read a value that nobody changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runel/utils/result.h"

namespace runel::kit {

struct JsonMember;

struct JsonValue {
  enum class Kind : uint8_t { Null, Boolean, Number, String, Array, Object };
  Kind kind = Kind::Null;
  // The text of a string; for a boolean or number, the word a message names it by
  // ("boolean `true`", "integer `1`", "floating point `1.5`").
  std::string text;
  std::vector<JsonValue> items;
  std::vector<JsonMember> members;

  // How a message names the value when its type is wrong: "string \"a\"", "integer `1`",
  // "sequence", "map", "null".
  std::string describe() const;
  // The value of the last member named `key`, as a reader that keeps one value per key sees it.
  const JsonValue* last_member(std::string_view key) const;
};

// One member of an object. A type of its own: a pair with the value type, incomplete inside the
// value's own definition, is refused by some standard libraries.
struct JsonMember {
  std::string key;
  JsonValue value;
};

// Objects and arrays may nest this deep; one more level is unreadable.
inline constexpr size_t kMaxJsonRecordDepth = 127;

// `text` as exactly one JSON value; the reader's message on a fault.
Result<JsonValue, std::string> parse_json_value(std::string_view text);

}  // namespace runel::kit
