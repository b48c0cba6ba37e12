#include "runel/library/text/regex.h"

#include <re2/re2.h>

#include <memory>
#include <string>

#include "runel/utils/hash.h"
#include "text/regex_syntax.h"

namespace runel {

namespace {

// RE2 has one memory budget for the compiled program and the lazily built automata; it gives two
// thirds to the program and the rest to the automata, whose cache has no limit of its own. A budget
// of 15 MiB keeps the program limit at the 10 MiB that users are told about.
constexpr int64_t kMaxMem = 15 << 20;

RE2::Options engine_options() {
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingUTF8);
  options.set_longest_match(false);  // leftmost-first, as Perl
  options.set_log_errors(false);
  options.set_max_mem(kMaxMem);
  return options;
}

// A text never passed to RE2 with a null pointer: RE2 then could not tell an empty group that took
// part in the match from one that did not.
re2::StringPiece piece_of(std::string_view text) { return re2::StringPiece(text.data() ? text.data() : "", text.size()); }

// The byte length of the code point that starts at `pos`.
size_t code_point_len(std::string_view text, size_t pos) {
  auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

}  // namespace

class Regex::Impl {
 public:
  Impl(std::string_view pattern, const std::string& engine_pattern)
      : pattern(pattern), engine(engine_pattern, engine_options()) {}

  std::string pattern;  // as the user wrote it
  re2::RE2 engine;      // compiled from the front end's rewrite of it
};

namespace {

// RE2's failure in the same display form as the front end's: RE2's message without its copy of the
// offending text, which is marked in the pattern instead when it can be found.
SharedString engine_error(std::string_view pattern, const regex_syntax::Prepared& prepared, const re2::RE2& engine) {
  using regex_syntax::SyntaxError;
  if (engine.error_code() == RE2::ErrorPatternTooLarge) {
    return SharedString("pattern too large: the compiled regex exceeds the size limit of 10 MiB");
  }
  std::string message = engine.error();
  const std::string& arg = engine.error_arg();
  std::string suffix = ": " + arg;
  if (!arg.empty() && message.ends_with(suffix)) message.resize(message.size() - suffix.size());
  size_t at = arg.empty() ? std::string::npos : prepared.engine_pattern.find(arg);
  if (at == std::string::npos) return regex_syntax::display_error(pattern, SyntaxError{message, 0, 0}, false);
  auto [start, end] = prepared.source_range(at, at + arg.size());
  return regex_syntax::display_error(pattern, SyntaxError{message, start, end});
}

}  // namespace

MessageResult<Regex> Regex::compile(std::string_view pattern) {
  auto prepared = regex_syntax::prepare(pattern);
  if (prepared.is_err()) return Err(regex_syntax::display_error(pattern, prepared.error()));
  auto impl = std::make_shared<const Impl>(pattern, prepared.value().engine_pattern);
  if (!impl->engine.ok()) return Err(engine_error(pattern, prepared.value(), impl->engine));
  return Regex(std::move(impl));
}

std::string_view Regex::pattern() const { return m_impl->pattern; }

size_t Regex::group_count() const { return static_cast<size_t>(m_impl->engine.NumberOfCapturingGroups()) + 1; }

bool Regex::is_match(std::string_view text) const {
  return m_impl->engine.Match(piece_of(text), 0, text.size(), RE2::UNANCHORED, nullptr, 0);
}

std::optional<RegexMatch> Regex::find_at(std::string_view text, size_t from) const {
  if (from > text.size()) return std::nullopt;
  re2::StringPiece input = piece_of(text);
  // The search starts at `from` but sees the whole text, so `^` and `\A` hold only at its start.
  std::vector<re2::StringPiece> groups(group_count());
  if (!m_impl->engine.Match(input, from, text.size(), RE2::UNANCHORED, groups.data(), static_cast<int>(groups.size()))) {
    return std::nullopt;
  }
  RegexMatch match;
  match.groups.reserve(groups.size());
  for (const re2::StringPiece& group : groups) {
    if (!group.data()) {
      match.groups.emplace_back();
      continue;
    }
    size_t start = static_cast<size_t>(group.data() - input.data());
    match.groups.emplace_back(MatchRange{start, start + group.size()});
  }
  return match;
}

std::optional<RegexMatch> Regex::Matches::next() {
  while (!m_done) {
    std::optional<RegexMatch> match = m_regex->find_at(m_text, m_pos);
    if (!match) break;
    size_t end = match->end();
    if (match->start() == end && m_last_end == end) {
      // An empty match where the previous one ended is no new match: look again one code point on.
      if (end >= m_text.size()) break;
      m_pos = end + code_point_len(m_text, end);
      continue;
    }
    m_pos = end;
    m_last_end = end;
    return match;
  }
  m_done = true;
  return std::nullopt;
}

void Regex::hash(StableHasher& h) const { h.write_str(pattern()); }

}  // namespace runel
