// Oniguruma behind a small interface: patterns compiled for UTF-8 with every group capturing, and
// sets of them searched at once. Only pattern_set.cpp sees Oniguruma's header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "runel/highlight/error.h"
#include "runel/utils/result.h"

namespace runel::highlighting::detail {

// Whether a pattern compiles; the error is Oniguruma's message.
Result<void, Error> check_regex(std::string_view pattern);

// Text with every character that is special in a pattern escaped.
std::string escape_regex(std::string_view text);

// Patterns searched together: the leftmost match wins, a tie goes to the earlier pattern. Each
// pattern's last match in the current text is kept: a later search from a position at or before
// that match gives it again without searching (but for patterns with \G, whose anchor moves), so
// a line costs about one search per pattern and match instead of one per pattern and position.
// Owns its compiled patterns, their regions and that memory, so one set serves one run at a time.
class RegexSet {
 public:
  struct Match {
    int index = -1;  // of the pattern; -1: none
    // Group starts and ends (bytes), -1 for groups that did not take part.
    std::vector<std::pair<long, long>> groups;
  };

  // Patterns that fail to compile are left out: `indices` maps the set's patterns to the given
  // ones. `error` gets the first failure.
  RegexSet(const std::vector<std::string>& patterns, Error* error);
  ~RegexSet();
  RegexSet(const RegexSet&) = delete;
  RegexSet& operator=(const RegexSet&) = delete;

  // Searches text[start, end) where \G is `start`, or matches nowhere when `allow_g` is false; an
  // error when the search gives up (its retry limit) or fails. `text_id` names the text: the kept
  // matches serve searches of the same one.
  Result<Match, Error> search(std::string_view text, size_t start, uint64_t text_id, bool allow_g = true);
  // Matches at `start` only.
  Result<Match, Error> match_at(std::string_view text, size_t start) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace runel::highlighting::detail
