// Value hashing: the byte stream of every value and of the records reachable from it, which
// memoisation keys, cached hashes and tracked calls are built from.
//
// Each routine is written once over the hasher and instantiated for `StableHasher` and for the
// generic `DynHasher`, so a value feeds the same bytes whichever hasher sees it. Hashing changes
// nothing but empty cached slots, and may run on any thread. Arrays, dictionaries, arguments and
// pre-applied functions are walked with an explicit work stack, so nesting depth costs heap, not
// stack. The stream is a cache key only: the language's equality never looks at it.
#pragma once

#include <span>

#include "runel/utils/hash.h"

namespace runel {

struct Arg;
class Content;
class Styles;
class Gradient;
class Tiling;
struct ClosureRecord;

// The span of each argument, its optional name, its value and the value's span; preceded by the
// count.
template <class H>
void hash_args(H& h, std::span<const Arg> args);

// A content: its span for now.
template <class H>
void hash_content(H& h, const Content& content);
// The entry count; the entries themselves once they exist.
template <class H>
void hash_styles(H& h, const Styles& styles);
// The gradient's and the tiling's own hash where they have one; else what they carry so far (a
// gradient's kind, nothing for a tiling).
template <class H>
void hash_gradient(H& h, const Gradient& gradient);
template <class H>
void hash_tiling(H& h, const Tiling& tiling);

// The closure's cached hash, computed from its syntax and defaults on first use.
u128 closure_hash(const ClosureRecord& record);

}  // namespace runel
