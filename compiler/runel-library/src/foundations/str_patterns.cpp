#include "runel/library/foundations/str_patterns.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <string>
#include <utility>

#include "runel/library/engine/limits.h"
#include "runel/library/foundations/args.h"
#include "runel/library/gen/foundations/str.gen.h"
#include "runel/library/layout/align.h"
#include "runel/library/text/regex_value.h"
#include "runel/utils/fatal.h"

namespace runel {

namespace {

// The byte length of the code point that starts at `pos` (a boundary before the end).
size_t code_point_len(std::string_view text, size_t pos) {
  size_t end = pos + 1;
  while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) end++;
  return end - pos;
}

// The code point that starts at `pos`; `pos` moves on to the next one. The text is valid UTF-8.
UChar32 decode_at(std::string_view text, size_t& pos) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data()) + pos;
  int32_t i = 0;
  UChar32 c = 0;
  U8_NEXT_UNSAFE(bytes, i, c);
  pos += static_cast<size_t>(i);
  return c;
}

// The code point that ends at `pos`; `pos` moves back to its start.
UChar32 decode_before(std::string_view text, size_t& pos) {
  size_t start = pos - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) start--;
  pos = start;
  return decode_at(text, start);
}

bool is_white_space(UChar32 c) { return u_isUWhiteSpace(c); }

// The successive matches of a pattern in one text, in match order. The text and the pattern must
// outlive the walk.
class PatternMatches {
 public:
  PatternMatches(const StrPattern& pattern, std::string_view text) : m_text(text) {
    if (const Regex* regex = pattern.regex()) {
      m_regex.emplace(regex->matches(text));
    } else {
      m_literal = *pattern.literal();
    }
  }

  std::optional<MatchRange> next() {
    if (m_regex) {
      m_current = m_regex->next();
      if (!m_current) return std::nullopt;
      if (m_current->groups.empty() || !m_current->groups[0]) fatal("missing first match");
      return m_current->whole();
    }
    if (m_done) return std::nullopt;
    size_t found = m_text.find(m_literal, m_pos);
    if (found == std::string_view::npos) {
      m_done = true;
      return std::nullopt;
    }
    if (m_literal.empty()) {
      // The empty literal matches at every code point boundary, the end included.
      if (found == m_text.size()) {
        m_done = true;
      } else {
        m_pos = found + code_point_len(m_text, found);
      }
    } else {
      m_pos = found + m_literal.size();
    }
    return MatchRange{found, found + m_literal.size()};
  }

  // The dictionary of the match that `next` returned last.
  Dict dict(const MatchRange& range) const {
    if (m_regex) return str::regex_match_dict(m_text, *m_current);
    return str::str_match_dict(range.start, m_literal);
  }

 private:
  std::string_view m_text;
  std::string_view m_literal;
  std::optional<Regex::Matches> m_regex;
  std::optional<RegexMatch> m_current;
  size_t m_pos = 0;
  bool m_done = false;
};

// The first match, with its dictionary when asked for.
std::optional<MatchRange> first_match(std::string_view text, const StrPattern& pattern) {
  if (const Regex* regex = pattern.regex()) {
    std::optional<RegexMatch> m = regex->find_at(text, 0);
    if (!m) return std::nullopt;
    return m->whole();
  }
  std::string_view literal = *pattern.literal();
  size_t found = text.find(literal);
  if (found == std::string_view::npos) return std::nullopt;
  return MatchRange{found, found + literal.size()};
}

Str trim_white_space(std::string_view text, bool start, bool end) {
  size_t from = 0;
  size_t to = text.size();
  if (start) {
    while (from < to) {
      size_t next = from;
      if (!is_white_space(decode_at(text, next))) break;
      from = next;
    }
  }
  if (end) {
    while (to > from) {
      size_t prev = to;
      if (!is_white_space(decode_before(text, prev))) break;
      to = prev;
    }
  }
  return Str(text.substr(from, to - from));
}

Str trim_literal(std::string_view text, std::string_view literal, bool start, bool end, bool repeat) {
  // The empty literal would match forever and removes nothing.
  if (literal.empty()) return Str(text);
  if (start) {
    do {
      if (!text.starts_with(literal)) break;
      text.remove_prefix(literal.size());
    } while (repeat);
  }
  if (end) {
    do {
      if (!text.ends_with(literal)) break;
      text.remove_suffix(literal.size());
    } while (repeat);
  }
  return Str(text);
}

Str trim_regex(std::string_view text, const Regex& regex, bool start, bool end, bool repeat) {
  size_t kept_start = 0;
  size_t kept_end = text.size();
  std::optional<size_t> last;
  Regex::Matches matches = regex.matches(text);
  while (std::optional<RegexMatch> m = matches.next()) {
    const bool consecutive = last == m->start();
    // Trimming at the start goes on only while matches follow each other from position 0.
    start = start && (m->start() == 0 || consecutive);
    if (start) {
      kept_start = m->end();
      start = repeat;
    }
    // A match ends the kept range unless it continues the run that already did.
    if (end && (!consecutive || !repeat)) kept_end = m->start();
    last = m->end();
  }
  // The last run does not touch the end, so nothing is trimmed there.
  if (last && *last < text.size()) kept_end = text.size();
  return Str(text.substr(kept_start, std::max(kept_start, kept_end) - kept_start));
}

