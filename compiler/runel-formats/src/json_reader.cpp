// The one source that reads JSON with nlohmann-json: its SAX parser drives DataEvents, so no
// document tree is ever built. The parser keeps its nesting on its own stack; the depth limit is
// ours.
#define JSON_NOEXCEPTION 1
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <string>

#include "runel/formats/json.h"
#include "runel/utils/utf8.h"

namespace runel::formats {

namespace {

using Json = nlohmann::json;

// The 1-based line and column (in characters) of the byte at `pos`.
JsonError at(std::string_view text, size_t pos, std::string description) {
  pos = std::min(pos, text.size());
  std::string_view before = text.substr(0, pos);
  size_t line_start = before.rfind('\n');
  line_start = line_start == std::string_view::npos ? 0 : line_start + 1;
  uint64_t line = 1 + std::count(before.begin(), before.end(), '\n');
  uint64_t column = 1;
  for (size_t i = line_start; i < pos; i++) {
    if ((static_cast<uint8_t>(text[i]) & 0xC0) != 0x80) column++;
  }
  JsonError error;
  error.message = std::move(description) + " at line " + std::to_string(line) + " column " + std::to_string(column);
  error.line = line;
  error.column = column;
  return error;
}

// The parser's text is "[json.exception.parse_error.101] parse error at line 1, column 8: what;
// last read: 'token'" or "[json.exception.out_of_range.406] number overflow parsing 'token'": keep
// what follows the prefixes, with a long token cut short (an unterminated string of megabytes is
// all token).
std::string description_of(std::string_view what) {
  if (what.starts_with("[json.exception.")) {
    size_t end = what.find("] ");
    if (end != std::string_view::npos) what = what.substr(end + 2);
  }
  if (what.starts_with("parse error")) {
    size_t colon = what.find(": ");
    if (colon != std::string_view::npos) what = what.substr(colon + 2);
  }
  constexpr std::string_view kLastRead = "last read: '";
  size_t token = what.find(kLastRead);
  token = token == std::string_view::npos ? what.find('\'') : token + kLastRead.size() - 1;
  constexpr size_t kMaxToken = 40;
  if (token == std::string_view::npos || what.size() - token <= kMaxToken + 2) return std::string(what);
  size_t cut = token + 1 + kMaxToken;
  while (cut > 0 && (static_cast<uint8_t>(what[cut]) & 0xC0) == 0x80) cut--;
  return std::string(what.substr(0, cut)) + "...'";
}

// The parser quotes the bytes it read, which may not be UTF-8; messages are text.
std::string lossy(std::string_view bytes) {
  std::string out;
  while (!bytes.empty()) {
    auto valid = validate_utf8(bytes);
    if (valid.is_ok()) {
      out += bytes;
      break;
    }
    size_t good = valid.error().valid_up_to;
    out += bytes.substr(0, good);
    out += "\uFFFD";
    bytes.remove_prefix(good + valid.error().error_len.value_or(bytes.size() - good));
  }
  return out;
}

class Sax {
 public:
  Sax(DataEvents& events, size_t max_depth) : m_events(events), m_max_depth(max_depth) {}

  bool null() { return m_events.null(); }
  bool boolean(bool value) { return m_events.boolean(value); }
  bool number_integer(Json::number_integer_t value) { return m_events.signed_int(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return m_events.unsigned_int(value); }
  bool number_float(Json::number_float_t value, const Json::string_t&) { return m_events.float64(value); }
  bool string(Json::string_t& value) { return m_events.text(value); }
  bool binary(Json::binary_t& value) { return m_events.bytes(value); }
  bool start_object(size_t) { return enter() && m_events.begin_map(std::nullopt); }
  bool key(Json::string_t& key) { return m_events.key(key); }
  bool end_object() {
    m_depth--;
    return m_events.end_map();
  }
  bool start_array(size_t) { return enter() && m_events.begin_seq(std::nullopt); }
  bool end_array() {
    m_depth--;
    return m_events.end_seq();
  }
  bool parse_error(size_t position, const std::string&, const nlohmann::detail::exception& ex) {
    m_parse_error = lossy(description_of(ex.what()));
    m_position = position > 0 ? position - 1 : 0;
    return false;
  }

  bool too_deep() const { return m_too_deep; }
  const std::optional<std::string>& parse_error_text() const { return m_parse_error; }
  size_t position() const { return m_position; }

 private:
  bool enter() {
    if (++m_depth <= m_max_depth) return true;
    m_too_deep = true;
    return false;
  }

  DataEvents& m_events;
  size_t m_max_depth;
  size_t m_depth = 0;
  bool m_too_deep = false;
  std::optional<std::string> m_parse_error;
  size_t m_position = 0;
};

// Where the first bracket past `max_depth` opens; the text up to it has read fine.
size_t deepest_bracket(std::string_view text, size_t max_depth) {
  size_t depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); i++) {
    char c = text[i];
    if (in_string) {
      if (c == '\\') {
        i++;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > max_depth) return i;
    } else if (c == ']' || c == '}') {
      depth--;
    }
  }
  return text.size();
}

}  // namespace

Result<void, JsonError> read_json(std::string_view text, DataEvents& events, size_t max_depth) {
  // The parser takes a NUL byte for the end of the text; the text goes on after it.
  // An empty view may have no data at all, which memchr must not see.
  const char* nul = text.empty() ? nullptr : static_cast<const char*>(std::memchr(text.data(), 0, text.size()));
  std::string_view parsed = nul ? text.substr(0, nul - text.data()) : text;
  Sax sax(events, max_depth);
  bool ok = Json::sax_parse(parsed.begin(), parsed.end(), &sax, nlohmann::detail::input_format_t::json, true);
  if (ok) {
    if (nul) return Err(at(text, parsed.size(), "syntax error while parsing value - unexpected NUL byte"));
    return {};
  }
  if (sax.parse_error_text()) {
    // The end of the text before a NUL byte is that byte.
    return Err(at(text, sax.position(), *sax.parse_error_text()));
  }
  if (sax.too_deep()) {
    return Err(
        at(text, deepest_bracket(text, max_depth), "exceeded the nesting limit of " + std::to_string(max_depth)));
  }
  return Err(at(text, text.size(), std::string(events.error())));
}

}  // namespace runel::formats
