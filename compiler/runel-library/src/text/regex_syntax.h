// The front end of the regex engine: reads a pattern before RE2 does.
//
// RE2's syntax is the language's, with three gaps closed here. RE2 has no nesting limit, so groups
// and repetitions nested more than 250 deep are refused. RE2's \d \w \s and their negations are
// ASCII, so they are written out as the Unicode sets. And syntax that RE2 lacks or would read with
// another meaning (look-around, backreferences, class set operations, nested classes, \C, word
// boundaries) is refused with a message of its own, where RE2 would give a vaguer one or none.
//
// The parser follows RE2's grammar token by token (where a `{` is a literal, what a repetition
// applies to), so whatever it lets through means the same to RE2. It walks groups recursively,
// never deeper than the nesting limit, and reports the kind of each node it read.
//
// Stateless; any thread may call it. The Unicode sets are built once, on first use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runel/utils/result.h"
#include "runel/utils/shared_string.h"

namespace runel::regex_syntax {

// How deep groups and repetitions may nest: `((a))` is 2 deep, `(a*)*` is 3.
inline constexpr size_t kNestLimit = 250;

// The kind of a node of the pattern's syntax.
enum class NodeKind : uint8_t {
  Empty,        // nothing at all: an empty pattern, branch or group body
  Literal,      // one character
  Class,        // `[...]`, `\d`, `\p{L}`, ...
  Dot,          // `.`
  Assertion,    // `^`, `$`, `\A`, `\z`
  Group,        // `(...)`, `(?:...)`, `(?P<name>...)`
  Repetition,   // `x*`, `x{2,3}`, ...
  Concat,       // two or more items in a row
  Alternation,  // two or more branches
};

// A syntax error: what is wrong (the message's main line) and the bytes [start, end) of the pattern
// it is about; `start == end` marks a position.
struct SyntaxError {
  std::string message;
  size_t start = 0;
  size_t end = 0;
};

// The pattern as RE2 is to read it.
struct Prepared {
  // A stretch of `engine_pattern` and the bytes of the user's pattern it came from. A stretch
  // copied unchanged has the same length on both sides; a rewritten one (the Unicode sets) maps to
  // the escape it replaces.
  struct Piece {
    size_t engine_start;
    size_t engine_len;
    size_t source_start;
    size_t source_len;
  };

  std::string engine_pattern;
  std::vector<Piece> pieces;  // in order, covering `engine_pattern`
  NodeKind top = NodeKind::Empty;

  // The bytes of the user's pattern that produced engine bytes [start, end).
  std::pair<size_t, size_t> source_range(size_t start, size_t end) const;
};

Result<Prepared, SyntaxError> prepare(std::string_view pattern);

// The text shown for an error: a heading, the pattern with a marker under [start, end) (no marker
// when `marked` is off) and the message.
SharedString display_error(std::string_view pattern, const SyntaxError& error, bool marked = true);

}  // namespace runel::regex_syntax
