#include "text/regex_syntax.h"

#include <unicode/uset.h>

#include <algorithm>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "runel/utils/fatal.h"
#include "runel/utils/utf8.h"

namespace runel::regex_syntax {

namespace {

// Counted repetitions nested inside each other may multiply to at most this (RE2's own limit, checked
// here so that the error can point at the operator).
constexpr uint32_t kMaxRepeat = 1000;

bool is_ascii_alnum(char32_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// --- The Unicode sets of \d, \s and \w ---------------------------------------------------------

// The set as the inside of an RE2 class: ranges of \x{...} escapes, ASCII letters and digits as
// they are. Taken from ICU, so that the classes agree with the rest of the library's Unicode data.
std::string class_items(const char* icu_pattern, bool complement) {
  std::u16string pattern16(icu_pattern, icu_pattern + std::char_traits<char>::length(icu_pattern));
  UErrorCode status = U_ZERO_ERROR;
  USet* set = uset_openPattern(reinterpret_cast<const UChar*>(pattern16.data()),
                               static_cast<int32_t>(pattern16.size()), &status);
  if (U_FAILURE(status)) fatal("the Unicode sets of the regex classes are unavailable");
  if (complement) uset_complement(set);
  auto item = [](UChar32 c) {
    if (is_ascii_alnum(static_cast<char32_t>(c))) return std::string(1, static_cast<char>(c));
    return fmt::format("\\x{{{:X}}}", c);
  };
  std::string out;
  int32_t count = uset_getItemCount(set);
  for (int32_t i = 0; i < count; i++) {
    UChar32 lo = 0;
    UChar32 hi = 0;
    uset_getItem(set, i, &lo, &hi, nullptr, 0, &status);
    out += item(lo);
    if (hi != lo) out += "-" + item(hi);
  }
  uset_close(set);
  return out;
}

struct ShorthandSets {
  std::string digit, not_digit, space, not_space, word, not_word;
};

const ShorthandSets& shorthand_sets() {
  static const ShorthandSets sets = [] {
    // Word characters: letters, marks, decimal digits and connector punctuation.
    const char* word = "[[:L:][:M:][:Nd:][:Pc:]]";
    return ShorthandSets{class_items("[:Nd:]", false),         class_items("[:Nd:]", true),
                         class_items("[:White_Space:]", false), class_items("[:White_Space:]", true),
                         class_items(word, false),              class_items(word, true)};
  }();
  return sets;
}

// The class items of `\<letter>` (d, D, s, S, w, W).
const std::string& shorthand_items(char letter) {
  const ShorthandSets& sets = shorthand_sets();
  switch (letter) {
    case 'd': return sets.digit;
    case 'D': return sets.not_digit;
    case 's': return sets.space;
    case 'S': return sets.not_space;
    case 'w': return sets.word;
    default: return sets.not_word;
  }
}

bool is_shorthand(char c) { return c == 'd' || c == 'D' || c == 's' || c == 'S' || c == 'w' || c == 'W'; }

// --- Small readers -------------------------------------------------------------------------------

bool is_octal(char c) { return c >= '0' && c <= '7'; }
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte length of the (valid) UTF-8 sequence that starts with `lead`.
size_t sequence_len(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

// --- The parser ----------------------------------------------------------------------------------

// What the parser knows of a node once read: its kind, how deep groups and repetitions nest in it
// (itself included) and the largest product of counted repetitions along one path through it.
struct Node {
  NodeKind kind = NodeKind::Empty;
  size_t height = 0;
  uint32_t product = 1;
};

template <class T>
using ParseResult = Result<T, SyntaxError>;

class Parser {
 public:
  explicit Parser(std::string_view pattern) : m_src(pattern) {}

  ParseResult<Prepared> run() {
    Node top = RUNEL_TRY(parse_alternation(0, std::string_view::npos));
    copy_to(m_src.size());
    Prepared out;
    out.engine_pattern = std::move(m_out);
    out.pieces = std::move(m_pieces);
    out.top = top.kind;
    return out;
  }

 private:
  // --- Output: the pattern is copied as it is, except for the stretches that are rewritten.

  void copy_to(size_t end) {
    if (end <= m_copied) return;
    size_t len = end - m_copied;
    if (!m_pieces.empty() && m_pieces.back().engine_len == m_pieces.back().source_len &&
        m_pieces.back().source_start + m_pieces.back().source_len == m_copied) {
      m_pieces.back().engine_len += len;
      m_pieces.back().source_len += len;
    } else {
      m_pieces.push_back({m_out.size(), len, m_copied, len});
    }
    m_out.append(m_src.substr(m_copied, len));
    m_copied = end;
  }

  void replace(size_t start, size_t end, std::string_view text) {
    copy_to(start);
    m_pieces.push_back({m_out.size(), text.size(), start, end - start});
    m_out.append(text);
    m_copied = end;
  }

  // --- Errors

  static SyntaxError error(std::string message, size_t start, size_t end) {
    return SyntaxError{std::move(message), start, end};
  }

  SyntaxError nest_error(size_t start, size_t end) const {
    return error(fmt::format("nesting limit exceeded: groups and repetitions nest at most {} deep", kNestLimit),
                 start, end);
  }

  bool at_end() const { return m_pos >= m_src.size(); }
  char peek(size_t ahead = 0) const { return m_pos + ahead < m_src.size() ? m_src[m_pos + ahead] : '\0'; }
  bool looking_at(std::string_view text) const { return m_src.substr(m_pos).starts_with(text); }

  // The code point at m_pos (the pattern is valid UTF-8) and its byte length.
  std::pair<char32_t, size_t> code_point() const {
    auto b = [&](size_t i) { return static_cast<unsigned char>(m_src[m_pos + i]); };
    size_t len = sequence_len(b(0));
    char32_t c = len == 1 ? b(0) : b(0) & (0x7F >> len);
    for (size_t i = 1; i < len; i++) c = (c << 6) | (b(i) & 0x3F);
    return {c, len};
  }

  // --- Alternations and concatenations

  // Branches up to the `)` of the group opened at `open` (npos at the top level) or the end.
  ParseResult<Node> parse_alternation(size_t depth, size_t open) {
    Node result;
    size_t branches = 0;
    while (true) {
      Node branch = RUNEL_TRY(parse_concat(depth));
      branches++;
      result.height = std::max(result.height, branch.height);
      result.product = std::max(result.product, branch.product);
      result.kind = branches == 1 ? branch.kind : NodeKind::Alternation;
      if (at_end()) {
        if (open != std::string_view::npos) return Err(error("missing )", open, open + 1));
        return result;
      }
      if (peek() == ')') {
        if (open == std::string_view::npos) return Err(error("unexpected )", m_pos, m_pos + 1));
        return result;
      }
      m_pos++;  // '|'
    }
  }

  // Items up to a `|`, a `)` or the end. As in RE2, a repetition applies to the last item, and
  // what reads no item (a flag group, an empty `\Q\E`) leaves the last item as it was.
  ParseResult<Node> parse_concat(size_t depth) {
    Node result;
    size_t items = 0;
    std::optional<Node> last;       // what a repetition would apply to
    size_t last_repeat = std::string_view::npos;  // where the operator just read began
    auto add = [&](Node node) {
      if (last) {
        result.height = std::max(result.height, last->height);
        result.product = std::max(result.product, last->product);
      }
      last = node;
      items++;
    };
    while (!at_end() && peek() != '|' && peek() != ')') {
      size_t start = m_pos;
      size_t previous_repeat = std::exchange(last_repeat, std::string_view::npos);
      char c = peek();
      if (c == '*' || c == '+' || c == '?' || (c == '{' && repeat_ahead())) {
        last_repeat = start;
        RUNEL_TRY(parse_repetition(depth, last, previous_repeat));
        continue;
      }
      if (c == '(') {
        std::optional<Node> group = RUNEL_TRY(parse_group(depth));
        if (group) add(*group);
        continue;
      }
      if (c == '[') {
        RUNEL_TRY(parse_class());
        add(Node{NodeKind::Class});
        continue;
      }
      if (c == '\\') {
        // A `\Q...\E` quote reads one item per character; a repetition applies to the last.
        Escape escape = RUNEL_TRY(parse_escape());
        for (size_t i = 0; i < escape.items; i++) add(Node{escape.kind});
        continue;
      }
      if (c == '.' || c == '^' || c == '$') {
        m_pos++;
        add(Node{c == '.' ? NodeKind::Dot : NodeKind::Assertion});
        continue;
      }
      m_pos += code_point().second;
      add(Node{NodeKind::Literal});
    }
    if (last) {
      result.height = std::max(result.height, last->height);
      result.product = std::max(result.product, last->product);
    }
    result.kind = items == 0 ? NodeKind::Empty : items == 1 ? last->kind : NodeKind::Concat;
    return result;
  }

  // --- Repetitions

  // Whether a `{` at m_pos opens a counted repetition; RE2 reads any other `{` as a literal.
  bool repeat_ahead() const {
    size_t pos = m_pos;
    return read_repeat(pos).has_value();
  }

  // `{n}`, `{n,}` or `{n,m}` at `pos` (advanced past it); hi is -1 for no upper bound. Numbers
  // have no leading zeros and stay below 10^8, as RE2 wants them.
  struct Counts {
    int64_t lo;
    int64_t hi;
  };
  std::optional<Counts> read_repeat(size_t& pos) const {
    auto number = [&](size_t& p) -> std::optional<int64_t> {
      size_t begin = p;
      int64_t n = 0;
      while (p < m_src.size() && m_src[p] >= '0' && m_src[p] <= '9') {
        if (n >= 100000000) return std::nullopt;
        n = n * 10 + (m_src[p] - '0');
        p++;
      }
      if (p == begin || (p - begin >= 2 && m_src[begin] == '0')) return std::nullopt;
      return n;
    };
    size_t p = pos;
    if (p >= m_src.size() || m_src[p] != '{') return std::nullopt;
    p++;
    std::optional<int64_t> lo = number(p);
    if (!lo) return std::nullopt;
    int64_t hi = *lo;
    if (p < m_src.size() && m_src[p] == ',') {
      p++;
      if (p < m_src.size() && m_src[p] == '}') {
        hi = -1;
      } else {
        std::optional<int64_t> upper = number(p);
        if (!upper) return std::nullopt;
        hi = *upper;
      }
    }
    if (p >= m_src.size() || m_src[p] != '}') return std::nullopt;
    pos = p + 1;
    return Counts{*lo, hi};
  }

  // An operator at m_pos applied to `last`, with RE2's checks in RE2's order: stacked operators,
  // then the counts, then a missing operand, then the product of nested counts.
  ParseResult<void> parse_repetition(size_t depth, std::optional<Node>& last, size_t previous_repeat) {
    size_t start = m_pos;
    std::optional<Counts> counts;
    if (peek() == '{') {
      counts = read_repeat(m_pos);
    } else {
      m_pos++;
    }
    if (peek() == '?') m_pos++;  // lazy
    if (previous_repeat != std::string_view::npos) {
      return Err(error("bad repetition operator", previous_repeat, m_pos));
    }
    if (counts && ((counts->hi != -1 && counts->hi < counts->lo) || counts->lo > kMaxRepeat ||
                   counts->hi > static_cast<int64_t>(kMaxRepeat))) {
      return Err(error("invalid repetition size", start, m_pos));
    }
    if (!last) return Err(error("no argument for repetition operator", start, m_pos));
    if (depth + last->height + 1 > kNestLimit) return Err(nest_error(start, m_pos));
    last->kind = NodeKind::Repetition;
    last->height++;
    if (counts) {
      int64_t factor = counts->hi >= 0 ? counts->hi : counts->lo;
      if (factor > 0) last->product = static_cast<uint32_t>(std::min<int64_t>(last->product * factor, kMaxRepeat + 1));
      if ((counts->lo >= 2 || counts->hi >= 2) && last->product > kMaxRepeat) {
        return Err(error("invalid repetition size", start, m_pos));
      }
    }
    return {};
  }

  // --- Groups

  // A group at m_pos, or nothing for a flag group such as `(?i)`.
  ParseResult<std::optional<Node>> parse_group(size_t depth) {
    size_t open = m_pos;
    if (depth + 1 > kNestLimit) return Err(nest_error(open, open + 1));
    m_pos++;
    if (peek() == '?') {
      bool flags_only = RUNEL_TRY(parse_group_header(open));
      if (flags_only) return std::optional<Node>();
    }
    Node inner = RUNEL_TRY(parse_alternation(depth + 1, open));
    m_pos++;  // ')'
    return std::optional<Node>(Node{NodeKind::Group, inner.height + 1, inner.product});
  }

  // What follows `(?`: a name, flags, or syntax RE2 lacks. Leaves m_pos at the group's body, or
  // past the `)` of a flag group such as `(?i)`, and then returns true.
  ParseResult<bool> parse_group_header(size_t open) {
    if (looking_at("?=") || looking_at("?!") || looking_at("?<=") || looking_at("?<!")) {
      size_t len = peek(1) == '<' ? 3 : 2;
      return Err(error("look-around is not supported", open, m_pos + len));
    }
    if (looking_at("?P=") || looking_at("?P>")) {
      return Err(error(peek(2) == '=' ? "backreferences are not supported" : "recursion is not supported", open,
                       m_pos + 3));
    }
    if (looking_at("?P<")) {
      RUNEL_TRY(parse_group_name(open));
      return false;
    }
    if (looking_at("?<")) {
      return Err(error("named groups are written (?P<name>...)", open, m_pos + 2));
    }
    if (looking_at("?>")) return Err(error("atomic groups are not supported", open, m_pos + 2));
    if (looking_at("?#")) return Err(error("comments are not supported", open, m_pos + 2));
    m_pos++;  // '?'
    bool negated = false;
    bool saw_flag = false;
    while (true) {
      if (at_end()) return Err(error("missing )", open, open + 1));
      char c = peek();
      if (c == 'i' || c == 'm' || c == 's' || c == 'U') {
        saw_flag = true;
      } else if (c == '-') {
        if (negated) return Err(error("invalid flag group: `-` may appear once", open, m_pos + 1));
        negated = true;
        saw_flag = false;
      } else if (c == ':' || c == ')') {
        if (negated && !saw_flag) return Err(error("invalid flag group: no flag after `-`", open, m_pos + 1));
        m_pos++;
        return c == ')';
      } else {
        size_t len = code_point().second;
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (letter) return Err(error("unrecognized flag: the flags are i, m, s and U", m_pos, m_pos + len));
        return Err(error("invalid group syntax", open, m_pos + len));
      }
      m_pos++;
    }
  }

  ParseResult<void> parse_group_name(size_t open) {
    size_t name_start = m_pos + 3;
    size_t close = m_src.find('>', name_start);
    if (close == std::string_view::npos) return Err(error("invalid named capture group", open, m_src.size()));
    std::string_view name = m_src.substr(name_start, close - name_start);
    bool valid = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
      return is_ascii_alnum(static_cast<unsigned char>(c)) || c == '_';
    });
    if (!valid) return Err(error("invalid named capture group", open, close + 1));
    if (!m_names.insert(name).second) return Err(error("duplicate capture group name", name_start, close));
    m_pos = close + 1;
    return {};
  }

  // --- Escapes

  // What an escape outside a class read: `items` nodes of one kind (none for an empty quote).
  struct Escape {
    NodeKind kind;
    size_t items = 1;
  };

  // An escape outside a class at m_pos.
  ParseResult<Escape> parse_escape() {
    size_t start = m_pos;
    char c = peek(1);
    if (m_pos + 1 >= m_src.size()) return Err(error("trailing \\", start, start + 1));
    if (c == 'Q') {
      m_pos += 2;
      size_t chars = 0;
      while (!at_end() && !looking_at("\\E")) {
        m_pos += code_point().second;
        chars++;
      }
      if (!at_end()) m_pos += 2;
      return Escape{NodeKind::Literal, chars};
    }
    switch (c) {
      case 'b':
      case 'B':
        // RE2's boundaries only know ASCII word characters: `\bcafé\b` would not match in "café".
        return Err(error("word boundaries (\\b, \\B) are not supported", start, start + 2));
      case 'C': return Err(error("matching single bytes (\\C) is not supported", start, start + 2));
      case 'A':
      case 'z':
        m_pos += 2;
        return Escape{NodeKind::Assertion};
      case 'p':
      case 'P': RUNEL_TRY(parse_unicode_class()); return Escape{NodeKind::Class};
      case 'k':
      case 'g':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
      case '8':
      case '9': return Err(error("backreferences are not supported", start, start + 2));
      default: break;
    }
    if (is_shorthand(c)) {
      m_pos += 2;
      bool negated = c >= 'A' && c <= 'Z';
      char lower = static_cast<char>(negated ? c - 'A' + 'a' : c);
      replace(start, m_pos, std::string(negated ? "[^" : "[") + shorthand_items(lower) + "]");
      return Escape{NodeKind::Class};
    }
    RUNEL_TRY(parse_char_escape());
    return Escape{NodeKind::Literal};
  }

  // `\p{Name}`, `\pL` and their negations `\P...`, at m_pos. RE2 checks the names in braces; a
  // name of one letter is one of the general categories.
  ParseResult<void> parse_unicode_class() {
    size_t start = m_pos;
    m_pos += 2;
    if (at_end()) return Err(error("invalid character class range", start, m_pos));
    if (peek() != '{') {
      char name = peek();
      m_pos += code_point().second;
      if (std::string_view("CLMNPSZ").find(name) == std::string_view::npos) {
        return Err(error("invalid character class range", start, m_pos));
      }
      return {};
    }
    size_t close = m_src.find('}', m_pos);
    if (close == std::string_view::npos) return Err(error("invalid character class range", start, m_src.size()));
    m_pos = close + 1;
    return {};
  }

  // An escape of one character at m_pos; returns the character.
  ParseResult<char32_t> parse_char_escape() {
    size_t start = m_pos;
    if (m_pos + 1 >= m_src.size()) return Err(error("trailing \\", start, start + 1));
    m_pos++;
    auto bad = [&](size_t end) { return Err(error("invalid escape sequence", start, end)); };
    auto [c, len] = code_point();
    m_pos += len;
    switch (c) {
      case 'a': return char32_t{7};
      case 'f': return char32_t{12};
      case 'n': return char32_t{10};
      case 'r': return char32_t{13};
      case 't': return char32_t{9};
      case 'v': return char32_t{11};
      case '0': {
        // Octal: \0 and up to two more digits.
        char32_t value = 0;
        for (int i = 0; i < 2 && is_octal(peek()); i++) {
          value = value * 8 + static_cast<char32_t>(peek() - '0');
          m_pos++;
        }
        return value;
      }
      case 'x': {
        if (peek() == '{') {
          m_pos++;
          char32_t value = 0;
          size_t digits = 0;
          while (hex_value(peek()) >= 0) {
            value = value * 16 + static_cast<char32_t>(hex_value(peek()));
            m_pos++;
            digits++;
            if (value > 0x10FFFF) return bad(m_pos);
          }
          if (at_end()) return bad(m_pos);
          if (peek() != '}' || digits == 0) return bad(m_pos + code_point().second);
          m_pos++;
          return value;
        }
        int hi = hex_value(peek());
        int lo = hex_value(peek(1));
        if (hi < 0 || lo < 0) {
          size_t end = m_pos;
          for (int i = 0; i < 2 && end < m_src.size(); i++) end += sequence_len(static_cast<unsigned char>(m_src[end]));
          return bad(std::min(end, m_src.size()));
        }
        m_pos += 2;
        return static_cast<char32_t>(hi * 16 + lo);
      }
      default:
        // Any ASCII punctuation may be escaped to stand for itself.
        if (c < 0x80 && !is_ascii_alnum(c)) return c;
        return bad(m_pos);
    }
  }

  // --- Classes

  // A bracketed class at m_pos, up to its `]`.
  ParseResult<void> parse_class() {
    size_t open = m_pos;
    m_pos++;
    if (peek() == '^') m_pos++;
    bool first = true;
    bool after_set = false;  // the previous item was a rewritten set
    while (true) {
      if (at_end()) return Err(error("missing ]", open, open + 1));
      char c = peek();
      if (c == ']' && !first) {
        m_pos++;
        return {};
      }
      first = false;
      size_t start = m_pos;
      if (c == '[') {
        RUNEL_TRY(parse_posix_class());
        after_set = false;
        continue;
      }
      if ((c == '&' || c == '~' || c == '-') && peek(1) == c) {
        return Err(error("class set operations (&&, --, ~~) are not supported; escape the characters to match them",
                         m_pos, m_pos + 2));
      }
      if (c == '\\' && (peek(1) == 'p' || peek(1) == 'P')) {
        RUNEL_TRY(parse_unicode_class());
        after_set = false;
        continue;
      }
      if (c == '\\' && is_shorthand(peek(1))) {
        m_pos += 2;
        replace(start, m_pos, shorthand_items(m_src[m_pos - 1]));
        after_set = true;
        continue;
      }
      char32_t lo = RUNEL_TRY(parse_class_char());
      if (peek() == '-' && m_pos + 1 < m_src.size() && peek(1) != ']') {
        m_pos++;
        if (peek() == '-') {
          return Err(error("class set operations (&&, --, ~~) are not supported; escape the characters to match them",
                           m_pos - 1, m_pos + 1));
        }
        char32_t hi = RUNEL_TRY(parse_class_char());
        if (hi < lo) return Err(error("invalid character class range", start, m_pos));
      } else if (lo == '-' && after_set) {
        // RE2 would read a rewritten set's last character and this `-` as the start of a range.
        replace(start, m_pos, "\\-");
      }
      after_set = false;
    }
  }

  // A literal character or a one-character escape in a class.
  ParseResult<char32_t> parse_class_char() {
    if (peek() == '\\') return parse_char_escape();
    auto [c, len] = code_point();
    m_pos += len;
    return c;
  }

  // `[:name:]` or `[:^name:]` at m_pos. Any other `[` in a class is refused: RE2 would take it
  // as a plain character where other engines open a nested class.
  ParseResult<void> parse_posix_class() {
    size_t start = m_pos;
    size_t close = looking_at("[:") ? m_src.find(":]", m_pos + 2) : std::string_view::npos;
    if (close == std::string_view::npos) {
      return Err(error("nested classes are not supported; write \\[ to match [", start, start + 1));
    }
    std::string_view name = m_src.substr(m_pos + 2, close - m_pos - 2);
    if (name.starts_with('^')) name.remove_prefix(1);
    static constexpr std::string_view kNames[] = {"alnum", "alpha", "ascii", "blank", "cntrl", "digit", "graph",
                                                  "lower", "print", "punct", "space", "upper", "word", "xdigit"};
    m_pos = close + 2;
    if (std::find(std::begin(kNames), std::end(kNames), name) == std::end(kNames)) {
      return Err(error("invalid character class range", start, m_pos));
    }
    return {};
  }

  std::string_view m_src;
  size_t m_pos = 0;
  std::string m_out;
  size_t m_copied = 0;  // the source bytes before this are in m_out
  std::vector<Prepared::Piece> m_pieces;
  std::set<std::string_view> m_names;
};

// The column of byte `offset` within `line`, in code points.
size_t column_of(std::string_view line, size_t offset) {
  size_t column = 0;
  for (size_t i = 0; i < offset && i < line.size(); i++) {
    if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) column++;
  }
  return column;
}

}  // namespace

