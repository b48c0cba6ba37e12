// The one source that uses the YAML libraries. libyaml's event parser fills a node tree (anchors
// need the nodes again); what it refuses is read again by libfyaml, a YAML 1.2 parser that reads
// what YAML 1.1 does not (tabs as separation, empty keys, flow edge cases, directives) but takes
// half as long again on everyday files and several times the memory on long lines. libyaml's
// emitter writes.
#include "runel/formats/yaml.h"

#include "runel/formats/yaml_tree.h"

#include <libfyaml.h>
#include <yaml.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <unordered_map>
#include <vector>

#include "number_text.h"
#include "runel/utils/utf8.h"

namespace runel::formats {

namespace {

constexpr std::string_view kCore = "tag:yaml.org,2002:";

// What a plain scalar means under the core schema.
struct Resolved {
  enum class Kind : uint8_t { Null, Bool, Int, Float, Text } kind = Kind::Text;
  bool boolean = false;
  int64_t integer = 0;
  double floating = 0;
};

bool all_of(std::string_view s, const char* set) {
  return !s.empty() && s.find_first_not_of(set) == std::string_view::npos;
}

Resolved resolve(std::string_view s) {
  Resolved r;
  if (s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL") {
    r.kind = Resolved::Kind::Null;
    return r;
  }
  if (s == "true" || s == "True" || s == "TRUE" || s == "false" || s == "False" || s == "FALSE") {
    r.kind = Resolved::Kind::Bool;
    r.boolean = s[0] == 't' || s[0] == 'T';
    return r;
  }
  std::string_view body = s;
  bool negative = false;
  if (!body.empty() && (body[0] == '-' || body[0] == '+')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  auto integer = [&](std::string_view digits, int base) {
    uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
    (void)end;
    if (ec == std::errc() && (negative ? magnitude <= uint64_t{1} << 63 : magnitude <= uint64_t{INT64_MAX})) {
      r.kind = Resolved::Kind::Int;
      r.integer = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    } else {
      // Too large for an int: the nearest float.
      r.kind = Resolved::Kind::Float;
      double value = 0;
      if (base == 10) {
        value = std::strtod(std::string(digits).c_str(), nullptr);
      } else {
        for (char c : digits) value = value * base + (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
      }
      r.floating = negative ? -value : value;
    }
    return r;
  };
  if (s.size() > 2 && s.starts_with("0o") && all_of(s.substr(2), "01234567")) return integer(s.substr(2), 8);
  if (s.size() > 2 && s.starts_with("0x") && all_of(s.substr(2), "0123456789abcdefABCDEF"))
    return integer(s.substr(2), 16);
  if (all_of(body, "0123456789")) return integer(body, 10);
  if (body == ".inf" || body == ".Inf" || body == ".INF") {
    r.kind = Resolved::Kind::Float;
    r.floating = negative ? -INFINITY : INFINITY;
    return r;
  }
  if (s == ".nan" || s == ".NaN" || s == ".NAN") {
    r.kind = Resolved::Kind::Float;
    r.floating = NAN;
    return r;
  }
  // [0-9]+(.[0-9]*)?|.[0-9]+, then an optional exponent.
  size_t i = 0, n = body.size();
  size_t digits = 0;
  while (i < n && body[i] >= '0' && body[i] <= '9') i++, digits++;
  if (i < n && body[i] == '.') {
    i++;
    while (i < n && body[i] >= '0' && body[i] <= '9') i++, digits++;
  }
  if (digits > 0 && i < n && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < n && (body[i] == '+' || body[i] == '-')) i++;
    size_t start = i;
    while (i < n && body[i] >= '0' && body[i] <= '9') i++;
    if (i == start) i = n + 1;  // an exponent without digits: not a number
  }
  if (digits > 0 && i == n) {
    r.kind = Resolved::Kind::Float;
    r.floating = std::strtod(std::string(s).c_str(), nullptr);
  }
  return r;
}

// A node as the events give it, before aliases are expanded: an alias is its anchor's index.
// Kept small, as a document has about one per six bytes: tags sit in a side list, and children
// in one list of links shared by all collections (an anchored node may be the child of many).
struct EventNode {
  static constexpr uint32_t kNone = UINT32_MAX;
  enum class Kind : uint8_t { Scalar, Seq, Map } kind = Kind::Scalar;
  bool plain = false;
  uint32_t tag = kNone;  // into the reader's tags
  // Seq: items; Map: key, value, key, value, ...; as links into the reader's child list.
  uint32_t first = kNone, last = kNone, count = 0;
  std::string value;  // Scalar
  ByteRange range;
};

struct ChildLink {
  uint32_t node, next;
};

// A scalar's meaning under its core tag (`tag` without the core prefix; empty for none).
Result<Resolved, std::string> resolve_scalar(const EventNode& node, std::string_view full_tag, std::string_view tag) {
  Resolved r;
  if (tag == "str" || (tag.empty() && !node.plain) || full_tag == "!") return r;
  r = resolve(node.value);
  bool fits = tag.empty() || (tag == "null" && r.kind == Resolved::Kind::Null) ||
              (tag == "bool" && r.kind == Resolved::Kind::Bool) || (tag == "int" && r.kind == Resolved::Kind::Int) ||
              (tag == "float" && (r.kind == Resolved::Kind::Float || r.kind == Resolved::Kind::Int));
  if (!fits) return Err("invalid value for tag !!" + std::string(tag) + ": " + node.value);
  if (tag == "float" && r.kind == Resolved::Kind::Int) {
    r.kind = Resolved::Kind::Float;
    r.floating = static_cast<double>(r.integer);
  }
  return r;
}

// A byte offset for libyaml's mark, which counts characters.
YamlError::Mark mark_of(std::string_view text, const yaml_mark_t& mark) {
  size_t chars = 0, byte = 0;
  while (byte < text.size() && chars < mark.index) {
    byte++;
    while (byte < text.size() && (static_cast<uint8_t>(text[byte]) & 0xC0) == 0x80) byte++;
    chars++;
  }
  return {byte, mark.line, mark.column};
}

std::string at_line(const yaml_mark_t& mark) {
  return " at line " + std::to_string(mark.line + 1) + " column " + std::to_string(mark.column + 1);
}

// libyaml's marks count characters; events come in text order, so a cursor walks to each. Runs
// of ASCII, one byte a character, are crossed in one step.
class ByteCursor {
 public:
  explicit ByteCursor(std::string_view text) : m_text(text) {}
  size_t byte_of(size_t chars) {
    while (m_chars < chars && m_byte < m_text.size()) {
      if (m_byte >= m_wide) m_wide = next_wide(m_byte);
      if (m_byte < m_wide) {
        size_t step = std::min(chars - m_chars, m_wide - m_byte);
        m_byte += step;
        m_chars += step;
        continue;
      }
      m_byte++;
      while (m_byte < m_text.size() && (static_cast<uint8_t>(m_text[m_byte]) & 0xC0) == 0x80) m_byte++;
      m_chars++;
    }
    while (m_chars > chars) {
      m_byte--;
      while (m_byte > 0 && (static_cast<uint8_t>(m_text[m_byte]) & 0xC0) == 0x80) m_byte--;
      m_chars--;
      m_wide = m_byte;  // the run ahead is looked for again
    }
    return m_byte;
  }

 private:
  // The first byte from `at` on that is not ASCII, or the end.
  size_t next_wide(size_t at) const {
    while (at + 8 <= m_text.size()) {
      uint64_t word;
      std::memcpy(&word, m_text.data() + at, 8);
      if (word & 0x8080808080808080ull) break;
      at += 8;
    }
    while (at < m_text.size() && static_cast<uint8_t>(m_text[at]) < 0x80) at++;
    return at;
  }

  std::string_view m_text;
  size_t m_chars = 0, m_byte = 0;
  size_t m_wide = 0;  // bytes in [m_byte, m_wide) are ASCII
};

// Each line after the first of text[begin, end) either is blank or starts with `indent` spaces:
// flow collections and quoted scalars in a block keep to its indentation, with spaces only. The
// byte of the first line that does not, if any.
std::optional<size_t> misindented_line(std::string_view text, size_t begin, size_t end, size_t indent) {
  for (size_t i = text.find('\n', begin); i < end; i = text.find('\n', i + 1)) {
    size_t line = i + 1, spaces = 0;
    while (line + spaces < text.size() && text[line + spaces] == ' ') spaces++;
    if (spaces >= indent) continue;
    size_t j = line + spaces;
    while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) j++;
    if (j < text.size() && text[j] != '\n' && text[j] != '\r') return line;
  }
  return std::nullopt;
}

// A flow collection ends at its closing bracket; a block one at the end of its last node, where
// libyaml's end event sits at the next token, past blank lines and comments.
void close_range(EventNode& node, bool flow, size_t event_end, size_t& content_end) {
  node.range.end = flow ? event_end : std::max(node.range.end, content_end);
  content_end = node.range.end;
}

// The byte where flow collections first nest deeper than `max_depth`, if they do. libfyaml looks
// ahead over a whole flow collection before it hands out its first event, keeping every token
// (hundreds of bytes each), so a deep nest must be refused before it is read. An opener counts
// where a flow collection can start: after an indicator, a property or a counted opener. Brackets
// inside scalars follow other characters and so are not counted, and a closer read in a scalar only
// makes the count lower: the check never refuses what the parser would nest less deeply.
std::optional<size_t> flow_too_deep(std::string_view text, size_t max_depth) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t depth = 0;
  size_t last_counted = std::string_view::npos;
  for (size_t i = text.find_first_of("[]{}"); i != std::string_view::npos; i = text.find_first_of("[]{}", i + 1)) {
    if (text[i] == ']' || text[i] == '}') {
      if (depth > 0) depth--;
      continue;
    }
    size_t j = i;  // just past the last character before that is not a blank
    while (j > 0 && blank(text[j - 1])) j--;
    bool counts = j == 0;
    if (!counts) {
      char before = text[j - 1];
      counts = before == ':' || before == '-' || before == ',' || before == '?' || j - 1 == last_counted;
    }
    if (!counts && j < i) {
      size_t word = j;
      while (word > 0 && !blank(text[word - 1])) word--;
      counts = text[word] == '&' || text[word] == '!';
    }
    if (!counts) continue;
    if (++depth > max_depth) return i;
    last_counted = i;
  }
  return std::nullopt;
}

class Reader {
 public:
  Reader(std::string_view text, size_t max_depth) : m_text(text), m_size(text.size()), m_max_depth(max_depth) {
    // libyaml drops a last line of blanks without its line break, which a block scalar above
    // keeps as text; the break at the end is implied anyway.
    size_t last = text.find_last_of('\n');
    size_t from = last == std::string_view::npos ? 0 : last + 1;
    if (from < text.size() && text.find_first_not_of(' ', from) == std::string_view::npos) {
      m_padded.reserve(text.size() + 1);
      m_padded.append(text).push_back('\n');
      m_text = m_padded;
    }
  }
  ~Reader() {
    if (m_parser_open) yaml_parser_delete(&m_parser);
    if (m_fyaml) fy_parser_destroy(m_fyaml);
    if (m_fyaml_diag) fy_diag_destroy(m_fyaml_diag);
  }

