// Regex: the language's regular-expression value.
//
// A compiled expression shared by reference between copies (copying never recompiles) together
// with the pattern text it came from. Compiled once, it is immutable: any number of threads may
// search it at the same time. Matching is Unicode-aware and leftmost-first; `\d`, `\w`, `\s` and
// their negations mean the Unicode classes. Word boundaries (`\b`, `\B`) are refused when
// compiling, since the engine could only test them against ASCII word characters. Every search
// runs in time linear in the text.
//
// Offsets are UTF-8 byte offsets into the searched text; matches never split a code point.
//
// The expressions are a target of their own (runel-regex, the one user of RE2) below the rest of
// the library: the value type `regex` and its casts are text/regex_value.h.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "runel/library/diag.h"
#include "runel/utils/shared_string.h"

namespace runel {

class StableHasher;

// The byte range [start, end) of one match or one capture group.
struct MatchRange {
  size_t start = 0;
  size_t end = 0;

  friend bool operator==(const MatchRange&, const MatchRange&) = default;
};

// One match: group 0 is the whole match; a group that took no part in it is none.
struct RegexMatch {
  std::vector<std::optional<MatchRange>> groups;

  MatchRange whole() const { return *groups[0]; }
  size_t start() const { return groups[0]->start; }
  size_t end() const { return groups[0]->end; }
};

class Regex {
 public:
  // Compiles `pattern` in the language's configuration (Unicode, no flags, compiled program at
  // most 10 MiB, groups and repetitions nested at most 250 deep). The error is the text shown to
  // the user: what is wrong and where in the pattern.
  static MessageResult<Regex> compile(std::string_view pattern);

  // The text the expression was compiled from.
  std::string_view pattern() const;
  // The number of groups, group 0 included.
  size_t group_count() const;

  // Whether any match exists; stops at the earliest one.
  bool is_match(std::string_view text) const;
  // The leftmost-first match that starts at or after `from` (a code point boundary of `text`).
  std::optional<RegexMatch> find_at(std::string_view text, size_t from) const;

  // The successive non-overlapping matches from left to right. An empty match is never reported
  // right where the previous match ended; the search then moves on by one code point.
  class Matches {
   public:
    std::optional<RegexMatch> next();

   private:
    friend class Regex;
    Matches(const Regex& regex, std::string_view text) : m_regex(&regex), m_text(text) {}

    const Regex* m_regex;
    std::string_view m_text;
    size_t m_pos = 0;
    std::optional<size_t> m_last_end;
    bool m_done = false;
  };
  // `text` and the regex must outlive the iterator.
  Matches matches(std::string_view text) const { return Matches(*this, text); }

  // Equal when the pattern texts are equal byte for byte.
  friend bool operator==(const Regex& a, const Regex& b) { return a.pattern() == b.pattern(); }
  // The pattern text.
  void hash(StableHasher& h) const;

  class Impl;

 private:
  explicit Regex(std::shared_ptr<const Impl> impl) : m_impl(std::move(impl)) {}

  std::shared_ptr<const Impl> m_impl;
};

}  // namespace runel
