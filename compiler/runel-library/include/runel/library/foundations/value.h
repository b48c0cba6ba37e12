// Value: the language's dynamic value.
//
// A tag (the ValueKind, fixed order in value_kind.def) and a payload of at most 24 bytes, 32 bytes in
// all. Plain payloads (numbers, lengths, labels, decimals, types, ...) are copied bytewise;
// shared payloads (colours, which may hold a spot colorant, heap strings, bytes, arrays,
// dictionaries, content, functions, arguments, modules, dynamic values, ...) are handles whose
// copy costs one atomic increment, and nothing is ever copied deeply. Every payload type is
// trivially relocatable, so a move is a bytewise copy that leaves `none` behind. A value may be read
// from any thread; one value is changed by one thread at a time.
//
// Payloads are stored as raw bytes so that this header needs only the plain payload types; include
// the payload's own header (array.h, dict.h, func.h, ...) to build or read a shared one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "runel/library/foundations/value_kind.h"
#include "runel/syntax/span.h"
#include "runel/utils/relocatable.h"
#include "runel/utils/shared_string.h"

namespace runel {

struct Length;
class Angle;
class Ratio;
template <class T>
struct Rel;
class Fr;
class Color;
class Gradient;
class Tiling;
class Symbol;
class Version;
class Bytes;
class Label;
class Datetime;
class Decimal;
struct Duration;
class Content;
class Styles;
class Array;
class Dict;
class Func;
class Args;
class Type;
class Module;
class Scope;
class DynValue;
class StableHasher;
class DynHasher;

// The variant that holds a payload type; specialised for every payload type below.
template <class T>
struct ValuePayload;

#define RUNEL_VALUE_PAYLOAD(T, K)                   \
  template <>                                      \
  struct ValuePayload<T> {                         \
    static constexpr ValueKind kind = ValueKind::K; \
  };
RUNEL_VALUE_PAYLOAD(bool, Bool)
RUNEL_VALUE_PAYLOAD(int64_t, Int)
RUNEL_VALUE_PAYLOAD(double, Float)
RUNEL_VALUE_PAYLOAD(Length, Length)
RUNEL_VALUE_PAYLOAD(Angle, Angle)
RUNEL_VALUE_PAYLOAD(Ratio, Ratio)
RUNEL_VALUE_PAYLOAD(Rel<Length>, Relative)
RUNEL_VALUE_PAYLOAD(Fr, Fraction)
RUNEL_VALUE_PAYLOAD(Color, Color)
RUNEL_VALUE_PAYLOAD(Gradient, Gradient)
RUNEL_VALUE_PAYLOAD(Tiling, Tiling)
RUNEL_VALUE_PAYLOAD(Symbol, Symbol)
RUNEL_VALUE_PAYLOAD(Version, Version)
RUNEL_VALUE_PAYLOAD(SharedString, Str)
RUNEL_VALUE_PAYLOAD(Bytes, Bytes)
RUNEL_VALUE_PAYLOAD(Label, Label)
RUNEL_VALUE_PAYLOAD(Datetime, Datetime)
RUNEL_VALUE_PAYLOAD(Decimal, Decimal)
RUNEL_VALUE_PAYLOAD(Duration, Duration)
RUNEL_VALUE_PAYLOAD(Content, Content)
RUNEL_VALUE_PAYLOAD(Styles, Styles)
RUNEL_VALUE_PAYLOAD(Array, Array)
RUNEL_VALUE_PAYLOAD(Dict, Dict)
RUNEL_VALUE_PAYLOAD(Func, Func)
RUNEL_VALUE_PAYLOAD(Args, Args)
RUNEL_VALUE_PAYLOAD(Type, Type)
RUNEL_VALUE_PAYLOAD(Module, Module)
RUNEL_VALUE_PAYLOAD(DynValue, Dyn)
#undef RUNEL_VALUE_PAYLOAD

namespace detail {
static_assert(kValueKindCount <= 32, "the per-kind bit masks are 32 bits wide");
constexpr uint32_t kind_bit(ValueKind kind) { return uint32_t{1} << static_cast<uint32_t>(kind); }
}  // namespace detail

template <class T>
concept ValuePayloadType = requires { ValuePayload<T>::kind; };

class Value {
 public:
  static constexpr size_t kPayloadSize = 24;

  // The payload is zeroed so that moving a payload-less value never reads indeterminate bytes.
  Value() : m_payload{}, m_kind(ValueKind::None) {}
  static Value none() { return Value(); }
  static Value auto_() { return Value(ValueKind::Auto); }