  // The root of each document; a second one is an error unless `all_documents`.
  Result<std::vector<uint32_t>, YamlError> parse(bool all_documents);
  Result<void, YamlError> emit(uint32_t root, DataEvents& events);
  Result<void, YamlError> build(std::span<const uint32_t> roots, YamlTree& tree);

 private:
  YamlError parser_error() const {
    YamlError e;
    e.message = m_parser.problem ? m_parser.problem : "unknown error";
    e.message += at_line(m_parser.problem_mark);
    if (m_parser.context) e.message += std::string(", ") + m_parser.context + at_line(m_parser.context_mark);
    e.mark = mark_of(m_text, m_parser.problem_mark);
    return e;
  }
  YamlError error_at(std::string message, const yaml_mark_t& mark) const {
    YamlError e;
    e.message = message + at_line(mark);
    e.mark = mark_of(m_text, mark);
    return e;
  }

  uint32_t add_tag(const yaml_char_t* tag) {
    m_tags.emplace_back(reinterpret_cast<const char*>(tag));
    return static_cast<uint32_t>(m_tags.size() - 1);
  }
  std::string_view tag_of(const EventNode& node) const {
    return node.tag == EventNode::kNone ? std::string_view() : std::string_view(m_tags[node.tag]);
  }
  void add_child(uint32_t parent, uint32_t child) {
    uint32_t link = static_cast<uint32_t>(m_links.size());
    m_links.push_back({child, EventNode::kNone});
    EventNode& p = m_nodes[parent];
    if (p.last == EventNode::kNone) {
      p.first = link;
    } else {
      m_links[p.last].next = link;
    }
    p.last = link;
    p.count++;
  }

  // An anchor or alias whose name holds ':', which libyaml ends there. libyaml reads a copy of
  // the text with those colons replaced by a name character, so the token stays one name of the
  // same length; the name is then taken from the text at its place.
  struct LongName {
    size_t at;  // of the '&' or '*'
    std::string name;
    bool used = true;
  };
  void find_long_names();
  LongName* long_name_at(size_t at);
  // The long name of the anchor libyaml read as `patched` among a node's properties in
  // [start, end), if it is one.
  LongName* anchor_within(size_t start, size_t end, const char* patched);
  // A used long name in [start, end) other than `except`: text read as a name.
  LongName* long_name_within(size_t start, size_t end, const LongName* except);
  Result<std::vector<uint32_t>, YamlError> parse_events(bool all_documents);
  Result<std::vector<uint32_t>, YamlError> parse_libyaml(bool all_documents);
  Result<std::vector<uint32_t>, YamlError> parse_fyaml(bool all_documents);

