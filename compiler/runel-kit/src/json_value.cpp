/*
 * Turns JSON text into a tree of values and looks things up in it. The reader sends events to a
 * builder, which keeps a stack of unfinished arrays and objects; each finished value goes into the
 * container on top of the stack, or becomes the result when the stack is empty. Scalars keep their
 * text in the wording that describe later returns, so numbers are not available as numbers.
 */
#include "runel/kit/json_value.h"

#include <fmt/format.h>

#include "runel/formats/json.h"

namespace runel::kit {

namespace {

// Builds the tree from the reader's events; the stack holds the open arrays and objects.
class TreeBuilder final : public formats::DataEvents {
 public:
  bool null() override { return put(JsonValue{}); }
  bool boolean(bool value) override { return put(scalar(JsonValue::Kind::Boolean, value ? "boolean `true`" : "boolean `false`")); }
  bool signed_int(int64_t value) override { return put(scalar(JsonValue::Kind::Number, fmt::format("integer `{}`", value))); }
  bool unsigned_int(uint64_t value) override { return put(scalar(JsonValue::Kind::Number, fmt::format("integer `{}`", value))); }
  // Integers this wide are described without their digits.
  bool signed_int128(__int128) override { return put(scalar(JsonValue::Kind::Number, "integer")); }
  bool unsigned_int128(unsigned __int128) override { return put(scalar(JsonValue::Kind::Number, "integer")); }
  bool float64(double value) override { return put(scalar(JsonValue::Kind::Number, fmt::format("floating point `{}`", value))); }
  bool text(std::string_view value) override { return put(scalar(JsonValue::Kind::String, std::string(value))); }
  bool bytes(std::span<const uint8_t>) override { return refuse("byte strings are not JSON"); }
  bool begin_seq(std::optional<size_t>) override { return open(JsonValue::Kind::Array); }
  bool end_seq() override { return close(); }
  bool begin_map(std::optional<size_t>) override { return open(JsonValue::Kind::Object); }
  bool key(std::string_view key) override {
    // The key waits in the slot of the innermost open object until its value is complete, which
    // may be many events later.
    m_keys.back() = std::string(key);
    return true;
  }
  bool end_map() override { return close(); }
  bool tagged(std::string_view) override { return true; }
  std::string_view error() const override { return m_error; }

  JsonValue take() && { return std::move(m_done); }

 private:
  static JsonValue scalar(JsonValue::Kind kind, std::string text) {
    JsonValue value;
    value.kind = kind;
    value.text = std::move(text);
    return value;
  }
  bool refuse(std::string text) {
    m_error = std::move(text);
    return false;
  }
  bool open(JsonValue::Kind kind) {
    JsonValue value;
    value.kind = kind;
    m_open.push_back(std::move(value));
    // Arrays get a key slot too, though they never use it, so that both stacks keep the same
    // height. In {"a":[1]} the array's blank slot sits above "a" and goes away with the array,
    // which leaves "a" on top for the finished array.
    m_keys.emplace_back();
    return true;
  }
  bool close() {
    // The container must leave both stacks before it is put, or it would be added to itself
    // instead of its parent.
    JsonValue value = std::move(m_open.back());
    m_open.pop_back();
    m_keys.pop_back();
    return put(std::move(value));
  }
  bool put(JsonValue value) {
    if (m_open.empty()) {
      m_done = std::move(value);
      return true;
    }
    JsonValue& parent = m_open.back();
    if (parent.kind == JsonValue::Kind::Array) {
      parent.items.push_back(std::move(value));
    } else {
      // Members are appended without looking for an equal key, so duplicates stay in the order
      // they were read.
      parent.members.push_back(JsonMember{std::move(m_keys.back()), std::move(value)});
    }
    return true;
  }

  std::vector<JsonValue> m_open;
  std::vector<std::string> m_keys;
  JsonValue m_done;
  std::string m_error;
};

}  // namespace

std::string JsonValue::describe() const {
  switch (kind) {
    case Kind::Null: return "null";
    case Kind::Boolean:
    case Kind::Number: return text;
    case Kind::String: return "string \"" + text + "\"";
    case Kind::Array: return "sequence";
    case Kind::Object: return "map";
  }
  return "map";
}

const JsonValue* JsonValue::last_member(std::string_view key) const {
  // Searching from the back lets the last duplicate win: for {"a":1,"a":2} the key "a" gives 2.
  for (auto member = members.rbegin(); member != members.rend(); ++member) {
    if (member->key == key) return &member->value;
  }
  return nullptr;
}

Result<JsonValue, std::string> parse_json_value(std::string_view text) {
  TreeBuilder builder;
  auto read = formats::read_json(text, builder, kMaxJsonRecordDepth);
  if (read.is_err()) return Err(read.error().message);
  return std::move(builder).take();
}

}  // namespace runel::kit