  // A value of the payload's variant. Integers of any signed width become `int`.
  template <class T>
    requires ValuePayloadType<std::remove_cvref_t<T>>
  Value(T&& payload)  // NOLINT: implicit by design, the payload says the variant
      : m_kind(ValuePayload<std::remove_cvref_t<T>>::kind) {
    using P = std::remove_cvref_t<T>;
    static_assert(sizeof(P) <= kPayloadSize && alignof(P) <= alignof(uint64_t));
    // Copies of plain payloads and every move are bytewise.
    static_assert(is_plain(ValuePayload<P>::kind) ? std::is_trivially_copyable_v<P> : kTriviallyRelocatable<P>,
                  "a payload is copied or moved bytewise: it must be trivially copyable, or a handle that "
                  "declares itself trivially relocatable");
    new (m_payload) P(std::forward<T>(payload));
  }
  template <class T>
    requires(std::is_integral_v<T> && std::is_signed_v<T> && !std::is_same_v<T, int64_t>)
  Value(T integer) : Value(static_cast<int64_t>(integer)) {}  // NOLINT: implicit by design
  static Value str(std::string_view text) { return Value(SharedString(text)); }

  Value(const Value& other) : m_kind(other.m_kind) {
    if (is_plain(m_kind)) {
      std::memcpy(m_payload, other.m_payload, kPayloadSize);
    } else {
      copy_shared(other);
    }
  }
  Value(Value&& other) noexcept : m_kind(other.m_kind) {
    std::memcpy(m_payload, other.m_payload, kPayloadSize);
    other.m_kind = ValueKind::None;
  }
  Value& operator=(const Value& other) {
    if (this != &other) {
      Value copy(other);
      *this = std::move(copy);
    }
    return *this;
  }
  Value& operator=(Value&& other) noexcept {
    if (this != &other) {
      reset();
      m_kind = other.m_kind;
      std::memcpy(m_payload, other.m_payload, kPayloadSize);
      other.m_kind = ValueKind::None;
    }
    return *this;
  }
  ~Value() { reset(); }

  ValueKind kind() const { return m_kind; }
  bool is_none() const { return m_kind == ValueKind::None; }
  bool is_auto() const { return m_kind == ValueKind::Auto; }
  template <class T>
  bool is() const {
    return m_kind == ValuePayload<T>::kind;
  }

  // The payload; the value must be of T's variant.
  template <class T>
  const T& as() const {
    check_kind(ValuePayload<T>::kind);
    return *std::launder(reinterpret_cast<const T*>(m_payload));
  }
  template <class T>
  T& as_mut() {
    check_kind(ValuePayload<T>::kind);
    return *std::launder(reinterpret_cast<T*>(m_payload));
  }
  // Moves the payload out, leaving `none`.
  template <class T>
  T take() && {
    T out = std::move(as_mut<T>());
    reset();
    return out;
  }
  template <class T>
  const T* try_as() const {
    return is<T>() ? &as<T>() : nullptr;
  }

  // The type of the value; the dynamic variant's payload reports its own.
  Type ty() const;
  // A type value's or function value's documentation; none for every other value.
  std::optional<std::string_view> docs() const;
  // The associated definitions of a module or type value, reached with a dot; null for the others.
  const Scope* scope() const;
  // A content or function value whose span is detached gets `span`; every other value stays.
  Value spanned(Span span) &&;

  // The language's `==`. Equal across variants only: an int and a float of the same number, an int
  // and a decimal of the same number, a length and a relative length without ratio, a ratio and a
  // relative length without length. Gradients, tilings and styles equal nothing, themselves
  // included; floats compare by IEEE rules (NaN is unequal to itself).
  bool eq(const Value& other) const;
  friend bool operator==(const Value& a, const Value& b) { return a.eq(b); }

  // The source-code text that produces the value.
  SharedString repr() const;
  // The debug text, for diagnostic output only.
  std::string debug() const;

  // The variant's index as a machine word, then the payload's stream (value_hash.h).
  void hash(StableHasher& h) const;
  void hash(DynHasher& h) const;

 private:
  explicit Value(ValueKind kind) : m_payload{}, m_kind(kind) {}

  // Whether the variant's payload owns nothing and is copied bytewise.
  static constexpr bool is_plain(ValueKind kind) {
    using detail::kind_bit;
    constexpr uint32_t shared = kind_bit(ValueKind::Color) | kind_bit(ValueKind::Gradient) | kind_bit(ValueKind::Tiling) |
                                kind_bit(ValueKind::Symbol) | kind_bit(ValueKind::Version) |
                                kind_bit(ValueKind::Str) | kind_bit(ValueKind::Bytes) |
                                kind_bit(ValueKind::Content) | kind_bit(ValueKind::Styles) |
                                kind_bit(ValueKind::Array) | kind_bit(ValueKind::Dict) | kind_bit(ValueKind::Func) |
                                kind_bit(ValueKind::Args) | kind_bit(ValueKind::Module) | kind_bit(ValueKind::Dyn);
    return (shared & kind_bit(kind)) == 0;
  }

  void check_kind(ValueKind expected) const {
    if (m_kind != expected) [[unlikely]]
      wrong_kind(expected);
  }
  [[noreturn]] void wrong_kind(ValueKind expected) const;
  void copy_shared(const Value& other);
  void drop_shared();
  void reset() {
    if (!is_plain(m_kind)) drop_shared();
    m_kind = ValueKind::None;
  }

  alignas(uint64_t) unsigned char m_payload[kPayloadSize];
  ValueKind m_kind;
};

static_assert(sizeof(Value) == 32);

}  // namespace runel
