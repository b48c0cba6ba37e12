#include "runel/bib/biblatex.h"

#include <cstring>

namespace runel::bib {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  }
  return true;
}

// Names of types, fields and abbreviations end at blanks and at the characters that frame values.
bool name_char(char c) { return !blank(c) && !std::strchr("{}()\",=#%@", c) && c != '\0'; }

class RawParser {
 public:
  explicit RawParser(std::string_view text) : m_text(text) {}

  RawBibliography run() {
    // Past this many errors the text is no database: the first is what gets reported, and
    // collecting one per "@" of a large file costs gigabytes.
    constexpr size_t kMaxErrors = 100;
    while (m_at < m_text.size() && m_out.errors.size() < kMaxErrors) {
      size_t at = m_text.find('@', m_at);
      if (at == std::string_view::npos) break;
      // Text between blocks is a comment: an "@" inside a word ("me@example.org") or on a line
      // commented out with "%" starts nothing.
      if (at > 0 && name_char(m_text[at - 1])) {
        m_at = at + 1;
        continue;
      }
      // Only the gap since the last block is looked at, so a long line stays linear.
      std::string_view gap = m_text.substr(m_at, at - m_at);
      size_t line = gap.rfind('\n');
      if (gap.find('%', line == std::string_view::npos ? 0 : line) != std::string_view::npos) {
        size_t eol = m_text.find('\n', at);
        m_at = eol == std::string_view::npos ? m_text.size() : eol + 1;
        continue;
      }
      m_at = at;
      if (!block()) {
        // Go on at the next "@" after the error.
        m_at = std::max(m_at, at + 1);
      }
    }
    return std::move(m_out);
  }

 private:
  bool fail(std::string message, size_t start, size_t end) {
    m_out.errors.push_back({std::move(message), {start, std::max(start, std::min(end, m_text.size()))}});
    return false;
  }
  bool fail_here(std::string message) { return fail(std::move(message), m_at, m_at + 1); }

  void skip_blanks() {
    while (m_at < m_text.size() && blank(m_text[m_at])) m_at++;
  }
  // Between the fields of an entry, a line commented out with "%" is skipped, as people keep
  // fields they no longer want.
  void skip_blanks_and_comments() {
    for (;;) {
      skip_blanks();
      if (m_at >= m_text.size() || m_text[m_at] != '%') return;
      size_t eol = m_text.find('\n', m_at);
      m_at = eol == std::string_view::npos ? m_text.size() : eol + 1;
    }
  }

  std::string_view name() {
    size_t start = m_at;
    while (m_at < m_text.size() && name_char(m_text[m_at])) m_at++;
    return m_text.substr(start, m_at - start);
  }

  // From an opening "{" (at m_at) to just past its matching "}"; counts depth, so braces nest as
  // deep as the text goes.
  bool braces(size_t& inner_end) {
    size_t start = m_at;
    size_t depth = 0;
    for (; m_at < m_text.size(); m_at++) {
      char c = m_text[m_at];
      if (c == '\\' && m_at + 1 < m_text.size()) {
        m_at++;
        continue;
      }
      if (c == '{') depth++;
      if (c == '}' && --depth == 0) {
        inner_end = m_at++;
        return true;
      }
    }
    return fail("unclosed brace", start, start + 1);
  }

  bool quoted(size_t& inner_end) {
    size_t start = m_at++;
    size_t depth = 0;
    for (; m_at < m_text.size(); m_at++) {
      char c = m_text[m_at];
      if (c == '\\' && m_at + 1 < m_text.size()) {
        m_at++;
        continue;
      }
      if (c == '{') depth++;
      if (c == '}') {
        if (depth == 0) return fail("unexpected closing brace in a quoted value", m_at, m_at + 1);
        depth--;
      }
      if (c == '"' && depth == 0) {
        inner_end = m_at++;
        return true;
      }
    }
    return fail("unclosed quote", start, start + 1);
  }

