/*
 * Reads TOML text into a TomlDocument, a list of nodes that refer to each other by id, and writes
 * values back as text. run() checks the input as UTF-8, then goes through it line by line: a
 * header picks the current table and a key line adds to it. The readers share the cursor m_pos,
 * recurse for arrays and inline tables, and leave the cursor just past what they took. Whether a
 * table may still be reopened is kept in per-node flags that live in the parser, not in the
 * document. The first error ends the parse, so no half-built document is returned.
 */
#include "runel/syntax/toml.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <utility>

#include "runel/utils/utf8.h"

namespace runel {

namespace {

// Shared by key reading, the scan for number tokens and write_key(), so widening it changes all
// three. Bytes of non-ASCII characters fail every range, so such keys must be quoted.
bool is_bare_key_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }

// Control characters other than tab may not appear raw in strings or comments.
bool is_forbidden_control(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f; }

SharedString backticked(std::string_view text) {
  SharedString out("`");
  out.push_str(text);
  out.push('`');
  return out;
}

// 2024 and 2000 are leap years, 1900 is not: a century counts only when 400 divides it.
bool is_leap_year(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` must be 1 to 12, as it indexes the table unchecked; parse_datetime() tests the month
// before it calls this.
unsigned days_in_month(unsigned year, unsigned month) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && is_leap_year(year)) return 29;
  return kDays[month - 1];
}

// Reads exactly `count` decimal digits at `at`.
std::optional<unsigned> fixed_digits(std::string_view s, size_t at, size_t count) {
  // A field that would run past the end gives nothing, so callers may ask at any offset. A
  // successful read also proves that every earlier index of `s` exists.
  if (at + count > s.size()) return std::nullopt;
  unsigned value = 0;
  for (size_t i = at; i < at + count; i++) {
    if (!is_decimal_digit(s[i])) return std::nullopt;
    value = value * 10 + static_cast<unsigned>(s[i] - '0');
  }
  return value;
}

// One piece of a dotted key. `name` has its quotes and escapes resolved, while `range` covers the
// source as written, quotes included.
struct KeyPart {
  SharedString name;
  TomlRange range;
};

// Node states that only matter while reading.
enum Flag : uint8_t {
  // A table named by a [header] (or by dotted keys in an earlier section): never defined again,
  // never extended by dotted keys from another section.
  kExplicit = 1,
  // An inline table or an array value: closed once written.
  kFrozen = 2,
  // An array made by [[headers]].
  kArrayOfTables = 4,
};

}  // namespace

// Good for one run() call, which moves the finished document out. The text is held as a view, so
// it must outlive the parser.
class TomlParser {
 public:
  explicit TomlParser(std::string_view text) : m_text(text) {}

  Result<TomlDocument, TomlError> run() {
    // Must come first: the string readers copy bytes of 0x80 and above without looking at them,
    // relying on this check.
    if (auto valid = validate_utf8(m_text); valid.is_err()) {
      size_t at = valid.error().valid_up_to;
      return Err(error("invalid UTF-8", at, at + valid.error().error_len.value_or(1)));
    }
    // The root sits at depth 0, and keys before the first header go into it.
    TomlId root = RUNEL_TRY(new_node(TomlKind::Table, {0, m_text.size()}, 0));
    TomlId current = root;
    // Editors on some systems start UTF-8 files with a byte order mark; it is no part of the text.
    if (starts_with("\xEF\xBB\xBF")) m_pos = 3;
    // Each pass takes at least one character or returns an error, so the loop ends. header()
    // finishes its own line, which is why only the key branch calls end_of_line() afterwards.
    while (true) {
      skip_whitespace();
      if (at_end()) break;
      char c = peek();
      if (c == '#' || c == '\n' || c == '\r') {
        RUNEL_TRY(end_of_line("a comment"));
      } else if (c == '[') {
        current = RUNEL_TRY(header());
      } else {
        RUNEL_TRY(key_value(current, false));
        RUNEL_TRY(end_of_line("a value"));
      }
    }
    return std::move(m_doc);
  }

 private:
  // ---- reading characters

  bool at_end() const { return m_pos >= m_text.size(); }
  // Gives '\0' past the end, so callers can compare without a bounds check. A NUL in the text
  // looks the same, so code that needs to know the end asks at_end().
  char peek(size_t ahead = 0) const { return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : '\0'; }
  bool starts_with(std::string_view s) const { return m_text.substr(m_pos, s.size()) == s; }

  // Clamps the range to the text but never lets it end before it starts. At the end of the input
  // error_here() thus gives an empty range there.
  TomlError error(std::string_view message, size_t start, size_t end) const {
    return TomlError{SharedString(message), {start, std::max(start, std::min(end, m_text.size()))}};
  }
  TomlError error_here(std::string_view message) const { return error(message, m_pos, m_pos + 1); }

  void skip_whitespace() {
    while (!at_end() && (peek() == ' ' || peek() == '\t')) m_pos++;
  }

  // A comment from its '#' to the end of the line, not including the newline.
  Result<void, TomlError> comment() {
    m_pos++;
    while (!at_end() && peek() != '\n') {
      auto c = static_cast<unsigned char>(peek());
      // A carriage return ends the comment only as part of a CRLF pair. Alone it falls through to
      // the next test and is refused as a control character.
      if (c == '\r' && peek(1) == '\n') break;
      if (is_forbidden_control(c)) return Err(error_here("control characters are not allowed in a comment"));
      m_pos++;
    }
    return {};
  }

  // Consumes one newline if there is one; a carriage return must start one.
  Result<bool, TomlError> newline() {
    if (peek() == '\n') {
      m_pos++;
      return true;
    }
    if (peek() == '\r') {
      if (peek(1) != '\n') return Err(error_here("a carriage return must be followed by a line feed"));
      m_pos += 2;
      return true;
    }
    return false;
  }

  // What may follow `what` on its line: blanks, a comment, then the newline or the end.
  Result<void, TomlError> end_of_line(std::string_view what) {
    skip_whitespace();
    if (peek() == '#') RUNEL_TRY(comment());
    // The last line needs no newline, so this is tested before one is demanded.
    if (at_end()) return {};
    if (RUNEL_TRY(newline())) return {};
    return Err(error_here("expected a newline after " + std::string(what)));
  }

  // Blanks, newlines and comments, as arrays allow between their values.
  Result<void, TomlError> skip_blank_lines() {
    while (true) {
      skip_whitespace();
      if (peek() == '#') RUNEL_TRY(comment());
      if (!RUNEL_TRY(newline())) return {};
    }
  }

  // ---- building nodes

  Result<TomlId, TomlError> new_node(TomlKind kind, TomlRange range, size_t depth) {
    // Arrays and inline tables create their node before they read their contents, so this limit
    // also bounds how deep the readers recurse. Scalars are exempt, since nothing nests below
    // them.
    if (depth > TomlDocument::kMaxDepth && (kind == TomlKind::Table || kind == TomlKind::Array))
      return Err(error("document is nested more than " + std::to_string(TomlDocument::kMaxDepth) + " levels deep",
                       range.start, range.end));
    // The id is the index the node is about to get. m_flags and m_depth grow together with the
    // node list here, so one id serves for all three.
    auto id = static_cast<TomlId>(m_doc.m_nodes.size());
    TomlNode node;
    node.kind = kind;
    node.range = range;
    m_doc.m_nodes.push_back(std::move(node));
    m_flags.push_back(0);
    m_depth.push_back(static_cast<uint32_t>(depth));
    return id;
  }

  TomlNode& node(TomlId id) { return m_doc.m_nodes[id]; }

  // The id's raw bytes come first and have a fixed width, so two different pairs of table and name
  // cannot give the same key, whatever the name holds.
  static std::string child_key(TomlId table, std::string_view name) {
    std::string key(reinterpret_cast<const char*>(&table), sizeof table);
    key.append(name);
    return key;
  }

  std::optional<TomlId> lookup(TomlId table, std::string_view name) const {
    auto it = m_children.find(child_key(table, name));
    if (it == m_children.end()) return std::nullopt;
    return it->second;
  }

  // Records the child twice: in m_children for quick lookups while reading, and in the node's
  // entries for the document. Callers must have found the name missing, because emplace() keeps an
  // older value while the entry list would grow anyway.
  void add_entry(TomlId table, const KeyPart& key, TomlId value) {
    m_children.emplace(child_key(table, key.name), value);
    node(table).entries.push_back({key.name, key.range, value});
  }

  // The new table has no flags yet. That leaves it open, so a later header may still define it.
  Result<TomlId, TomlError> new_table_under(TomlId parent, const KeyPart& key) {
    TomlId table = RUNEL_TRY(new_node(TomlKind::Table, key.range, m_depth[parent] + 1));
    add_entry(parent, key, table);
    return table;
  }

  // ---- keys

  Result<KeyPart, TomlError> simple_key() {
    size_t start = m_pos;
    char c = peek();
    if (c == '"' || c == '\'') {
      // Tested before basic_string() runs, which would otherwise take the first two quotes as an
      // empty key and stop at the third.
      if (starts_with(c == '"' ? "\"\"\"" : "'''"))
        return Err(error(std::string_view("multi-line strings cannot be keys"), start, start + 3));
      SharedString name = RUNEL_TRY(c == '"' ? basic_string() : literal_string());
      return KeyPart{std::move(name), {start, m_pos}};
    }
    while (!at_end() && is_bare_key_char(peek())) m_pos++;
    if (m_pos == start) return Err(error_here("expected a key"));
    return KeyPart{SharedString(m_text.substr(start, m_pos - start)), {start, m_pos}};
  }

  Result<std::vector<KeyPart>, TomlError> key() {
    std::vector<KeyPart> parts;
    // Blanks may surround the dots. On return m_pos is past any trailing blanks, at the character
    // the caller must check, and the list holds at least one part.
    while (true) {
      skip_whitespace();
      parts.push_back(RUNEL_TRY(simple_key()));
      skip_whitespace();
      if (peek() != '.') return parts;
      m_pos++;
    }
  }

  // ---- tables

  Result<TomlId, TomlError> header() {
    size_t start = m_pos;
    bool array = starts_with("[[");
    m_pos += array ? 2 : 1;
    std::vector<KeyPart> parts = RUNEL_TRY(key());
    if (!starts_with(array ? "]]" : "]"))
      return Err(error_here(array ? "expected `]]` after an array of tables' name" : "expected `]` after a table name"));
    m_pos += array ? 2 : 1;
    TomlRange range{start, m_pos};
    // The whole line is checked before any table is created or flagged.
    RUNEL_TRY(end_of_line("a table header"));

    // Tables that dotted keys made in the previous section are closed now.
    for (TomlId id : m_pending) m_flags[id] |= kExplicit;
    // After a section holding `a.b = 1`, the header `[a]` now fails as a second definition.
    // `[a.x]` still works, because enter_for_header() does not look at kExplicit.
    m_pending.clear();

    // Header names start from the root each time, not from the section before.
    TomlId current = m_doc.root();
    for (size_t i = 0; i + 1 < parts.size(); i++) current = RUNEL_TRY(enter_for_header(current, parts[i]));
    const KeyPart& last = parts.back();
    std::optional<TomlId> existing = lookup(current, last.name);
    if (!array) {
      if (!existing) {
        TomlId table = RUNEL_TRY(new_table_under(current, last));
        // new_table_under() gave the table the range of its last name; widen that to the whole
        // header.
        node(table).range = range;
        m_flags[table] |= kExplicit;
        return table;
      }
      const TomlNode& found = node(*existing);
      // An array of tables is also refused here, as its kind is Array.
      if (found.kind != TomlKind::Table || (m_flags[*existing] & (kExplicit | kFrozen)))
        return Err(error("table " + backticked(last.name).str() + " is defined twice", last.range.start, last.range.end));
      // `[a.b]` creates `a` without flags, so a later `[a]` gets here once and claims it. A second
      // `[a]` then finds kExplicit set.
      m_flags[*existing] |= kExplicit;
      return *existing;
    }
    TomlId list;
    if (!existing) {
      list = RUNEL_TRY(new_node(TomlKind::Array, last.range, m_depth[current] + 1));
      m_flags[list] |= kArrayOfTables;
      add_entry(current, last, list);
    } else {
      // An array written as a value has kFrozen but not kArrayOfTables, so `x = []` followed by
      // `[[x]]` ends here.
      if (!(m_flags[*existing] & kArrayOfTables))
        return Err(error(backticked(last.name).str() + " is not an array of tables", last.range.start, last.range.end));
      list = *existing;
    }
    // Each `[[x]]` appends a fresh table, the first one included. A list made here is therefore
    // never empty when enter_for_header() takes its last item.
    TomlId table = RUNEL_TRY(new_node(TomlKind::Table, range, m_depth[list] + 1));
    m_flags[table] |= kExplicit;
    node(list).items.push_back(table);
    return table;
  }

  // One step along a header's name: into a table, made if missing, or the last table of an array
  // of tables.
  Result<TomlId, TomlError> enter_for_header(TomlId current, const KeyPart& part) {
    std::optional<TomlId> child = lookup(current, part.name);
    if (!child) return new_table_under(current, part);
    const TomlNode& found = node(*child);
    // Tested before the kind, since inline tables and array values both carry this flag.
    if (m_flags[*child] & kFrozen)
      return Err(error("cannot extend " + backticked(part.name).str() + ", which was written inline", part.range.start,
                       part.range.end));
    if (found.kind == TomlKind::Table) return *child;
    // After two `[[x]]` headers, `[x.y]` goes into the second table.
    if (m_flags[*child] & kArrayOfTables) return found.items.back();
    return Err(error("key " + backticked(part.name).str() + " does not hold a table", part.range.start, part.range.end));
  }

  // `key = value`, into a section's table or into an inline table being read.
  Result<void, TomlError> key_value(TomlId table, bool in_inline_table) {
    std::vector<KeyPart> parts = RUNEL_TRY(key());
    // key() has already skipped the blanks before the sign.
    if (peek() != '=') return Err(error_here("expected `=` after a key"));
    m_pos++;
    skip_whitespace();

    TomlId current = table;
    // Walks all parts but the last, making tables as needed: `a.b.c = 1` makes or enters `a`, then
    // `b`, and leaves `c` for the value.
    for (size_t i = 0; i + 1 < parts.size(); i++) {
      const KeyPart& part = parts[i];
      std::optional<TomlId> child = lookup(current, part.name);
      if (!child) {
        current = RUNEL_TRY(new_table_under(current, part));
        // Kept so that the next header can close the table; until then more dotted keys in this
        // section may extend it.
        if (!in_inline_table) m_pending.push_back(current);
        continue;
      }
      if (node(*child).kind != TomlKind::Table)
        return Err(error("key " + backticked(part.name).str() + " does not hold a table", part.range.start, part.range.end));
      if (m_flags[*child] & kFrozen)
        return Err(error("cannot extend " + backticked(part.name).str() + ", which was written inline", part.range.start,
                         part.range.end));
      // The table had its own header, or belongs to an earlier section. After `[a.b]`, a section
      // `[a]` cannot add `b.c = 1`.
      if (m_flags[*child] & kExplicit)
        return Err(error("cannot extend table " + backticked(part.name).str() + " with dotted keys here",
                         part.range.start, part.range.end));
      current = *child;
    }
    const KeyPart& last = parts.back();
    // Checked before the value is read, so a repeated key is reported at the key even when its
    // value is faulty too.
    if (lookup(current, last.name))
      return Err(error("duplicate key " + backticked(last.name).str(), last.range.start, last.range.end));
    // The value's depth follows from the innermost table, so tables made by dotted keys count
    // towards the nesting limit.
    TomlId value = RUNEL_TRY(value_(m_depth[current]));
    add_entry(current, last, value);
    return {};
  }

  // ---- values

  Result<TomlId, TomlError> value_(size_t depth) {
    size_t start = m_pos;
    char c = peek();
    if (c == '"' || c == '\'') {
      // Three quotes must be told apart from an empty string followed by more text. A plain `""`
      // fails this test and is read as empty.
      bool multi = starts_with(c == '"' ? "\"\"\"" : "'''");
      SharedString text;
      if (c == '"') {
        text = RUNEL_TRY(multi ? multi_line_basic_string() : basic_string());
      } else {
        text = RUNEL_TRY(multi ? multi_line_literal_string() : literal_string());
      }
      TomlId id = RUNEL_TRY(new_node(TomlKind::String, {start, m_pos}, depth + 1));
      node(id).string = std::move(text);
      return id;
    }
    if (c == '[') return array(depth + 1);
    if (c == '{') return inline_table(depth + 1);
    if (starts_with("true") || starts_with("false")) {
      bool b = c == 't';
      m_pos += b ? 4 : 5;
      // Refuses words that merely begin with the literal, such as `truest`.
      if (is_bare_key_char(peek())) return Err(error("invalid value", start, m_pos + 1));
      TomlId id = RUNEL_TRY(new_node(TomlKind::Boolean, {start, m_pos}, depth + 1));
      node(id).boolean = b;
      return id;
    }
    return number_or_datetime(depth);
  }

  Result<TomlId, TomlError> array(size_t depth) {
    size_t start = m_pos;
    // The range covers just the bracket until the array closes, so a nesting error points at the
    // opening.
    TomlId list = RUNEL_TRY(new_node(TomlKind::Array, {start, start + 1}, depth));
    // Keeps `[[headers]]` and dotted names from adding to an array written as a value.
    m_flags[list] |= kFrozen;
    m_pos++;
    while (true) {
      RUNEL_TRY(skip_blank_lines());
      // Also met after a comma, which is how `[1, 2,]` is accepted. In `[,]` the comma reaches
      // value_() and fails there as a missing value.
      if (peek() == ']') break;
      if (at_end()) return Err(error("unclosed array", start, start + 1));
      TomlId item = RUNEL_TRY(value_(depth));
      // The node is looked up again by id because reading the item appended nodes, and a reference
      // held across that might not survive.
      node(list).items.push_back(item);
      RUNEL_TRY(skip_blank_lines());
      if (peek() == ',') {
        m_pos++;
        continue;
      }
      if (peek() == ']') break;
      if (at_end()) return Err(error("unclosed array", start, start + 1));
      return Err(error_here("expected `,` or `]` in an array"));
    }
    m_pos++;
    node(list).range = {start, m_pos};
    return list;
  }

  Result<TomlId, TomlError> inline_table(size_t depth) {
    size_t start = m_pos;
    TomlId table = RUNEL_TRY(new_node(TomlKind::Table, {start, start + 1}, depth));
    m_pos++;
    skip_whitespace();
    if (peek() != '}') {
      while (true) {
        // Applies between entries. An array inside the table may still span lines, since array()
        // skips its newlines itself.
        if (at_end() || peek() == '\n' || peek() == '\r')
          return Err(error_here("an inline table must close on its own line"));
        RUNEL_TRY(key_value(table, true));
        skip_whitespace();
        if (peek() == '}') break;
        if (peek() != ',') {
          if (at_end() || peek() == '\n' || peek() == '\r')
            return Err(error_here("an inline table must close on its own line"));
          return Err(error_here("expected `,` or `}` in an inline table"));
        }
        m_pos++;
        skip_whitespace();
        // Tested right after the comma, before key_value() could report a missing key instead.
        if (peek() == '}') return Err(error_here("an inline table cannot end with a comma"));
      }
    }
    m_pos++;
    // Set on the outer table alone. Headers and dotted keys stop there, so tables made by dotted
    // keys inside the braces need no flag of their own.
    m_flags[table] |= kFrozen;
    node(table).range = {start, m_pos};
    return table;
  }

  // ---- strings

  Result<void, TomlError> escape(SharedString& out) {
    size_t start = m_pos;
    m_pos++;  // the backslash
    char c = peek();
    m_pos++;
    switch (c) {
      case 'b': out.push('\b'); return {};
      case 't': out.push('\t'); return {};
      case 'n': out.push('\n'); return {};
      case 'f': out.push('\f'); return {};
      case 'r': out.push('\r'); return {};
      case '"': out.push('"'); return {};
      case '\\': out.push('\\'); return {};
      case 'u':
      case 'U': {
        // Eight hexadecimal digits fill 32 bits exactly, so `cp` cannot overflow. The end of the
        // text reads as '\0', which is no hexadecimal digit and ends the loop with an error.
        size_t digits = c == 'u' ? 4 : 8;
        uint32_t cp = 0;
        for (size_t i = 0; i < digits; i++) {
          char h = peek();
          uint32_t v;
          if (h >= '0' && h <= '9') {
            v = static_cast<uint32_t>(h - '0');
          } else if (h >= 'a' && h <= 'f') {
            v = static_cast<uint32_t>(h - 'a' + 10);
          } else if (h >= 'A' && h <= 'F') {
            v = static_cast<uint32_t>(h - 'A' + 10);
          } else {
            return Err(error("a unicode escape needs " + std::to_string(digits) + " hexadecimal digits", start,
                             m_pos + 1));
          }
          cp = cp * 16 + v;
          m_pos++;
        }
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
          return Err(error("escape names no unicode scalar value", start, m_pos));
        std::string bytes;
        push_utf8(bytes, cp);
        out.push_str(bytes);
        return {};
      }
      default: break;
    }
    // If the backslash was the last character, the step over the missing one went past the end;
    // come back before m_pos is used in the range.
    if (c == '\0' && m_pos > m_text.size()) m_pos = m_text.size();
    return Err(error("invalid escape sequence", start, m_pos));
  }

  Result<SharedString, TomlError> basic_string() {
    size_t start = m_pos;
    m_pos++;
    SharedString out;
    while (true) {
      if (at_end() || peek() == '\n' || peek() == '\r') return Err(error("unclosed string", start, m_pos));
      char c = peek();
      if (c == '"') {
        m_pos++;
        return out;
      }
      if (c == '\\') {
        RUNEL_TRY(escape(out));
        continue;
      }
      if (is_forbidden_control(static_cast<unsigned char>(c)))
        return Err(error_here("control characters must be escaped in a string"));
      // Copies a stretch of plain text at once. The first character has passed the tests above, so
      // the run is never empty. Newlines count as control characters here and stop it, and the
      // next pass reports the unclosed string.
      size_t run = m_pos;
      while (run < m_text.size() && m_text[run] != '"' && m_text[run] != '\\' &&
             !is_forbidden_control(static_cast<unsigned char>(m_text[run])))
        run++;
      out.push_str(m_text.substr(m_pos, run - m_pos));
      m_pos = run;
    }
  }

  Result<SharedString, TomlError> literal_string() {
    size_t start = m_pos;
    m_pos++;
    size_t begin = m_pos;
    while (true) {
      if (at_end() || peek() == '\n' || peek() == '\r') return Err(error("unclosed string", start, m_pos));
      char c = peek();
      if (c == '\'') break;
      if (is_forbidden_control(static_cast<unsigned char>(c)))
        return Err(error_here("control characters are not allowed in a literal string"));
      m_pos++;
    }
    // Backslashes have no meaning in this form, so the source text is copied unchanged.
    SharedString out(m_text.substr(begin, m_pos - begin));
    m_pos++;
    return out;
  }

  // At three closing quotes: takes up to two more, which belong to the text. True at the end.
  bool closing_quotes(char quote, SharedString& out) {
    size_t run = 0;
    while (run < 5 && peek(run) == quote) run++;
    // One or two quotes are ordinary text: m_pos stays put and the caller copies them one at a
    // time.
    if (run < 3) return false;
    // With five quotes in a row the first two go into the text and the last three close the
    // string. A sixth is not looked at and is left for the caller.
    for (size_t i = 3; i < run; i++) out.push(quote);
    m_pos += run;
    return true;
  }

  Result<SharedString, TomlError> multi_line_basic_string() {
    size_t start = m_pos;
    m_pos += 3;
    SharedString out;
    RUNEL_TRY(newline());  // a newline right after the quotes is dropped
    while (true) {
      if (at_end()) return Err(error("unclosed string", start, start + 3));
      char c = peek();
      if (c == '"' && closing_quotes('"', out)) return out;
      if (c == '\\') {
        // A backslash ending a line drops it and every blank and newline after it.
        size_t after = m_pos + 1;
        while (after < m_text.size() && (m_text[after] == ' ' || m_text[after] == '\t')) after++;
        // This must be decided before escape() runs, which knows neither a blank nor a newline
        // after a backslash.
        if (after < m_text.size() && (m_text[after] == '\n' || m_text[after] == '\r')) {
          m_pos = after;
          while (true) {
            skip_whitespace();
            if (!RUNEL_TRY(newline())) break;
          }
          continue;
        }
        RUNEL_TRY(escape(out));
        continue;
      }
      // CRLF and LF both become a single '\n', so the value does not depend on the file's line
      // endings. It runs before the control character test, which would refuse either.
      if (RUNEL_TRY(newline())) {
        out.push('\n');
        continue;
      }
      if (is_forbidden_control(static_cast<unsigned char>(c)))
        return Err(error_here("control characters must be escaped in a string"));
      out.push(c);
      m_pos++;
    }
  }

  Result<SharedString, TomlError> multi_line_literal_string() {
    size_t start = m_pos;
    m_pos += 3;
    SharedString out;
    RUNEL_TRY(newline());
    while (true) {
      if (at_end()) return Err(error("unclosed string", start, start + 3));
      char c = peek();
      if (c == '\'' && closing_quotes('\'', out)) return out;
      if (RUNEL_TRY(newline())) {
        out.push('\n');
        continue;
      }
      if (is_forbidden_control(static_cast<unsigned char>(c)))
        return Err(error_here("control characters are not allowed in a literal string"));
      out.push(c);
      m_pos++;
    }
  }

  // ---- numbers, dates and times

  Result<TomlId, TomlError> number_or_datetime(size_t depth) {
    size_t start = m_pos;
    auto token_char = [](char c) { return is_bare_key_char(c) || c == '+' || c == '.' || c == ':'; };
    while (!at_end() && token_char(peek())) m_pos++;
    // A date and a time may stand apart, separated by one space.
    if (m_pos - start == 10 && m_text[start + 4] == '-' && peek() == ' ' && is_decimal_digit(peek(1)) && is_decimal_digit(peek(2)) &&
        peek(3) == ':') {
      // Takes the space into the token, so `1979-05-27 07:32:00` becomes one value. The two digits
      // and the colon were required first, so a date followed by a blank and a comment stays a
      // date.
      m_pos++;
      while (!at_end() && token_char(peek())) m_pos++;
    }
    std::string_view token = m_text.substr(start, m_pos - start);
    if (token.empty()) return Err(error_here("expected a value"));
    TomlRange range{start, m_pos};
    // A dash at index 4 after four digits cannot start a number: in `123e-5` the dash is at index
    // 4, but index 3 holds the `e`.
    bool is_date = token.size() >= 5 && is_decimal_digit(token[0]) && is_decimal_digit(token[1]) && is_decimal_digit(token[2]) &&
                   is_decimal_digit(token[3]) && token[4] == '-';
    bool is_time = token.size() >= 3 && is_decimal_digit(token[0]) && is_decimal_digit(token[1]) && token[2] == ':';
    if (is_date || is_time) {
      TomlDatetime datetime = RUNEL_TRY(parse_datetime(token, range));
      TomlId id = RUNEL_TRY(new_node(TomlKind::Datetime, range, depth + 1));
      node(id).datetime = datetime;
      return id;
    }
    return parse_number(token, range, depth);
  }

  Result<TomlDatetime, TomlError> parse_datetime(std::string_view s, TomlRange range) {
    auto fail = [&](std::string_view message) { return Err(error(message, range.start, range.end)); };
    TomlDatetime out;
    size_t i = 0;
    if (s.size() >= 5 && s[4] == '-') {
      // A day at offset 8 proves the text has ten characters, so reading s[7] below is within
      // bounds.
      auto year = fixed_digits(s, 0, 4), month = fixed_digits(s, 5, 2), day = fixed_digits(s, 8, 2);
      if (!year || !month || !day || s[7] != '-') return fail("invalid date");
      if (*month < 1 || *month > 12 || *day < 1 || *day > days_in_month(*year, *month))
        return fail("date is out of range");
      out.date = TomlDatetime::Date{static_cast<uint16_t>(*year), static_cast<uint8_t>(*month),
                                    static_cast<uint8_t>(*day)};
      i = 10;
      if (i == s.size()) return out;
      if (s[i] != 'T' && s[i] != 't' && s[i] != ' ') return fail("invalid date");
      i++;
    }
    // The fields sit at fixed distances from `i`, which is 0 for a bare time and 11 after a date.
    // As above, reading the seconds proves that both colon positions exist.
    auto hour = fixed_digits(s, i, 2), minute = fixed_digits(s, i + 3, 2), second = fixed_digits(s, i + 6, 2);
    if (!hour || !minute || !second || s[i + 2] != ':' || s[i + 5] != ':') return fail("invalid time");
    // A leap second may read 60.
    if (*hour > 23 || *minute > 59 || *second > 60) return fail("time is out of range");
    TomlDatetime::Time time{static_cast<uint8_t>(*hour), static_cast<uint8_t>(*minute),
                            static_cast<uint8_t>(*second), 0};
    i += 8;
    if (i < s.size() && s[i] == '.') {
      i++;
      size_t digits = 0;
      // The first fraction digit is worth 100000000 nanoseconds, so `.5` gives 500000000. Digits
      // after the ninth are checked and consumed but cut off, not rounded.
      uint32_t scale = 100000000;
      while (i < s.size() && is_decimal_digit(s[i])) {
        if (digits < 9) time.nanosecond += static_cast<uint32_t>(s[i] - '0') * scale;
        scale /= 10;
        digits++;
        i++;
      }
      if (digits == 0) return fail("invalid time");
    }
    out.time = time;
    if (i == s.size()) return out;
    if (!out.date) return fail("a time without a date cannot have an offset");
    if (s[i] == 'Z' || s[i] == 'z') {
      out.offset = 0;
      // Keeps `Z` apart from a numeric offset of zero, so that fmt() can write it back as it was.
      out.offset_z = true;
      i++;
    } else if (s[i] == '+' || s[i] == '-') {
      auto oh = fixed_digits(s, i + 1, 2), om = fixed_digits(s, i + 4, 2);
      if (!oh || !om || s[i + 3] != ':') return fail("invalid offset");
      if (*oh > 23 || *om > 59) return fail("offset is out of range");
      // `-07:30` gives 7 * 60 + 30 = 450, stored as -450. The largest value, 1439, fits in 16
      // bits.
      int minutes = static_cast<int>(*oh * 60 + *om);
      out.offset = static_cast<int16_t>(s[i] == '-' ? -minutes : minutes);
      i += 6;
    }
    // Anything left over, such as letters after the seconds, is refused here.
    if (i != s.size()) return fail("invalid date and time");
    return out;
  }

  // Digits of `base` with single underscores between them, copied without the underscores.
  std::optional<std::string> digits_of(std::string_view s, int base) {
    auto is_base_digit = [base](char c) {
      if (base == 16) return is_decimal_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      return c >= '0' && c < static_cast<char>('0' + base);
    };
    // Requiring a digit at both ends rules out a leading or trailing underscore and makes the look
    // at s[i + 1] below valid. `1__0` fails because the first underscore is followed by another.
    if (s.empty() || !is_base_digit(s.front()) || !is_base_digit(s.back())) return std::nullopt;
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
      if (s[i] == '_') {
        if (!is_base_digit(s[i + 1])) return std::nullopt;  // the last character is a digit
        continue;
      }
      if (!is_base_digit(s[i])) return std::nullopt;
      out.push_back(s[i]);
    }
    return out;
  }

  Result<TomlId, TomlError> parse_number(std::string_view s, TomlRange range, size_t depth) {
    auto fail = [&](std::string_view message) { return Err(error(message, range.start, range.end)); };
    auto make_float = [&](double x) -> Result<TomlId, TomlError> {
      TomlId id = RUNEL_TRY(new_node(TomlKind::Float, range, depth + 1));
      node(id).floating = x;
      return id;
    };
    auto make_integer = [&](int64_t x) -> Result<TomlId, TomlError> {
      TomlId id = RUNEL_TRY(new_node(TomlKind::Integer, range, depth + 1));
      node(id).integer = x;
      return id;
    };

    // The sign is taken off first, so that all the forms below can be matched on `body`.
    bool negative = !s.empty() && s[0] == '-';
    std::string_view body = !s.empty() && (s[0] == '+' || s[0] == '-') ? s.substr(1) : s;
    if (body == "inf") return make_float(negative ? -HUGE_VAL : HUGE_VAL);
    if (body == "nan") return make_float(negative ? -std::nan("") : std::nan(""));

    // Must come before the split at an exponent, since `e` is a digit in `0x1e5`.
    if (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'o' || body[1] == 'b')) {
      if (body.size() != s.size()) return fail("a prefixed integer cannot have a sign");
      int base = body[1] == 'x' ? 16 : body[1] == 'o' ? 8 : 2;
      std::optional<std::string> digits = digits_of(body.substr(2), base);
      if (!digits) return fail("invalid integer");
      uint64_t value = 0;
      auto [end, ec] = std::from_chars(digits->data(), digits->data() + digits->size(), value, base);
      // Read as unsigned and then limited to the signed range, so `0xFFFFFFFFFFFFFFFF` is refused
      // and does not turn into -1.
      if (ec != std::errc() || value > static_cast<uint64_t>(INT64_MAX)) return fail("integer is out of range");
      return make_integer(static_cast<int64_t>(value));
    }

    // Split into integer part, fraction and exponent.
    size_t dot = body.find('.');
    size_t exp = body.find_first_of("eE");
    // Refuses `1e2.5`, where the dot lies inside the exponent.
    if (dot != std::string_view::npos && exp != std::string_view::npos && exp < dot) return fail("invalid number");
    if (body.empty() || !is_decimal_digit(body[0])) return fail("invalid value");
    // A missing mark is npos, the largest value, so the smaller of the two is the first mark
    // present, or the end of the number.
    std::string_view whole = body.substr(0, std::min(dot, exp));
    std::optional<std::string> int_digits = digits_of(whole, 10);
    if (!int_digits) return fail("invalid number");
    // Checked with the underscores gone, so `0_1` is refused like `01`. A lone `0` passes, as in
    // `0.5`.
    if (int_digits->size() > 1 && (*int_digits)[0] == '0') return fail("leading zeros are not allowed");
    // The text handed to from_chars() has no underscores and no leading plus sign, neither of
    // which it accepts. The minus sign goes in before the conversion so that -9223372036854775808
    // parses, though its positive counterpart would not fit.
    std::string text = negative ? "-" + *int_digits : *int_digits;

    if (dot == std::string_view::npos && exp == std::string_view::npos) {
      int64_t value = 0;
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
      if (ec != std::errc()) return fail("integer is out of range");
      return make_integer(value);
    }

    if (dot != std::string_view::npos) {
      std::optional<std::string> frac = digits_of(body.substr(dot + 1, exp == std::string_view::npos
                                                                           ? std::string_view::npos
                                                                           : exp - dot - 1),
                                                  10);
      // A dot needs digits on both sides: `1.` fails here, and `.5` failed above for its first
      // character.
      if (!frac) return fail("invalid number");
      text += "." + *frac;
    }
    long exponent = 0;
    if (exp != std::string_view::npos) {
      std::string_view e = body.substr(exp + 1);
      bool e_negative = !e.empty() && e[0] == '-';
      if (!e.empty() && (e[0] == '+' || e[0] == '-')) e = e.substr(1);
      std::optional<std::string> e_digits = digits_of(e, 10);
      if (!e_digits) return fail("invalid number");
      text += std::string("e") + (e_negative ? "-" : "") + *e_digits;
      // Beyond six digits only the sign matters.
      if (e_digits->size() > 6) {
        exponent = 1000000;
      } else {
        std::from_chars(e_digits->data(), e_digits->data() + e_digits->size(), exponent);
      }
      if (e_negative) exponent = -exponent;
    }
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range) {
      // Too small for a double reads as zero; too large is refused.
      size_t significant = int_digits->find_first_not_of('0');
      long magnitude = significant == std::string::npos ? 0 : static_cast<long>(int_digits->size() - significant);
      if (magnitude + exponent > 0) return fail("float is out of range");
      value = negative ? -0.0 : 0.0;
    } else if (ec != std::errc()) {
      return fail("invalid number");
    }
    return make_float(value);
  }

  std::string_view m_text;
  size_t m_pos = 0;
  TomlDocument m_doc;
  // Flag bits for each node, indexed by its id.
  std::vector<uint8_t> m_flags;
  std::vector<uint32_t> m_depth;
  // Maps a table id and a name to the child's id, with keys built by child_key(). Items of arrays
  // are not in it.
  std::unordered_map<std::string, TomlId> m_children;
  // Tables made by dotted keys in the section being read.
  std::vector<TomlId> m_pending;
};

Result<TomlDocument, TomlError> TomlDocument::parse(std::string_view text) { return TomlParser(text).run(); }

std::optional<TomlId> TomlDocument::find(TomlId table, std::string_view key) const {
  const TomlNode& n = m_nodes[table];
  // Asking a node that is not a table is allowed and finds nothing.
  if (n.kind != TomlKind::Table) return std::nullopt;
  // Scans the entries in the order they were added, so the cost grows with the size of the table.
  for (const TomlEntry& entry : n.entries)
    if (entry.key == key) return entry.value;
  return std::nullopt;
}

SharedString TomlDatetime::fmt() const {
  char buffer[64];
  std::string out;
  if (date) {
    std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u", unsigned{date->year}, unsigned{date->month},
                  unsigned{date->day});
    out += buffer;
    // The separator is written only between two parts, so a date or a time alone has none.
    if (time) out += 'T';
  }
  if (time) {
    std::snprintf(buffer, sizeof buffer, "%02u:%02u:%02u", unsigned{time->hour}, unsigned{time->minute},
                  unsigned{time->second});
    out += buffer;
    // Padding to nine digits keeps the place value before the trailing zeros go: 500000000 becomes
    // `.5` and 1000 becomes `.000001`. The value is not zero, so the trimming stops at a digit.
    if (time->nanosecond != 0) {
      std::snprintf(buffer, sizeof buffer, ".%09u", unsigned{time->nanosecond});
      std::string fraction(buffer);
      while (fraction.back() == '0') fraction.pop_back();
      out += fraction;
    }
  }
  if (offset) {
    if (offset_z) {
      out += 'Z';
    } else {
      // The sign is written separately and the fields come from the absolute value: -450 gives
      // `-07:30`.
      int minutes = *offset;
      std::snprintf(buffer, sizeof buffer, "%c%02d:%02d", minutes < 0 ? '-' : '+', std::abs(minutes) / 60,
                    std::abs(minutes) % 60);
      out += buffer;
    }
  }
  return SharedString(out);
}

namespace {

void write_basic_string(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (is_forbidden_control(static_cast<unsigned char>(c))) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += buffer;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void write_string(std::string& out, std::string_view text) {
  // Prefers single quotes, where backslashes and double quotes need no escaping. A single quote or
  // a control character cannot appear there, so such text takes the escaped form. Tab is listed
  // separately because is_forbidden_control() lets it through.
  bool literal = std::none_of(text.begin(), text.end(), [](char c) {
    return c == '\'' || c == '\t' || is_forbidden_control(static_cast<unsigned char>(c));
  });
  if (!literal) return write_basic_string(out, text);
  out += '\'';
  out += text;
  out += '\'';
}

void write_key(std::string& out, std::string_view key) {
  // all_of() is true for an empty range, so the empty key is tested separately; it comes out as
  // `""`.
  if (!key.empty() && std::all_of(key.begin(), key.end(), is_bare_key_char)) {
    out += key;
    return;
  }
  write_basic_string(out, key);
}

void write_float(std::string& out, double x) {
  // These two cases are handled first, because their text has neither a dot nor an `e` and would
  // get `.0` added below.
  if (std::isnan(x)) {
    out += "nan";
    return;
  }
  if (std::isinf(x)) {
    out += x < 0 ? "-inf" : "inf";
    return;
  }
  char buffer[64];
  // Without a precision to_chars() gives the shortest text that reads back as the same double.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x);
  std::string_view text(buffer, ec == std::errc() ? static_cast<size_t>(end - buffer) : 0);
  out += text;
  // Keeps the value a float when it is read again: 1.0 converts to `1` and is written as `1.0`,
  // while `1e+100` already shows what it is.
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

// Appends one value and recurses for arrays and tables. Every table comes out inline, even one
// that was read from a header.
void write_inline(std::string& out, const TomlDocument& doc, TomlId id) {
  const TomlNode& n = doc.node(id);
  switch (n.kind) {
    case TomlKind::String: write_string(out, n.string); return;
    case TomlKind::Integer: out += std::to_string(n.integer); return;
    case TomlKind::Float: write_float(out, n.floating); return;
    case TomlKind::Boolean: out += n.boolean ? "true" : "false"; return;
    case TomlKind::Datetime: out += n.datetime.fmt().view(); return;
    case TomlKind::Array: {
      if (n.items.empty()) {
        out += "[]";
        return;
      }
      out += "[ ";
      for (size_t i = 0; i < n.items.size(); i++) {
        if (i) out += ", ";
        write_inline(out, doc, n.items[i]);
      }
      out += " ]";
      return;
    }
    case TomlKind::Table: {
      if (n.entries.empty()) {
        out += "{}";
        return;
      }
      // Sorts pointers and leaves the document untouched. Ordering by name makes the output
      // independent of the order in which the keys were written.
      std::vector<const TomlEntry*> sorted;
      sorted.reserve(n.entries.size());
      for (const TomlEntry& entry : n.entries) sorted.push_back(&entry);
      std::sort(sorted.begin(), sorted.end(),
                [](const TomlEntry* a, const TomlEntry* b) { return a->key.view() < b->key.view(); });
      out += "{ ";
      for (size_t i = 0; i < sorted.size(); i++) {
        if (i) out += ", ";
        write_key(out, sorted[i]->key);
        out += " = ";
        write_inline(out, doc, sorted[i]->value);
      }
      out += " }";
      return;
    }
  }
}

}  // namespace

// `id` must come from this document, since ids are positions in its own node list.
SharedString TomlDocument::fmt_inline(TomlId id) const {
  std::string out;
  write_inline(out, *this, id);
  return SharedString(out);
}

}  // namespace runel