Array split_white_space(std::string_view text) {
  Array out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t next = pos;
    if (is_white_space(decode_at(text, next))) {
      pos = next;
      continue;
    }
    size_t part_end = next;
    while (part_end < text.size()) {
      size_t after = part_end;
      if (is_white_space(decode_at(text, after))) break;
      part_end = after;
    }
    out.push(Value(Str(text.substr(pos, part_end - pos))));
    pos = part_end;
  }
  return out;
}

}  // namespace

CastInfo Reflect<StrPattern>::input() { return Reflect<Str>::input() + Reflect<Regex>::input(); }

bool Reflect<StrPattern>::castable(const Value& v) { return Reflect<Str>::castable(v) || Reflect<Regex>::castable(v); }

HintedResult<StrPattern> FromValue<StrPattern>::from_value(Value v) {
  if (Reflect<Str>::castable(v)) return StrPattern(RUNEL_TRY(FromValue<Str>::from_value(std::move(v))));
  if (Reflect<Regex>::castable(v)) return StrPattern(RUNEL_TRY(FromValue<Regex>::from_value(std::move(v))));
  return Err(Reflect<StrPattern>::input().error(v));
}

Value IntoValue<StrPattern>::into_value(StrPattern v) {
  if (const Regex* regex = v.regex()) return IntoValue<Regex>::into_value(*regex);
  return Value(*v.literal());
}

CastInfo Reflect<StrSide>::input() { return Reflect<Alignment>::input(); }

bool Reflect<StrSide>::castable(const Value& v) { return Reflect<Alignment>::castable(v); }

HintedResult<StrSide> FromValue<StrSide>::from_value(Value v) {
  Alignment alignment = RUNEL_TRY(FromValue<Alignment>::from_value(std::move(v)));
  if (alignment == Alignment(HAlignment::Start)) return StrSide::Start;
  if (alignment == Alignment(HAlignment::End)) return StrSide::End;
  return Err(HintedString(SharedString("expected either `start` or `end`")));
}

CastInfo Reflect<Replacement>::input() { return CastInfo::type(types::str) + CastInfo::type(types::function); }

bool Reflect<Replacement>::castable(const Value& v) {
  return Reflect<Str>::castable(v) || v.kind() == ValueKind::Func || v.kind() == ValueKind::Type;
}

HintedResult<Replacement> FromValue<Replacement>::from_value(Value v) {
  // A symbol stands for its text here, not for its function.
  if (Reflect<Str>::castable(v)) return Replacement(RUNEL_TRY(FromValue<Str>::from_value(std::move(v))));
  if (v.kind() == ValueKind::Func || v.kind() == ValueKind::Type) {
    return Replacement(RUNEL_TRY(FromValue<Func>::from_value(std::move(v))));
  }
  return Err(Reflect<Replacement>::input().error(v));
}