  YamlError error_at_byte(std::string message, size_t byte) const {
    LineColumn at = line_column_at(m_text, byte);
    message += " at line " + std::to_string(at.line + 1) + " column " + std::to_string(at.column + 1);
    return YamlError{std::move(message), YamlError::Mark{std::min(byte, m_size), at.line, at.column}};
  }
  // libfyaml's first error, at its token, else at its 1-based line and column, else where the
  // last event ended.
  YamlError fyaml_error(size_t last_end) const;
  uint32_t add_fyaml_tag(fy_token* tag) {
    size_t len = 0;
    const char* text = fy_token_get_text(tag, &len);
    m_tags.emplace_back(text ? text : "", text ? len : 0);
    return static_cast<uint32_t>(m_tags.size() - 1);
  }
  // Where a node with these properties starts: at its anchor ("&", which the token leaves out) or
  // tag when they come first.
  size_t node_start(size_t start, fy_token* anchor, fy_token* tag) const;

  std::string_view m_text;
  std::string m_padded;
  std::vector<LongName> m_long_names;
  std::string m_patched;
  bool m_rejected = false;  // a long name turned out to be no name: read again without it
  bool m_aliased = false;   // a node is used again, so the tree copies scalars' text
  size_t m_size;  // of the text given, without the padding
  size_t m_max_depth;
  yaml_parser_t m_parser{};
  bool m_parser_open = false;
  bool m_syntax = false;  // libyaml or our checks over it refused the text
  fy_diag* m_fyaml_diag = nullptr;
  fy_parser* m_fyaml = nullptr;
  std::vector<EventNode> m_nodes;
  std::vector<ChildLink> m_links;
  std::vector<std::string> m_tags;
};

void Reader::find_long_names() {
  for (size_t at = 0; at < m_text.size(); at++) {
    if (m_text[at] != '&' && m_text[at] != '*') continue;
    if (at > 0 && !std::strchr(" \t\r\n[{,", m_text[at - 1])) continue;
    size_t end = at + 1;
    while (end < m_text.size() && !std::strchr(" \t\r\n,[]{}", m_text[end])) end++;
    std::string_view name = m_text.substr(at + 1, end - at - 1);
    if (name.find(':') != std::string_view::npos) m_long_names.push_back({at, std::string(name)});
  }
}

Reader::LongName* Reader::long_name_at(size_t at) {
  auto it = std::lower_bound(m_long_names.begin(), m_long_names.end(), at,
                             [](const LongName& n, size_t a) { return n.at < a; });
  return it != m_long_names.end() && it->at == at && it->used ? &*it : nullptr;
}

Reader::LongName* Reader::anchor_within(size_t start, size_t end, const char* patched) {
  if (!patched) return nullptr;
  std::string_view read(patched);
  auto it = std::lower_bound(m_long_names.begin(), m_long_names.end(), start,
                             [](const LongName& n, size_t a) { return n.at < a; });
  for (; it != m_long_names.end() && it->at < end; ++it) {
    if (!it->used || m_text[it->at] != '&' || it->name.size() != read.size()) continue;
    bool same = true;
    for (size_t i = 0; i < read.size() && same; i++) same = read[i] == (it->name[i] == ':' ? '-' : it->name[i]);
    if (same) return &*it;
  }
  return nullptr;
}

Reader::LongName* Reader::long_name_within(size_t start, size_t end, const LongName* except) {
  auto it = std::lower_bound(m_long_names.begin(), m_long_names.end(), start,
                             [](const LongName& n, size_t a) { return n.at < a; });
  for (; it != m_long_names.end() && it->at < end; ++it)
    if (it->used && &*it != except) return &*it;
  return nullptr;
}

namespace {

// Whether `text` is UTF-8 of YAML's printable characters only: tab, line breaks, U+0020 to U+007E,
// U+0085 and U+00A0 on, without surrogates, U+FFFE and U+FFFF.
bool printable_yaml(std::string_view text) {
  if (validate_utf8(text).is_err()) return false;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t width = utf8_char_width(lead);
    char32_t c = width == 1 ? lead : lead & (0x7F >> width);
    for (size_t k = 1; k < width; k++) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += width;
    if (c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c <= 0x7E) || c == 0x85) continue;
    if (c >= 0xA0 && c != 0xFFFE && c != 0xFFFF) continue;  // validated UTF-8 holds no surrogates
    return false;
  }
  return true;
}

}  // namespace

Result<std::vector<uint32_t>, YamlError> Reader::parse(bool all_documents) {
  Result<std::vector<uint32_t>, YamlError> first = parse_libyaml(all_documents);
  if (first.is_ok() || !m_syntax) return first;
  // libfyaml takes bytes into scalars that YAML does not allow in a text and no writer gives back.
  if (!printable_yaml(m_text)) return first;
  // A text libyaml refuses may be YAML 1.2. Where libfyaml finds it malformed too, libyaml's message
  // stands unless libfyaml got further (libyaml stopped at YAML 1.2 it does not know); our limits
  // and anchors speak for themselves.
  m_nodes.clear();
  m_links.clear();
  m_tags.clear();
  m_aliased = false;
  m_syntax = false;
  Result<std::vector<uint32_t>, YamlError> second = parse_fyaml(all_documents);
  if (second.is_ok() || !m_syntax) return second;
  const auto& a = first.error().mark;
  const auto& b = second.error().mark;
  if (a && b && b->byte > a->byte) return second;
  return first;
}

YamlError Reader::fyaml_error(size_t last_end) const {
  void* iter = nullptr;
  while (fy_diag_error* e = fy_diag_errors_iterate(m_fyaml_diag, &iter)) {
    if (e->type != FYET_ERROR) continue;
    std::string message = e->msg && *e->msg ? e->msg : "invalid YAML";
    if (e->fyt) {
      if (const fy_mark* mark = fy_token_start_mark(e->fyt)) return error_at_byte(std::move(message), mark->input_pos);
    }
    if (e->line > 0 && e->column > 0) {
      size_t byte = 0;
      for (int line = 1; line < e->line && byte < m_text.size(); line++) {
        size_t eol = m_text.find('\n', byte);
        byte = eol == std::string_view::npos ? m_text.size() : eol + 1;
      }
      for (int column = 1; column < e->column && byte < m_text.size() && m_text[byte] != '\n'; column++) {
        byte++;
        while (byte < m_text.size() && (static_cast<uint8_t>(m_text[byte]) & 0xC0) == 0x80) byte++;
      }
      return error_at_byte(std::move(message), byte);
    }
    return error_at_byte(std::move(message), last_end);
  }
  return error_at_byte("invalid YAML", last_end);
}

