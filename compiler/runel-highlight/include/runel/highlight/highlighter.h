// Highlighting line by line: the parse state of one grammar of a set carried across the lines of
// one text, and the pieces each line is made of with their scopes or their styles.
//
// A highlighter belongs to one run over one text; it owns its compiled patterns and is not shared
// between threads. The set and the theme must outlive it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runel/highlight/error.h"
#include "runel/highlight/syntax_set.h"
#include "runel/highlight/theme.h"
#include "runel/utils/result.h"

namespace runel::highlighting {

namespace detail {
struct ParseState;
}

// A byte range of the line and the scopes over it, outermost first.
struct ScopedPiece {
  size_t start = 0, end = 0;
  std::vector<std::string> scopes;
};

struct StyledPiece {
  size_t start = 0, end = 0;
  Style style;
};

class Highlighter {
 public:
  Highlighter(const SyntaxSet& set, size_t syntax, const Theme& theme);
  ~Highlighter();
  Highlighter(const Highlighter&) = delete;
  Highlighter& operator=(const Highlighter&) = delete;

  // The pieces covering one line without its terminator, in order, none empty but for an empty
  // line's single piece. An error leaves the state as it was before the line.
  Result<std::vector<ScopedPiece>, Error> scopes(std::string_view line);
  Result<std::vector<StyledPiece>, Error> line(std::string_view line);

 private:
  const Theme& m_theme;
  std::string m_scope;
  std::unique_ptr<detail::ParseState> m_state;
};

}  // namespace runel::highlighting
