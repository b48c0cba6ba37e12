// The string type's operations: index resolution, the methods that inspect or cut a string by
// position, repetition, and the cast of a single character.
//
// Every operation is a pure function of its arguments and safe on any thread; results are fresh
// strings (inline up to 15 bytes). Lengths and indices are UTF-8 byte offsets, negative indices
// count from the end; `first`, `last`, `at`, `clusters` and `rev` work on extended grapheme
// clusters. Failures are the placeless message texts that the method records turn into an error at
// the call's arguments. The method records are immutable process-wide statics from defs/foundations/str.toml,
// declared in the generated header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "runel/library/diag.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/native_func.h"
#include "runel/library/foundations/str.h"
#include "runel/library/foundations/value.h"
#include "runel/syntax/span.h"
#include "runel/syntax/spanned.h"

namespace runel {

// One code point, from a string (or a symbol's text) that holds exactly one; anything else fails
// with "expected exactly one character", a value of another type with the mismatch naming str.
template <>
struct Reflect<char32_t> {
  static CastInfo input() { return Reflect<Str>::input(); }
  static CastInfo output() { return Reflect<Str>::input(); }
  static bool castable(const Value& v) { return Reflect<Str>::castable(v); }
};
template <>
struct FromValue<char32_t> {
  static HintedResult<char32_t> from_value(Value v);
};
template <>
struct IntoValue<char32_t> {
  static Value into_value(char32_t c);
};

namespace str {

// A byte position for `index`, lenient: none when it lies outside 0 to the length; a position
// inside a UTF-8 sequence fails with the boundary message.
MessageResult<std::optional<size_t>> try_resolve_index(std::string_view text, int64_t index);
// The same, strict: outside the text fails with the out-of-bounds message.
MessageResult<size_t> resolve_index(std::string_view text, int64_t index);

// The bodies of the generated records (also declared by the generated header).
size_t len(Str self_);
Array clusters(Str self_);
Array codepoints(Str self_);
int64_t to_unicode(char32_t character);
Str rev(Str self_);

// The first or last cluster; for the empty string the default, else "string is empty".
MessageResult<Str> first(Str self, std::optional<Str> default_);
MessageResult<Str> last(Str self, std::optional<Str> default_);
// The cluster that starts at the index; the default (unchanged) when none starts there.
MessageResult<Value> at(Str self, int64_t index, std::optional<Value> default_);
// The bytes from start to end, or to start + count; an end before the start gives "".
MessageResult<Str> slice(Str self, int64_t start, std::optional<int64_t> end, std::optional<int64_t> count);
// The one-code-point string of a Unicode scalar value.
MessageResult<Str> from_unicode(uint32_t value);
// The text `count` times; fails when the length would overflow.
MessageResult<Str> repeat(const Str& self, uint64_t count);
// The source-code form of one code point: a one-character string literal.
SharedString repr_char(char32_t c);

namespace detail {
// The body behind the `from-unicode` record: the unsigned cast of the argument at its own span,
// then `from_unicode`, whose failure lands at the call's arguments.
SourceResult<Str> from_unicode(Span span, Spanned<int64_t> value);
}  // namespace detail

}  // namespace str

}  // namespace runel