size_t Reader::node_start(size_t start, fy_token* anchor, fy_token* tag) const {
  for (fy_token* t : {anchor, tag}) {
    const fy_mark* mark = t ? fy_token_start_mark(t) : nullptr;
    if (!mark) continue;
    size_t at = mark->input_pos;
    if (t == anchor && at > 0 && m_text[at - 1] == '&') at--;
    start = std::min(start, at);
  }
  return start;
}

Result<std::vector<uint32_t>, YamlError> Reader::parse_fyaml(bool all_documents) {
  if (std::optional<size_t> at = flow_too_deep(m_text, m_max_depth))
    return Err(error_at_byte("recursion limit exceeded", *at));
  fy_diag_cfg diag_cfg;
  fy_diag_cfg_default(&diag_cfg);
  diag_cfg.fp = nullptr;
  diag_cfg.level = FYET_ERROR;
  m_fyaml_diag = fy_diag_create(&diag_cfg);
  m_syntax = true;  // unless it starts and reads, libyaml's message stands
  if (!m_fyaml_diag) return Err(YamlError{"cannot start the YAML reader", std::nullopt});
  fy_diag_set_collect_errors(m_fyaml_diag, true);
  fy_parse_cfg cfg{};
  // Our own limit, checked per event, replaces libfyaml's, which stops without a message.
  cfg.flags = static_cast<fy_parse_cfg_flags>(FYPCF_QUIET | FYPCF_DEFAULT_VERSION_1_2 | FYPCF_DISABLE_DEPTH_LIMIT |
                                              FYPCF_DISABLE_MMAP_OPT);
  cfg.diag = m_fyaml_diag;
  m_fyaml = fy_parser_create(&cfg);
  // libfyaml refuses a null pointer, which an empty view may hold.
  if (!m_fyaml || fy_parser_set_string(m_fyaml, m_text.empty() ? "" : m_text.data(), m_text.size()) != 0)
    return Err(YamlError{"cannot start the YAML reader", std::nullopt});
  m_syntax = false;

  std::unordered_map<std::string, uint32_t> anchors;
  std::vector<uint32_t> open;
  std::vector<bool> open_flow;
  size_t last_end = 0;
  // The end of the last node's text: where a block collection ends.
  size_t content_end = 0;
  std::vector<uint32_t> roots;
  int documents = 0;
  auto text_of = [](fy_token* t) {
    size_t len = 0;
    const char* text = t ? fy_token_get_text(t, &len) : nullptr;
    return text ? std::string_view(text, len) : std::string_view();
  };
  for (;;) {
    fy_event* event = fy_parser_parse(m_fyaml);
    if (!event) {
      if (fy_parser_get_stream_error(m_fyaml)) {
        m_syntax = true;
        return Err(fyaml_error(last_end));
      }
      break;
    }
    struct Release {
      fy_parser* p;
      fy_event* e;
      ~Release() { fy_parser_event_free(p, e); }
    } release{m_fyaml, event};
    if (event->type == FYET_STREAM_END) break;
    const fy_mark* start_mark = fy_event_start_mark(event);
    const fy_mark* end_mark = fy_event_end_mark(event);
    // Events without marks (an implicit document, an empty scalar) sit where the last one ended.
    size_t event_start = start_mark ? start_mark->input_pos : last_end;
    size_t event_end = end_mark ? end_mark->input_pos : event_start;
    last_end = std::max(last_end, event_end);
    if (event->type == FYET_DOCUMENT_START) {
      if (all_documents) anchors.clear();
      if (++documents > 1 && !all_documents)
        return Err(
            error_at_byte("deserializing from YAML containing more than one document is not supported", event_start));
      continue;
    }
    std::optional<uint32_t> id;
    std::string_view anchor;
    switch (event->type) {
      case FYET_ALIAS: {
        // The alias token leaves out its "*".
        size_t star = event_start > 0 && m_text[event_start - 1] == '*' ? event_start - 1 : event_start;
        auto found = anchors.find(std::string(text_of(event->alias.anchor)));
        if (found == anchors.end()) return Err(error_at_byte("unknown anchor", star));
        id = found->second;
        m_aliased = true;
        content_end = event_end;
        break;
      }
      case FYET_SCALAR: {
        EventNode node;
        enum fy_scalar_style style = event->scalar.value ? fy_token_scalar_style(event->scalar.value) : FYSS_PLAIN;
        node.plain = style == FYSS_PLAIN;
        // A scalar on one line with nothing to unescape is its bytes; asking libfyaml for the
        // text costs a third of the reading.
        std::string_view bytes =
            m_text.substr(std::min(event_start, m_text.size()), std::max(event_end, event_start) - event_start);
        bool verbatim =
            event_end > event_start && bytes.find('\n') == std::string_view::npos &&
            (style == FYSS_PLAIN || (style == FYSS_SINGLE_QUOTED && bytes.find('\'') == std::string_view::npos) ||
             (style == FYSS_DOUBLE_QUOTED && bytes.find('\\') == std::string_view::npos));
        node.value = verbatim && start_mark ? bytes : text_of(event->scalar.value);
        if (event->scalar.tag) node.tag = add_fyaml_tag(event->scalar.tag);
        anchor = text_of(event->scalar.anchor);
        size_t start = event_start, end = event_end;
        // The token holds what is inside the quotes, and a block scalar's lines without its header.
        if ((style == FYSS_SINGLE_QUOTED || style == FYSS_DOUBLE_QUOTED) && start > 0) {
          start--;
          end = std::min(end + 1, m_text.size());
        } else if (style == FYSS_LITERAL || style == FYSS_FOLDED) {
          size_t header = m_text.find_first_of(style == FYSS_LITERAL ? "|" : ">", content_end);
          if (header < start) start = header;
        }
        node.range = {node_start(start, event->scalar.anchor, event->scalar.tag), end};
        content_end = end;
        id = static_cast<uint32_t>(m_nodes.size());
        m_nodes.push_back(std::move(node));
        break;
      }
      case FYET_SEQUENCE_START:
      case FYET_MAPPING_START: {
        if (open.size() >= m_max_depth) return Err(error_at_byte("recursion limit exceeded", event_start));
        bool seq = event->type == FYET_SEQUENCE_START;
        fy_token* tag = seq ? event->sequence_start.tag : event->mapping_start.tag;
        fy_token* anchor_token = seq ? event->sequence_start.anchor : event->mapping_start.anchor;
        fy_token* opener = seq ? event->sequence_start.sequence_start : event->mapping_start.mapping_start;
        enum fy_token_type opener_type = opener ? fy_token_get_type(opener) : FYTT_NONE;
        EventNode node;
        node.kind = seq ? EventNode::Kind::Seq : EventNode::Kind::Map;
        if (tag) node.tag = add_fyaml_tag(tag);
        node.range = {node_start(event_start, anchor_token, tag), event_end};
        anchor = text_of(anchor_token);
        uint32_t made = static_cast<uint32_t>(m_nodes.size());
        m_nodes.push_back(std::move(node));
        if (!anchor.empty()) anchors[std::string(anchor)] = made;
        if (!open.empty()) add_child(open.back(), made);
        if (open.empty()) roots.push_back(made);
        open.push_back(made);
        open_flow.push_back(opener_type == FYTT_FLOW_SEQUENCE_START || opener_type == FYTT_FLOW_MAPPING_START);
        continue;
      }
      case FYET_SEQUENCE_END:
      case FYET_MAPPING_END:
        close_range(m_nodes[open.back()], open_flow.back(), event_end, content_end);
        open.pop_back();
        open_flow.pop_back();
        continue;
      default:
        continue;
    }
    if (!anchor.empty()) anchors[std::string(anchor)] = *id;
    if (open.empty()) {
      roots.push_back(*id);
    } else {
      add_child(open.back(), *id);
    }
  }
  return roots;
}