namespace str {

Dict str_match_dict(size_t start, std::string_view pattern) {
  Dict dict;
  dict.insert(Str("start"), Value(static_cast<int64_t>(start)));
  dict.insert(Str("end"), Value(static_cast<int64_t>(start + pattern.size())));
  dict.insert(Str("text"), Value(Str(pattern)));
  dict.insert(Str("captures"), Value(Array()));
  return dict;
}

Dict regex_match_dict(std::string_view text, const RegexMatch& match) {
  if (match.groups.empty() || !match.groups[0]) fatal("missing first match");
  const MatchRange whole = match.whole();
  Array captures;
  for (size_t i = 1; i < match.groups.size(); i++) {
    const std::optional<MatchRange>& group = match.groups[i];
    captures.push(group ? Value(Str(text.substr(group->start, group->end - group->start))) : Value::none());
  }
  Dict dict;
  dict.insert(Str("start"), Value(static_cast<int64_t>(whole.start)));
  dict.insert(Str("end"), Value(static_cast<int64_t>(whole.end)));
  dict.insert(Str("text"), Value(Str(text.substr(whole.start, whole.end - whole.start))));
  dict.insert(Str("captures"), Value(std::move(captures)));
  return dict;
}

bool contains(Str self, StrPattern pattern) {
  if (const Regex* regex = pattern.regex()) return regex->is_match(self);
  return self.view().find(pattern.literal()->view()) != std::string_view::npos;
}

bool starts_with(Str self, StrPattern pattern) {
  if (const Regex* regex = pattern.regex()) {
    // Only the first match counts; a later one at 0 is never looked for.
    std::optional<RegexMatch> m = regex->find_at(self, 0);
    return m && m->start() == 0;
  }
  return self.view().starts_with(pattern.literal()->view());
}

bool ends_with(Str self, StrPattern pattern) {
  std::string_view text = self;
  const Regex* regex = pattern.regex();
  if (!regex) return text.ends_with(pattern.literal()->view());
  // A match that ends at the end may overlap an earlier one that does not, so search again one
  // code point after each failed match's start.
  size_t from = 0;
  while (std::optional<RegexMatch> m = regex->find_at(text, from)) {
    if (m->end() == text.size()) return true;
    if (m->start() >= text.size()) return false;
    from = m->start() + code_point_len(text, m->start());
  }
  return false;
}

std::optional<Str> find(Str self, StrPattern pattern) {
  std::optional<MatchRange> m = first_match(self, pattern);
  if (!m) return std::nullopt;
  if (const Str* literal = pattern.literal()) return *literal;
  return Str(self.view().substr(m->start, m->end - m->start));
}

std::optional<int64_t> position(Str self, StrPattern pattern) {
  std::optional<MatchRange> m = first_match(self, pattern);
  if (!m) return std::nullopt;
  return static_cast<int64_t>(m->start);
}

std::optional<Dict> match_(Str self, StrPattern pattern) {
  std::string_view text = self;
  if (const Regex* regex = pattern.regex()) {
    std::optional<RegexMatch> m = regex->find_at(text, 0);
    if (!m) return std::nullopt;
    return regex_match_dict(text, *m);
  }
  std::optional<MatchRange> m = first_match(text, pattern);
  if (!m) return std::nullopt;
  return str_match_dict(m->start, *pattern.literal());
}

Array matches(Str self, StrPattern pattern) {
  Array out;
  PatternMatches walk(pattern, self);
  while (std::optional<MatchRange> m = walk.next()) out.push(Value(walk.dict(*m)));
  return out;
}

namespace {

// Whether a replacement of `more` bytes after `made` keeps the result within the value budget: an
// empty pattern matches between every two characters, so the result may far outgrow its input.
SourceResult<void> grown(size_t made, size_t more, Span span) {
  MessageResult<void> size = limits::check_value_size(uint64_t{made} + more);
  if (size.is_err()) return Err(HintedString(size.release_error()).into_diagnostics(span));
  return {};
}

}  // namespace

SourceResult<Str> replace(Engine& engine, Context& context, const Str& self, const StrPattern& pattern,
                          const Spanned<Replacement>& replacement, std::optional<uint64_t> count) {
  std::string_view text = self;
  if (count == 0) return self;
  // A function keeps its own span; one without gets the argument's, where its results are judged.
  std::optional<Func> func;
  if (const Func* f = replacement.v.func()) func = Func(*f).spanned(replacement.span);
  std::string out;
  out.reserve(text.size());
  size_t last = 0;
  uint64_t handled = 0;
  PatternMatches walk(pattern, text);
  while (!count || handled < *count) {
    std::optional<MatchRange> m = walk.next();
    if (!m) break;
    handled++;
    out.append(text.substr(last, m->start - last));
    last = m->end;
    if (!func) {
      RUNEL_TRY(grown(out.size(), replacement.v.text()->size(), replacement.span));
      out.append(replacement.v.text()->view());
      continue;
    }
    // Only a function reads the match's dictionary.
    const Span at = func->span();
    SharedVec<Arg> items;
    items.push(Arg{std::nullopt, Spanned<Value>(Value(walk.dict(*m)), at), at});
    Value piece = RUNEL_TRY(func->call_impl(engine, context, Args(at, std::move(items))));
    HintedResult<Str> piece_text = FromValue<Str>::from_value(std::move(piece));
    if (piece_text.is_err()) return Err(piece_text.error().into_diagnostics(at));
    RUNEL_TRY(grown(out.size(), piece_text.value().size(), replacement.span));
    out.append(piece_text.value().view());
  }
  out.append(text.substr(last));
  return Str(out);
}

Str trim(Str self, std::optional<StrPattern> pattern, std::optional<StrSide> at, bool repeat) {
  std::string_view text = self;
  const bool start = !at || *at == StrSide::Start;
  const bool end = !at || *at == StrSide::End;
  if (!pattern) return trim_white_space(text, start, end);
  if (const Regex* regex = pattern->regex()) return trim_regex(text, *regex, start, end, repeat);
  return trim_literal(text, *pattern->literal(), start, end, repeat);
}

Array split(Str self, std::optional<StrPattern> pattern) {
  std::string_view text = self;
  if (!pattern) return split_white_space(text);
  Array out;
  size_t last = 0;
  PatternMatches walk(*pattern, text);
  while (std::optional<MatchRange> m = walk.next()) {
    out.push(Value(Str(text.substr(last, m->start - last))));
    last = m->end;
  }
  out.push(Value(Str(text.substr(last))));
  return out;
}

namespace detail {

SourceResult<Str> replace(Engine& engine, Context& context, Str self, StrPattern pattern,
                          Spanned<Replacement> replacement, std::optional<Spanned<int64_t>> count) {
  std::optional<uint64_t> limit;
  if (count) {
    if (count->v < 0) {
      return Err(HintedString(SharedString("number must be at least zero")).into_diagnostics(count->span));
    }
    limit = static_cast<uint64_t>(count->v);
  }
  return str::replace(engine, context, self, pattern, replacement, limit);
}

}  // namespace detail

}  // namespace str

}  // namespace runel
