// Value hashing: the byte stream of every value and of the records reachable from it, which
// memoisation keys, cached hashes and tracked calls are built from, and of the library types that
// live inside values and element fields (paints, strokes, per-side settings).
//
// Each routine is written once over the hasher and instantiated for `StableHasher` and for the
// generic `DynHasher`, so a value feeds the same bytes whichever hasher sees it (a `DynHasher`
// forwarding to a `StableHasher`, `DynStableHasher`, gives the very same key). Hashing changes
// nothing but empty cached slots, and may run on any thread. Arrays, dictionaries, arguments and
// pre-applied functions are walked with an explicit work stack, so nesting depth costs heap, not
// stack. The stream is a cache key only: the language's equality never looks at it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "runel/utils/hash.h"

namespace runel {

struct Arg;
class Content;
class Styles;
class Gradient;
class Tiling;
struct ClosureRecord;
class Paint;
struct Length;
class Abs;
template <class T>
struct Rel;
template <class T>
struct BasicStroke;
using Stroke = BasicStroke<Length>;
struct FixedStroke;
template <class T>
struct Sides;
template <class T>
struct Corners;
template <class T>
class Arc;

// The span of each argument, its optional name, its value and the value's span; preceded by the
// count.
template <class H>
void hash_args(H& h, std::span<const Arg> args);

// A content: its kind, header, field hash and span.
template <class H>
void hash_content(H& h, const Content& content);
// Two lanes of 64 bits that take words in pairs, each pair by one 128-bit product whose halves are
// folded: the lanes' other constants and order of the pair keep them apart. Far cheaper than
// SipHash, for digests only this process reads, over words that are hashes already or records.
struct FoldedLanes {
  uint64_t x;
  uint64_t y;

  [[gnu::always_inline]] void mix(uint64_t a, uint64_t b) {
    x = fold(x ^ a ^ 0xA0761D6478BD642FULL, b ^ 0xE7037ED1A0B428DBULL);
    y = fold(y ^ b ^ 0x8EBC6AF09C88C6E3ULL, a ^ 0x589965CC75374CC3ULL);
  }
  // A digest's two words, low first.
  [[gnu::always_inline]] void mix(u128 v) { mix(static_cast<uint64_t>(v), static_cast<uint64_t>(v >> 64)); }
  // The lanes as one digest, `y` the high word.
  u128 digest() const { return static_cast<u128>(y) << 64 | x; }

 private:
  [[gnu::always_inline]] static uint64_t fold(uint64_t a, uint64_t b) {
    const u128 product = static_cast<u128>(a) * b;
    return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
  }
};

// The words `hash_content` writes, folded into 128 bits by `FoldedLanes` instead of SipHash: a key
// over many contents writes this for each. Equal records give equal digests; records that differ
// anywhere give digests that differ but by chance, as their hashes do. Only this process reads it.
u128 content_digest(const Content& content);
// The entry count, then each entry's cached hash.
template <class H>
void hash_styles(H& h, const Styles& styles);
// The kind's word, the stops (count; each colour and offset), the kind's numbers (linear: angle;
// radial: centre, radius, focal centre, focal radius; conic: angle, centre), the colour space
// (word 0 and the process space's word, or word 1 and the colorant), the optional placement as a
// word, the anti-aliasing byte.
template <class H>
void hash_gradient(H& h, const Gradient& gradient);
// What a tiling carries so far: nothing.
template <class H>
void hash_tiling(H& h, const Tiling& tiling);
// The variant's word (solid, gradient, tiling), then the colour, gradient or tiling.
template <class H>
void hash_paint(H& h, const Paint& paint);

// Each setting as an optional: paint, thickness, cap and join (words), dash (present or none,
// then the entries, each a word 0 for the thickness marker or 1 and its length, then the phase),
// miter limit.
template <class H, class T>
void hash_stroke(H& h, const BasicStroke<T>& stroke);
// Paint, thickness, cap and join words, the optional dash (count, lengths, phase), miter limit.
template <class H>
void hash_fixed_stroke(H& h, const FixedStroke& stroke);

// Per side (corner) in declared order: a presence word, then ratio, absolute and em parts.
template <class H>
void hash_sides(H& h, const Sides<std::optional<Rel<Length>>>& sides);
template <class H>
void hash_corners(H& h, const Corners<std::optional<Rel<Length>>>& corners);
// Per side: whether it is set, whether it holds a stroke, then the stroke.
template <class H>
void hash_sides(H& h, const Sides<std::optional<std::optional<Stroke>>>& sides);
template <class H>
void hash_sides(H& h, const Sides<std::optional<std::optional<Arc<Stroke>>>>& sides);

// The closure's cached hash, computed from its syntax and defaults on first use.
u128 closure_hash(const ClosureRecord& record);

}  // namespace runel