Result<std::vector<uint32_t>, YamlError> Reader::parse_libyaml(bool all_documents) {
  find_long_names();
  // Each reading again drops at least one name that was none; a text that keeps failing so is
  // read as libyaml reads it.
  for (int round = 0;; round++) {
    bool last = round >= 8;
    m_patched.clear();
    for (LongName& n : m_long_names) {
      if (last) n.used = false;
      if (!n.used) continue;
      if (m_patched.empty()) m_patched = m_text;
      for (size_t i = 0; i < n.name.size(); i++)
        if (n.name[i] == ':') m_patched[n.at + 1 + i] = '-';
    }
    m_nodes.clear();
    m_links.clear();
    m_tags.clear();
    m_rejected = false;
    m_aliased = false;
    m_syntax = false;
    // About one node per six bytes: growing the lists moves every node again.
    size_t guess = std::min<size_t>(m_text.size() / 6 + 16, size_t{1} << 22);
    m_nodes.reserve(guess);
    m_links.reserve(guess);
    auto roots = parse_events(all_documents);
    if (!m_rejected && (roots.is_ok() || m_patched.empty())) return roots;
    // A failure with long names in place is read once more as libyaml reads the text.
    if (!m_rejected)
      for (LongName& n : m_long_names) n.used = false;
  }
}