std::pair<size_t, size_t> Prepared::source_range(size_t start, size_t end) const {
  size_t source_end = pieces.empty() ? 0 : pieces.back().source_start + pieces.back().source_len;
  auto verbatim = [](const Piece& piece) { return piece.engine_len == piece.source_len; };
  auto locate_start = [&](size_t offset) {
    for (const Piece& piece : pieces) {
      if (offset < piece.engine_start || offset >= piece.engine_start + piece.engine_len) continue;
      return verbatim(piece) ? piece.source_start + (offset - piece.engine_start) : piece.source_start;
    }
    return source_end;
  };
  auto locate_end = [&](size_t offset) {
    for (const Piece& piece : pieces) {
      if (offset <= piece.engine_start || offset > piece.engine_start + piece.engine_len) continue;
      return verbatim(piece) ? piece.source_start + (offset - piece.engine_start)
                             : piece.source_start + piece.source_len;
    }
    return locate_start(offset);
  };
  size_t from = locate_start(start);
  return {from, end > start ? std::max(from, locate_end(end)) : from};
}

Result<Prepared, SyntaxError> prepare(std::string_view pattern) {
  if (Result<void, Utf8Error> valid = validate_utf8(pattern); valid.is_err()) {
    size_t at = valid.error().valid_up_to;
    return Err(SyntaxError{"invalid UTF-8", at, at + valid.error().error_len.value_or(1)});
  }
  return Parser(pattern).run();
}

