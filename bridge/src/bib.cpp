// The bibliography pane's entry: a BibTeX text's entries as JSON, each with its place in UTF-16
// units and every field's value as written, read by the bibliography reader's raw level.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "c_results.h"
#include "runel/bib/biblatex.h"
#include "runel/formats/json.h"
#include "runel/utils/utf8.h"
#include "runel_bridge.h"

namespace runel::bridge {

namespace {

bool is_bib_blank(unsigned char c) {
  return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ' || c == 0x85 || c == 0xA0;
}

// True where a character starts and at or past the end of the text, so a slice between two such
// places splits no character.
bool bib_char_boundary(std::string_view text, size_t at) {
  return at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

// The end of an entry just past its closing brace; none when another byte comes first.
std::optional<size_t> entry_end(std::string_view text, const bib::RawEntry& entry) {
  // The range has to start at the "@" and stop before the closing brace. In "@book{a, x={1} }" a
  // range ending at 14 skips the blank there, meets the brace at 15 and gives 16.
  if (entry.range.start >= text.size() || text[entry.range.start] != '@') return std::nullopt;
  size_t at = entry.range.end;
  if (at >= text.size()) return std::nullopt;
  while (at < text.size() && is_bib_blank(static_cast<unsigned char>(text[at]))) ++at;
  if (at >= text.size() || text[at] != '}') return std::nullopt;
  return at + 1;
}

// UTF-16 offsets of byte positions asked in rising order, counted in one pass over the text.
class ForwardUtf16 {
 public:
  explicit ForwardUtf16(std::string_view text) : m_text(text) {}
  uint64_t at(size_t byte) {
    // A position behind the last one restarts the count from the beginning: the answer stays right
    // but costs another pass.
    if (byte < m_byte) {
      m_byte = 0;
      m_units = 0;
    }
    for (size_t end = std::min(byte, m_text.size()); m_byte < end; ++m_byte) {
      auto c = static_cast<unsigned char>(m_text[m_byte]);
      // Units are added at a character's first byte, two for a four-byte character, which needs a
      // surrogate pair. "aé😀" has 7 bytes and counts 1 + 1 + 2 = 4.
      if ((c & 0xC0) != 0x80) m_units += c >= 0xF0 ? 2 : 1;
    }
    return m_units;
  }

 private:
  std::string_view m_text;
  size_t m_byte = 0;
  uint64_t m_units = 0;
};

std::string_view raw_value(std::string_view text, bib::ByteRange range) {
  size_t end = std::min(range.end, text.size());
  // An empty or reversed range, or one that would cut a character, gives an empty value, so the
  // JSON writer gets no broken UTF-8.
  if (range.start >= end || !bib_char_boundary(text, range.start) || !bib_char_boundary(text, end)) return {};
  return text.substr(range.start, end - range.start);
}

std::optional<std::string> bib_entries_json(std::string_view text) {
  bib::RawBibliography parsed = bib::parse_raw_bib(text);
  // One error, or one entry without a clear end below, voids the whole answer; a partial list is
  // not returned.
  if (!parsed.errors.empty()) return std::nullopt;
  ForwardUtf16 utf16(text);
  formats::JsonWriter json(false);
  json.reserve(text.size() + 64);
  json.begin_seq(parsed.entries.size());
  for (const bib::RawEntry& entry : parsed.entries) {
    std::optional<size_t> end = entry_end(text, entry);
    if (!end) return std::nullopt;
    // The start is asked before the end, which keeps the positions rising within an entry.
    uint64_t start = utf16.at(entry.range.start);
    // The counts given to begin_map and begin_seq must match what is written after them: five keys
    // here, two for each field.
    json.begin_map(5);
    json.key("key");
    json.text(entry.key);
    json.key("kind");
    json.text(entry.kind);
    json.key("start");
    json.unsigned_int(start);
    json.key("len");
    json.unsigned_int(utf16.at(*end) - start);
    json.key("fields");
    json.begin_seq(entry.fields.size());
    for (const bib::RawField& field : entry.fields) {
      json.begin_map(2);
      json.key("name");
      json.text(field.name);
      json.key("raw");
      json.text(raw_value(text, field.value));
      json.end_map();
    }
    json.end_seq();
    json.end_map();
  }
  json.end_seq();
  return std::move(json).take();
}

}  // namespace

}  // namespace runel::bridge

extern "C" char* runel_bib_parse(const char* text) noexcept {
  if (text == nullptr) return nullptr;
  std::string_view view(text);
  if (runel::validate_utf8(view).is_err()) return nullptr;
  std::optional<std::string> json = runel::bridge::bib_entries_json(view);
  // c_text turns a text holding a NUL into an empty string, which is not JSON, so NULL is returned
  // instead.
  if (!json || json->find('\0') != std::string::npos) return nullptr;
  return runel::bridge::c_text(*json);
}