Result<std::vector<uint32_t>, YamlError> Reader::parse_events(bool all_documents) {
  if (m_parser_open) yaml_parser_delete(&m_parser);
  yaml_parser_initialize(&m_parser);
  m_parser_open = true;
  std::string_view source = m_patched.empty() ? m_text : std::string_view(m_patched);
  // libyaml refuses a null pointer, which an empty view may hold.
  const char* input = source.empty() ? "" : source.data();
  yaml_parser_set_input_string(&m_parser, reinterpret_cast<const unsigned char*>(input), source.size());
  std::unordered_map<std::string, uint32_t> anchors;
  std::vector<uint32_t> open;
  // Per open collection: flow or block, its column, where it starts.
  struct Shape {
    bool flow;
    size_t column, start;
  };
  std::vector<Shape> shapes;
  ByteCursor cursor(m_text);
  size_t last_end = 0;
  // The end of the last node's text: where a block collection ends.
  size_t content_end = 0;
  std::vector<uint32_t> roots;
  int documents = 0;
  bool unended = false;  // the last document ended without "..."
  for (;;) {
    yaml_event_t event;
    if (!yaml_parser_parse(&m_parser, &event)) {
      m_syntax = true;
      return Err(parser_error());
    }
    struct Release {
      yaml_event_t* e;
      ~Release() { yaml_event_delete(e); }
    } release{&event};
    if (event.type == YAML_STREAM_END_EVENT) break;
    // A '?' glued to a plain scalar in flow is part of it, where libyaml takes it for a key
    // indicator; a lone pair opened by one in a flow sequence is then that scalar.
    bool glued_question = false;
    bool lone_pair = false;
    bool closing_flow = false;
    size_t event_start = 0, event_end = 0;
    // Checks libyaml leaves out, over the text of each event.
    {
      size_t start = cursor.byte_of(event.start_mark.index);
      size_t end = cursor.byte_of(event.end_mark.index);
      bool in_flow = !shapes.empty() && shapes.back().flow;
      event_start = start;
      event_end = end;
      // Lines of a flow collection or quoted scalar in a block are indented past the block.
      size_t indent = 0;
      for (size_t k = shapes.size(); k-- > 0;) {
        if (!shapes[k].flow) {
          indent = shapes[k].column + 1;
          break;
        }
      }
      auto bad = [&](const char* message, size_t at) {
        m_syntax = true;
        YamlError e;
        e.message = message;
        size_t line = 0, column = 0;
        for (size_t i = 0; i < at && i < m_text.size(); i++) {
          if (m_text[i] == '\n') {
            line++, column = 0;
          } else if ((static_cast<uint8_t>(m_text[i]) & 0xC0) != 0x80) {
            column++;
          }
        }
        e.message += " at line " + std::to_string(line + 1) + " column " + std::to_string(column + 1);
        e.mark = YamlError::Mark{at, line, column};
        return e;
      };
      // The byte of a '#' right after `at` (or after its ',' in flow), else npos.
      auto comment_after = [&](size_t at) {
        if (at < m_text.size() && in_flow && m_text[at] == ',') at++;
        return at < m_text.size() && m_text[at] == '#' ? at : std::string_view::npos;
      };
      const char* comment = "found a comment without a blank before it";
      switch (event.type) {
        case YAML_DOCUMENT_START_EVENT:
          // Directives: a comment after one needs a blank too, and a document before them must
          // have ended with "...".
          for (size_t i = last_end; i < end;) {
            size_t eol = std::min(m_text.find('\n', i), end);
            size_t hash = m_text.find('#', i);
            if (m_text[i] == '%' && unended)
              return Err(bad("found a directive after a document without an end marker", i));
            if (m_text[i] == '%' && hash < eol && m_text[hash - 1] != ' ' && m_text[hash - 1] != '\t')
              return Err(bad(comment, hash));
            i = eol + 1;
          }
          break;
        case YAML_DOCUMENT_END_EVENT:
          unended = event.data.document_end.implicit;
          break;
        case YAML_SCALAR_EVENT: {
          auto style = event.data.scalar.style;
          if (style == YAML_PLAIN_SCALAR_STYLE && event.data.scalar.length == 1 && event.data.scalar.value[0] == '-')
            return Err(bad("found '-' without a blank after it", start));
          if (style == YAML_SINGLE_QUOTED_SCALAR_STYLE || style == YAML_DOUBLE_QUOTED_SCALAR_STYLE) {
            if (size_t at = comment_after(end); at != std::string_view::npos) return Err(bad(comment, at));
            if (!in_flow) {
              if (auto line = misindented_line(m_text, start, end, indent))
                return Err(bad("found a quoted line indented less than its block", *line));
            }
          }
          if (style == YAML_LITERAL_SCALAR_STYLE || style == YAML_FOLDED_SCALAR_STYLE) {
            size_t i = start + 1;
            while (i < m_text.size() &&
                   (m_text[i] == '+' || m_text[i] == '-' || (m_text[i] >= '0' && m_text[i] <= '9')))
              i++;
            if (i < m_text.size() && m_text[i] == '#') return Err(bad(comment, i));
            bool indicated = false;
            for (size_t h = start + 1; h < i; h++) indicated |= m_text[h] >= '1' && m_text[h] <= '9';
            // Without an indentation digit, the first line with text sets the indentation, and
            // the blank lines before it may not be deeper.
            size_t deepest = 0;
            for (size_t line = m_text.find('\n', i); !indicated && line < m_text.size();
                 line = m_text.find('\n', line)) {
              line++;
              size_t spaces = 0;
              while (line + spaces < m_text.size() && m_text[line + spaces] == ' ') spaces++;
              size_t after = line + spaces;
              if (after >= m_text.size()) break;
              if (m_text[after] == '\n' || m_text[after] == '\r') {
                deepest = std::max(deepest, spaces);
                continue;
              }
              if (spaces >= indent && spaces < deepest)
                return Err(bad("found a blank line deeper than the block scalar's first line", line));
              break;
            }
          }
          if (size_t at = comment_after(end); style == YAML_PLAIN_SCALAR_STYLE && at != std::string_view::npos)
            return Err(bad(comment, at));
          glued_question = in_flow && style == YAML_PLAIN_SCALAR_STYLE && start > 0 && m_text[start - 1] == '?' &&
                           (start == 1 || std::strchr("{[, \t\n", m_text[start - 2]));
          break;
        }
        case YAML_SEQUENCE_END_EVENT:
        case YAML_MAPPING_END_EVENT: {
          if (shapes.empty()) break;
          Shape shape = shapes.back();
          shapes.pop_back();
          closing_flow = shape.flow;
          bool outer_flow = shape.flow && (shapes.empty() || !shapes.back().flow);
          if (outer_flow) {
            if (auto line = misindented_line(m_text, shape.start, end, indent))
              return Err(bad("found a flow line indented less than its block", *line));
          }
          in_flow = !shapes.empty() && shapes.back().flow;
          lone_pair = event.type == YAML_MAPPING_END_EVENT && in_flow && m_text[shape.start] == '?' &&
                      std::count(m_text.begin() + shape.start, m_text.begin() + end, ':') == 0;
          if (size_t at = comment_after(end); shape.flow && at != std::string_view::npos) return Err(bad(comment, at));
          break;
        }
        case YAML_SEQUENCE_START_EVENT:
        case YAML_MAPPING_START_EVENT: {
          bool flow = event.type == YAML_SEQUENCE_START_EVENT
                          ? event.data.sequence_start.style == YAML_FLOW_SEQUENCE_STYLE
                          : event.data.mapping_start.style == YAML_FLOW_MAPPING_STYLE;
          shapes.push_back({flow, event.start_mark.column, start});
          break;
        }
        default:
          break;
      }
      last_end = end;
    }
    if (event.type == YAML_DOCUMENT_START_EVENT && all_documents) anchors.clear();
    if (event.type == YAML_DOCUMENT_START_EVENT && ++documents > 1 && !all_documents) {
      return Err(
          error_at("deserializing from YAML containing more than one document is not supported", event.start_mark));
    }
    std::optional<uint32_t> id;
    const char* anchor = nullptr;
    switch (event.type) {
      case YAML_ALIAS_EVENT: {
        LongName* long_name = long_name_at(event_start);
        auto found = anchors.find(long_name ? long_name->name : reinterpret_cast<const char*>(event.data.alias.anchor));
        // `*a: b` with no anchor "a:" is the alias "a" as a key, as libyaml reads it.
        if (found == anchors.end() && long_name) {
          long_name->used = false;
          m_rejected = true;
          return std::vector<uint32_t>{};
        }
        if (found == anchors.end()) return Err(error_at("unknown anchor", event.start_mark));
        id = found->second;
        m_aliased = true;
        content_end = event_end;
        break;
      }
      case YAML_SCALAR_EVENT: {
        EventNode node;
        if (glued_question) node.value = "?";
        node.value.append(reinterpret_cast<const char*>(event.data.scalar.value), event.data.scalar.length);
        node.plain = event.data.scalar.style == YAML_PLAIN_SCALAR_STYLE;
        if (event.data.scalar.tag) node.tag = add_tag(event.data.scalar.tag);
        anchor = reinterpret_cast<const char*>(event.data.scalar.anchor);
        LongName* long_name = anchor_within(event_start, event_end, anchor);
        if (long_name) anchor = long_name->name.c_str();
        // Any other long name inside the scalar was its text: the rest of the pass still finds
        // the others, and the text is read again once.
        while (LongName* inside = long_name_within(event_start, event_end, long_name)) {
          inside->used = false;
          m_rejected = true;
        }
        node.range = {event_start, event_end};
        content_end = event_end;
        id = static_cast<uint32_t>(m_nodes.size());
        m_nodes.push_back(std::move(node));
        break;
      }
      case YAML_SEQUENCE_START_EVENT:
      case YAML_MAPPING_START_EVENT: {
        if (open.size() >= m_max_depth) return Err(error_at("recursion limit exceeded", event.start_mark));
        bool seq = event.type == YAML_SEQUENCE_START_EVENT;
        EventNode node;
        node.kind = seq ? EventNode::Kind::Seq : EventNode::Kind::Map;
        const yaml_char_t* tag = seq ? event.data.sequence_start.tag : event.data.mapping_start.tag;
        if (tag) node.tag = add_tag(tag);
        node.range = {event_start, event_end};
        anchor =
            reinterpret_cast<const char*>(seq ? event.data.sequence_start.anchor : event.data.mapping_start.anchor);
        if (LongName* long_name = anchor_within(event_start, event_end, anchor)) anchor = long_name->name.c_str();
        uint32_t made = static_cast<uint32_t>(m_nodes.size());
        m_nodes.push_back(std::move(node));
        if (anchor) anchors[anchor] = made;
        if (!open.empty()) add_child(open.back(), made);
        if (open.empty()) roots.push_back(made);
        open.push_back(made);
        continue;
      }
      case YAML_SEQUENCE_END_EVENT:
        close_range(m_nodes[open.back()], closing_flow, event_end, content_end);
        open.pop_back();
        continue;
      case YAML_MAPPING_END_EVENT: {
        close_range(m_nodes[open.back()], closing_flow, event_end, content_end);
        EventNode& pair = m_nodes[open.back()];
        if (lone_pair && pair.count == 2 && pair.tag == EventNode::kNone) {
          const EventNode& key = m_nodes[m_links[pair.first].node];
          const EventNode& value = m_nodes[m_links[pair.last].node];
          if (key.kind == EventNode::Kind::Scalar && key.plain && key.value.starts_with('?') && value.plain &&
              value.value.empty() && value.tag == EventNode::kNone) {
            EventNode scalar = key;
            pair = std::move(scalar);
          }
        }
        open.pop_back();
        continue;
      }
      default:
        continue;
    }
    if (anchor) anchors[anchor] = *id;
    if (open.empty()) {
      roots.push_back(*id);
    } else {
      add_child(open.back(), *id);
    }
  }
  return roots;
}