SharedString display_error(std::string_view pattern, const SyntaxError& error, bool marked) {
  // A pattern that is no UTF-8 is shown up to its first fault, which a replacement character
  // stands for, so that the message itself stays valid text.
  std::string shown;
  if (Result<void, Utf8Error> valid = validate_utf8(pattern); valid.is_err()) {
    shown = std::string(pattern.substr(0, valid.error().valid_up_to)) + "\uFFFD";
    pattern = shown;
  }
  // Each line of the pattern indented, numbered when there are several; the marker goes under the
  // line where the error starts and runs to the error's end or that line's end.
  std::string out = "regex parse error:\n";
  size_t line_count = static_cast<size_t>(std::count(pattern.begin(), pattern.end(), '\n')) + 1;
  size_t number_width = fmt::formatted_size("{}", line_count);
  size_t line_start = 0;
  for (size_t number = 1; number <= line_count; number++) {
    size_t line_end = std::min(pattern.find('\n', line_start), pattern.size());
    std::string_view line = pattern.substr(line_start, line_end - line_start);
    std::string indent = line_count > 1 ? fmt::format("    {:>{}}: ", number, number_width) : "    ";
    out += indent;
    out += line;
    out += '\n';
    if (marked && error.start >= line_start && error.start <= line_end) {
      size_t from = error.start - line_start;
      size_t to = std::clamp(error.end, error.start, line_end) - line_start;
      std::string marker(indent.size(), ' ');
      // Tabs are kept so that the marker lines up under them.
      for (size_t i = 0; i < from; i++) {
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) marker += line[i] == '\t' ? '\t' : ' ';
      }
      marker.append(std::max<size_t>(1, column_of(line.substr(from), to - from)), '^');
      out += marker + '\n';
      marked = false;
    }
    line_start = line_end + 1;
  }
  out += "error: " + error.message;
  return SharedString(out);
}

}  // namespace runel::regex_syntax