  // Parts joined by "#"; `end` is where the value's bytes end (before the "," or closer).
  bool value(std::vector<RawPart>& parts, size_t& end) {
    for (;;) {
      skip_blanks();
      if (m_at >= m_text.size()) return fail_here("expected a value");
      char c = m_text[m_at];
      size_t start = m_at, inner_end = 0;
      if (c == '{') {
        if (!braces(inner_end)) return false;
        parts.push_back({RawPart::Kind::Braced, {start + 1, inner_end}});
      } else if (c == '"') {
        if (!quoted(inner_end)) return false;
        parts.push_back({RawPart::Kind::Quoted, {start + 1, inner_end}});
      } else if (c >= '0' && c <= '9') {
        while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9') m_at++;
        parts.push_back({RawPart::Kind::Number, {start, m_at}});
      } else if (name_char(c)) {
        name();
        parts.push_back({RawPart::Kind::Abbreviation, {start, m_at}});
      } else {
        return fail_here("expected a value");
      }
      skip_blanks();
      end = m_at;
      if (m_at < m_text.size() && m_text[m_at] == '#') {
        m_at++;
        continue;
      }
      return true;
    }
  }

  // `name = value`, an absent name failing with `missing`.
  bool assignment(RawField& field, const char* missing) {
    field.name = name();
    if (field.name.empty()) return fail_here(missing);
    skip_blanks();
    if (m_at >= m_text.size() || m_text[m_at] != '=') return fail_here("expected '='");
    m_at++;
    skip_blanks();
    field.value.start = m_at;
    return value(field.parts, field.value.end);
  }

  bool expect_closer(char closer) {
    skip_blanks();
    if (m_at >= m_text.size())
      return fail("unexpected end of text, expected '" + std::string(1, closer) + "'", m_at, m_at);
    if (m_text[m_at] != closer) return fail_here("expected '" + std::string(1, closer) + "'");
    m_at++;
    return true;
  }

  bool block() {
    size_t at = m_at++;
    skip_blanks();
    std::string_view kind = name();
    if (kind.empty()) return fail("expected an entry type after '@'", at, at + 1);
    skip_blanks();
    if (m_at >= m_text.size() || (m_text[m_at] != '{' && m_text[m_at] != '(')) return fail_here("expected '{' or '('");
    char closer = m_text[m_at] == '{' ? '}' : ')';
    if (iequals(kind, "comment")) {
      size_t inner_end = 0;
      if (closer == '}') return braces(inner_end);
      size_t close = m_text.find(')', m_at);
      if (close == std::string_view::npos) return fail("unclosed comment", at, at + 1);
      m_at = close + 1;
      return true;
    }
    m_at++;
    if (iequals(kind, "preamble")) {
      skip_blanks();
      RawField preamble;
      preamble.value.start = m_at;
      if (!value(preamble.parts, preamble.value.end) || !expect_closer(closer)) return false;
      m_out.preambles.push_back(std::move(preamble));
      return true;
    }
    if (iequals(kind, "string")) {
      skip_blanks();
      RawField field;
      if (!assignment(field, "expected an abbreviation's name")) return false;
      if (!expect_closer(closer)) return false;
      m_out.strings.push_back(std::move(field));
      return true;
    }
    RawEntry entry;
    entry.kind = kind;
    skip_blanks();
    size_t key_start = m_at;
    while (m_at < m_text.size() && !blank(m_text[m_at]) && m_text[m_at] != ',' && m_text[m_at] != closer &&
           m_text[m_at] != '\0')
      m_at++;
    entry.key = m_text.substr(key_start, m_at - key_start);
    for (;;) {
      skip_blanks_and_comments();
      if (m_at >= m_text.size())
        return fail("unexpected end of text, expected '" + std::string(1, closer) + "'", at, m_at);
      if (m_text[m_at] == closer) break;
      if (m_text[m_at] != ',') return fail_here("expected ',' or '" + std::string(1, closer) + "'");
      m_at++;
      skip_blanks_and_comments();
      if (m_at < m_text.size() && m_text[m_at] == closer) break;
      RawField field;
      if (!assignment(field, "expected a field name")) return false;
      entry.fields.push_back(std::move(field));
    }
    entry.range = {at, m_at};
    m_at++;
    m_out.entries.push_back(std::move(entry));
    return true;
  }

  std::string_view m_text;
  size_t m_at = 0;
  RawBibliography m_out;
};

}  // namespace

RawBibliography parse_raw_bib(std::string_view text) { return RawParser(text).run(); }

}  // namespace runel::bib