Result<void, YamlError> Reader::emit(uint32_t root, DataEvents& events) {
  // Aliases repeat nodes; a document that grows past this many items is an alias bomb.
  const size_t budget = std::max<size_t>(1000000, 100 * m_nodes.size());
  size_t emitted = 0;
  auto refused = [&] {
    YamlError e;
    e.message = std::string(events.error());
    return e;
  };
  struct Frame {
    uint32_t node;
    uint32_t link;  // the next child's
    size_t index = 0;
  };
  std::vector<Frame> stack;
  // One node: a scalar at once, a collection opened and pushed.
  auto one = [&](uint32_t id, bool is_key) -> Result<void, YamlError> {
    if (++emitted > budget) {
      YamlError e;
      e.message = "repetition limit exceeded";
      return Err(e);
    }
    if (stack.size() >= m_max_depth) {
      YamlError e;
      e.message = "recursion limit exceeded";
      return Err(e);
    }
    const EventNode& node = m_nodes[id];
    std::string_view full_tag = tag_of(node);
    std::string_view tag = full_tag;
    bool core = tag.empty() || tag == "!" || tag.starts_with(kCore);
    if (!core) {
      if (!events.tagged(tag)) return Err(refused());
      tag = {};  // a listener that takes the mark reads the item as it stands
    }
    if (tag.starts_with(kCore)) tag.remove_prefix(kCore.size());
    if (node.kind != EventNode::Kind::Scalar) {
      if (is_key) {
        YamlError e;
        e.message = "invalid type: " + std::string(node.kind == EventNode::Kind::Seq ? "sequence" : "map") +
                    ", expected a string key";
        return Err(e);
      }
      bool ok = node.kind == EventNode::Kind::Seq ? events.begin_seq(node.count) : events.begin_map(node.count / 2);
      if (!ok) return Err(refused());
      stack.push_back({id, node.first});
      return {};
    }
    if (is_key) {
      if (!events.key(node.value)) return Err(refused());
      return {};
    }
    bool ok;
    Result<Resolved, std::string> resolved = resolve_scalar(node, full_tag, tag);
    if (resolved.is_err()) return Err(YamlError{resolved.release_error(), std::nullopt});
    Resolved r = resolved.release_value();
    switch (r.kind) {
      case Resolved::Kind::Null:
        ok = events.null();
        break;
      case Resolved::Kind::Bool:
        ok = events.boolean(r.boolean);
        break;
      case Resolved::Kind::Int:
        ok = events.signed_int(r.integer);
        break;
      case Resolved::Kind::Float:
        ok = events.float64(r.floating);
        break;
      default:
        ok = events.text(node.value);
        break;
    }
    if (!ok) return Err(refused());
    return {};
  };

  RUNEL_TRY(one(root, false));
  while (!stack.empty()) {
    Frame& top = stack.back();
    const EventNode& node = m_nodes[top.node];
    if (top.link == EventNode::kNone) {
      bool ok = node.kind == EventNode::Kind::Seq ? events.end_seq() : events.end_map();
      stack.pop_back();
      if (!ok) return Err(refused());
      continue;
    }
    const ChildLink& link = m_links[top.link];
    top.link = link.next;
    bool is_key = node.kind == EventNode::Kind::Map && top.index++ % 2 == 0;
    RUNEL_TRY(one(link.node, is_key));
  }
  return {};
}

Result<void, YamlError> Reader::build(std::span<const uint32_t> roots, YamlTree& tree) {
  // As in `emit`: copies of anchored nodes count against one budget.
  const size_t budget = std::max<size_t>(1000000, 100 * m_nodes.size());
  auto failure = [&](std::string message, size_t byte) {
    LineColumn at = line_column_at(m_text, byte);
    message += " at line " + std::to_string(at.line + 1) + " column " + std::to_string(at.column + 1);
    return YamlError{std::move(message), YamlError::Mark{byte, at.line, at.column}};
  };
  struct Frame {
    uint32_t link, to;  // the next child's link; the copy
  };
  std::vector<Frame> stack;
  // Copies one node; a collection is pushed to have its children copied.
  auto one = [&](uint32_t id) -> Result<uint32_t, YamlError> {
    const EventNode& node = m_nodes[id];
    if (tree.nodes.size() >= budget) return Err(failure("repetition limit exceeded", node.range.start));
    if (stack.size() >= m_max_depth) return Err(failure("recursion limit exceeded", node.range.start));
    YamlNode out;
    out.range = {std::min(node.range.start, m_size), std::min(node.range.end, m_size)};
    std::string_view full_tag = tag_of(node);
    std::string_view tag = full_tag;
    if (!tag.empty() && tag != "!" && !tag.starts_with(kCore)) {
      out.tag = tag;
      tag = {};
    }
    if (tag.starts_with(kCore)) tag.remove_prefix(kCore.size());
    uint32_t made = static_cast<uint32_t>(tree.nodes.size());
    if (node.kind != EventNode::Kind::Scalar) {
      out.kind = node.kind == EventNode::Kind::Seq ? YamlNode::Kind::Seq : YamlNode::Kind::Map;
      out.children.reserve(node.count);
      tree.nodes.push_back(std::move(out));
      stack.push_back({node.first, made});
      return made;
    }
    Result<Resolved, std::string> resolved = resolve_scalar(node, full_tag, tag);
    if (resolved.is_err()) return Err(failure(resolved.release_error(), node.range.start));
    const Resolved& r = resolved.value();
    constexpr YamlNode::Kind kinds[] = {YamlNode::Kind::Null, YamlNode::Kind::Bool, YamlNode::Kind::Int,
                                        YamlNode::Kind::Float, YamlNode::Kind::Text};
    out.kind = kinds[static_cast<size_t>(r.kind)];
    out.boolean = r.boolean;
    out.integer = r.integer;
    out.floating = r.floating;
    // Each node is copied once unless an alias repeats it.
    if (m_aliased) {
      out.text = node.value;
    } else {
      out.text = std::move(m_nodes[id].value);
    }
    tree.nodes.push_back(std::move(out));
    return made;
  };
  tree.nodes.reserve(m_nodes.size());
  for (uint32_t root : roots) {
    tree.documents.push_back(RUNEL_TRY(one(root)));
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (top.link == EventNode::kNone) {
        stack.pop_back();
        continue;
      }
      uint32_t to = top.to;
      uint32_t next = m_links[top.link].node;
      top.link = m_links[top.link].next;
      uint32_t child = RUNEL_TRY(one(next));
      tree.nodes[to].children.push_back(child);
    }
  }
  return {};
}

}  // namespace

