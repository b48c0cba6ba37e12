/*
 * Turns a stream of value events into JSON text, appended to m_out as the events arrive. Values
 * and keys first go through before_item, which places commas and indentation from the stack of
 * open containers in m_levels. Calls must therefore nest properly: a key before each member's
 * value, and an end for each begin. Events that JSON has no form for set m_error and return false.
 */
#include <charconv>
#include <cmath>
#include <string>

#include "number_text.h"
#include "runel/formats/json.h"

namespace runel::formats {

void write_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  size_t run = 0;
  for (size_t i = 0; i < text.size(); i++) {
    // Without the unsigned cast, bytes of 0x80 and up could compare as negative and be escaped; as
    // it is, UTF-8 sequences pass through unchanged.
    auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    // Copies the pending stretch of plain bytes in one go, then starts the next stretch behind the
    // escaped byte. For a"b this appends a, then the escape; the append after the loop adds b.
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(text.data() + run, text.size() - run);
  out += '"';
}

JsonWriter::JsonWriter(bool pretty, WholeFloats whole_floats) : m_pretty(pretty), m_whole_floats(whole_floats) {
  m_out.reserve(128);
}

void JsonWriter::newline() {
  m_out += '\n';
  m_out.append(2 * m_levels.size(), ' ');
}

// Separates an item from the one before it; a member's value follows its key directly.
void JsonWriter::before_item() {
  // The key has already written the comma and indentation for this member, and its value must not
  // count as a second item.
  if (m_after_key) {
    m_after_key = false;
    return;
  }
  if (m_levels.empty()) return;
  // The count is tested before it grows, so the first item gets no comma; close later reads it to
  // tell an empty container.
  if (m_levels.back().items++ > 0) m_out += ',';
  if (m_pretty) newline();
}

bool JsonWriter::null() {
  before_item();
  m_out += "null";
  return true;
}

bool JsonWriter::boolean(bool value) {
  before_item();
  m_out += value ? "true" : "false";
  return true;
}

bool JsonWriter::signed_int(int64_t value) {
  before_item();
  append_integer(m_out, value);
  return true;
}

bool JsonWriter::unsigned_int(uint64_t value) {
  before_item();
  append_integer(m_out, value);
  return true;
}

bool JsonWriter::signed_int128(__int128 value) {
  before_item();
  append_integer128(m_out, value);
  return true;
}

bool JsonWriter::unsigned_int128(unsigned __int128 value) {
  before_item();
  append_unsigned128(m_out, value);
  return true;
}

bool JsonWriter::float64(double value) {
  before_item();
  // JSON has no NaN or infinity.
  if (!std::isfinite(value)) {
    m_out += "null";
  } else if (m_whole_floats == WholeFloats::Bare) {
    // With Bare, 2.0 is written as 2; otherwise it is 2.0, which keeps it recognizable as a float.
    append_shortest_float(m_out, value);
  } else {
    append_float(m_out, value);
  }
  return true;
}

bool JsonWriter::text(std::string_view value) {
  before_item();
  write_json_string(m_out, value);
  return true;
}

bool JsonWriter::bytes(std::span<const uint8_t>) {
  m_error = "cannot write a byte string as JSON";
  return false;
}

bool JsonWriter::begin_seq(std::optional<size_t>) {
  before_item();
  m_out += '[';
  m_levels.push_back({});
  return true;
}

bool JsonWriter::begin_map(std::optional<size_t>) {
  before_item();
  m_out += '{';
  m_levels.push_back({});
  return true;
}

bool JsonWriter::key(std::string_view key) {
  before_item();
  write_json_string(m_out, key);
  m_out += m_pretty ? ": " : ":";
  m_after_key = true;
  return true;
}

bool JsonWriter::close(char bracket) {
  // The count must be read before the level is popped, and the pop must come before newline so
  // that the bracket lines up with the parent's indentation. An empty container stays on one line,
  // as [] or {}.
  size_t items = m_levels.back().items;
  m_levels.pop_back();
  if (m_pretty && items > 0) newline();
  m_out += bracket;
  return true;
}

bool JsonWriter::end_seq() { return close(']'); }
bool JsonWriter::end_map() { return close('}'); }

bool JsonWriter::tagged(std::string_view tag) {
  m_error = "cannot write the tagged item " + std::string(tag) + " as JSON";
  return false;
}

}  // namespace runel::formats