Result<void, YamlError> read_yaml(std::string_view text, DataEvents& events, size_t max_depth) {
  Reader reader(text, max_depth);
  std::vector<uint32_t> roots = RUNEL_TRY(reader.parse(false));
  if (roots.empty()) {
    if (!events.null()) return Err(YamlError{std::string(events.error()), std::nullopt});
    return {};
  }
  return reader.emit(roots[0], events);
}

Result<YamlTree, YamlError> read_yaml_tree(std::string_view text, const YamlTreeOptions& options) {
  Reader reader(text, options.max_depth);
  std::vector<uint32_t> roots = RUNEL_TRY(reader.parse(options.all_documents));
  YamlTree tree;
  RUNEL_TRY(reader.build(roots, tree));
  return tree;
}

struct YamlWriter::State {
  yaml_emitter_t emitter{};
  std::string out;
  bool ok = true;
  size_t depth = 0;
  bool started = false;

  static int write(void* data, unsigned char* buffer, size_t size) {
    static_cast<State*>(data)->out.append(reinterpret_cast<const char*>(buffer), size);
    return 1;
  }
};

YamlWriter::YamlWriter() : m_state(std::make_unique<State>()) {
  yaml_emitter_initialize(&m_state->emitter);
  yaml_emitter_set_output(&m_state->emitter, State::write, m_state.get());
  yaml_emitter_set_unicode(&m_state->emitter, 1);
  yaml_event_t event;
  yaml_stream_start_event_initialize(&event, YAML_UTF8_ENCODING);
  yaml_emitter_emit(&m_state->emitter, &event);
  yaml_document_start_event_initialize(&event, nullptr, nullptr, nullptr, 1);
  yaml_emitter_emit(&m_state->emitter, &event);
}

YamlWriter::~YamlWriter() { yaml_emitter_delete(&m_state->emitter); }

namespace {

bool emit(yaml_emitter_t& emitter, yaml_event_t& event, std::string& error) {
  if (yaml_emitter_emit(&emitter, &event)) return true;
  error = emitter.problem ? emitter.problem : "cannot write YAML";
  return false;
}

}  // namespace

bool YamlWriter::scalar(std::string_view text, bool plain) {
  yaml_event_t event;
  yaml_scalar_event_initialize(&event, nullptr, nullptr, reinterpret_cast<const yaml_char_t*>(text.data()),
                               static_cast<int>(text.size()), plain ? 1 : 0, plain ? 0 : 1,
                               plain ? YAML_PLAIN_SCALAR_STYLE : YAML_DOUBLE_QUOTED_SCALAR_STYLE);
  return emit(m_state->emitter, event, m_error);
}

bool YamlWriter::null() { return scalar("null", true); }
bool YamlWriter::boolean(bool value) { return scalar(value ? "true" : "false", true); }

bool YamlWriter::signed_int(int64_t value) {
  std::string text;
  append_integer(text, value);
  return scalar(text, true);
}

bool YamlWriter::unsigned_int(uint64_t value) {
  std::string text;
  append_integer(text, value);
  return scalar(text, true);
}

bool YamlWriter::signed_int128(__int128 value) {
  std::string text;
  append_integer128(text, value);
  return scalar(text, true);
}

bool YamlWriter::unsigned_int128(unsigned __int128 value) {
  std::string text;
  append_unsigned128(text, value);
  return scalar(text, true);
}

bool YamlWriter::float64(double value) {
  if (std::isnan(value)) return scalar(".nan", true);
  if (std::isinf(value)) return scalar(value < 0 ? "-.inf" : ".inf", true);
  std::string text;
  append_float(text, value);
  return scalar(text, true);
}

bool YamlWriter::text(std::string_view value) {
  // Plain only where it reads back as this text; the emitter quotes further where plain text
  // cannot stand.
  bool plain = resolve(value).kind == Resolved::Kind::Text && !value.empty();
  if (!plain) return scalar(value, false);
  yaml_event_t event;
  yaml_scalar_event_initialize(&event, nullptr, nullptr, reinterpret_cast<const yaml_char_t*>(value.data()),
                               static_cast<int>(value.size()), 1, 1, YAML_ANY_SCALAR_STYLE);
  return emit(m_state->emitter, event, m_error);
}

bool YamlWriter::bytes(std::span<const uint8_t>) {
  m_error = "cannot write a byte string as YAML";
  return false;
}

bool YamlWriter::begin_seq(std::optional<size_t>) {
  yaml_event_t event;
  yaml_sequence_start_event_initialize(&event, nullptr, nullptr, 1, YAML_BLOCK_SEQUENCE_STYLE);
  return emit(m_state->emitter, event, m_error);
}

bool YamlWriter::end_seq() {
  yaml_event_t event;
  yaml_sequence_end_event_initialize(&event);
  return emit(m_state->emitter, event, m_error);
}

bool YamlWriter::begin_map(std::optional<size_t>) {
  yaml_event_t event;
  yaml_mapping_start_event_initialize(&event, nullptr, nullptr, 1, YAML_BLOCK_MAPPING_STYLE);
  return emit(m_state->emitter, event, m_error);
}

bool YamlWriter::key(std::string_view key) { return text(key); }

bool YamlWriter::end_map() {
  yaml_event_t event;
  yaml_mapping_end_event_initialize(&event);
  return emit(m_state->emitter, event, m_error);
}

bool YamlWriter::tagged(std::string_view tag) {
  m_error = "cannot write the tagged item " + std::string(tag) + " as YAML";
  return false;
}

Result<std::string, std::string> YamlWriter::finish() {
  yaml_event_t event;
  yaml_document_end_event_initialize(&event, 1);
  if (!emit(m_state->emitter, event, m_error)) return Err(m_error);
  yaml_stream_end_event_initialize(&event);
  if (!emit(m_state->emitter, event, m_error)) return Err(m_error);
  yaml_emitter_flush(&m_state->emitter);
  return std::move(m_state->out);
}

}  // namespace runel::formats
