// The cast contract: how native types cross into and out of the language.
//
// Every castable native type T specialises three traits, resolved when the program is built:
//   Reflect<T>::input()       the CastInfo of the values a parameter or field of type T accepts
//   Reflect<T>::output()      the CastInfo of the values T turns into
//   Reflect<T>::castable(v)   whether v is of a kind T accepts; converts nothing
//   FromValue<T>::from_value  converts a value it takes over, or fails with a HintedString
//   IntoValue<T>::into_value  the value form of a T
// A value that is not castable fails with `CastInfo::error` of T's input, the one type-mismatch
// message of the language ("expected length, found integer"). Casts are pure and run on any
// thread; descriptions are built only on the failure path or for listings.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/foundations/str.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/foundations/value.h"

namespace runel {

// A description of accepted values: anything, one value (with a documentation line that is never
// part of a message), every value of a type, or a union of descriptions in order.
class CastInfo {
 public:
  enum class Kind : uint8_t { Any, Value, Type, Union };

  static CastInfo any() { return CastInfo(Kind::Any); }
  static CastInfo value(Value value, std::string_view docs);
  static CastInfo type(Type type);
  static CastInfo union_(std::vector<CastInfo> members);

  Kind kind() const { return m_kind; }
  const Value& value() const { return m_value; }
  std::string_view docs() const { return m_docs; }
  Type type_() const { return *m_type; }
  const std::vector<CastInfo>& members() const { return m_members; }

  // The union of both, a's alternatives first, nested unions flattened.
  friend CastInfo operator+(CastInfo a, CastInfo b);
  static CastInfo add(CastInfo a, CastInfo b) { return std::move(a) + std::move(b); }

  // "expected a, b, or c, found integer" with at most one hint.
  HintedString error(const Value& found) const;

  friend bool operator==(const CastInfo& a, const CastInfo& b);

 private:
  explicit CastInfo(Kind kind) : m_kind(kind) {}

  Kind m_kind;
  Value m_value;
  std::string_view m_docs;
  std::optional<Type> m_type;
  std::vector<CastInfo> m_members;
};

template <class T>
struct Reflect;
template <class T>
struct FromValue;
template <class T>
struct IntoValue;

// The cast of a native type whose values are exactly one variant's payload.
template <class T>
struct VariantCast {
  static constexpr ValueKind kind = ValuePayload<T>::kind;
  static CastInfo input() { return CastInfo::type(Type::of_kind(kind)); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return v.kind() == kind; }
  static HintedResult<T> from_value(Value v) {
    if (v.kind() == kind) return std::move(v).take<T>();
    return Err(input().error(v));
  }
  static Value into_value(T v) { return Value(std::move(v)); }
};

#define RUNEL_VARIANT_CAST(T)                        \
  template <>                                        \
  struct Reflect<T> : VariantCast<T> {};             \
  template <>                                        \
  struct FromValue<T> : VariantCast<T> {};           \
  template <>                                        \
  struct IntoValue<T> : VariantCast<T> {};

RUNEL_VARIANT_CAST(bool)
RUNEL_VARIANT_CAST(int64_t)
RUNEL_VARIANT_CAST(Type)
RUNEL_VARIANT_CAST(Decimal)
RUNEL_VARIANT_CAST(Datetime)
RUNEL_VARIANT_CAST(Length)
RUNEL_VARIANT_CAST(Angle)
RUNEL_VARIANT_CAST(Ratio)
RUNEL_VARIANT_CAST(Fr)
RUNEL_VARIANT_CAST(Color)
RUNEL_VARIANT_CAST(Version)
RUNEL_VARIANT_CAST(Bytes)
RUNEL_VARIANT_CAST(Label)
RUNEL_VARIANT_CAST(Duration)
RUNEL_VARIANT_CAST(Styles)
RUNEL_VARIANT_CAST(Array)
RUNEL_VARIANT_CAST(Dict)
RUNEL_VARIANT_CAST(Args)
RUNEL_VARIANT_CAST(Module)
#undef RUNEL_VARIANT_CAST

// Content, also from none (the empty content), a string (a text) or a symbol (its current text);
// messages name only `content`. The conversion lives with the content elements.
template <>
struct Reflect<Content> {
  static CastInfo input() { return CastInfo::type(types::content); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) {
    return v.kind() == ValueKind::Content || v.kind() == ValueKind::None || v.kind() == ValueKind::Str ||
           v.kind() == ValueKind::Symbol;
  }
};
template <>
struct FromValue<Content> {
  static HintedResult<Content> from_value(Value v);
};
template <>
struct IntoValue<Content> : VariantCast<Content> {};

// A float, also from an integer (converted to the nearest float); messages name only `float`.
template <>
struct Reflect<double> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return v.kind() == ValueKind::Float || v.kind() == ValueKind::Int; }
};
template <>
struct FromValue<double> {
  static HintedResult<double> from_value(Value v);
};
template <>
struct IntoValue<double> {
  static Value into_value(double v) { return Value(v); }
};

// A string, also from a symbol (its current text).
template <>
struct Reflect<Str> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return v.kind() == ValueKind::Str || v.kind() == ValueKind::Symbol; }
};
template <>
struct FromValue<Str> {
  static HintedResult<Str> from_value(Value v);
};
template <>
struct IntoValue<Str> {
  static Value into_value(Str v) { return Value(std::move(v)); }
};

// A relative length, also from a length (no ratio) or a ratio (no length).
template <>
struct Reflect<Rel<Length>> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) {
    return v.kind() == ValueKind::Relative || v.kind() == ValueKind::Length || v.kind() == ValueKind::Ratio;
  }
};
template <>
struct FromValue<Rel<Length>> {
  static HintedResult<Rel<Length>> from_value(Value v);
};
template <>
struct IntoValue<Rel<Length>> {
  static Value into_value(Rel<Length> v);
};

// Any value, unchanged.
template <>
struct Reflect<Value> {
  static CastInfo input() { return CastInfo::any(); }
  static CastInfo output() { return CastInfo::any(); }
  static bool castable(const Value&) { return true; }
};
template <>
struct FromValue<Value> {
  static HintedResult<Value> from_value(Value v) { return v; }
};
template <>
struct IntoValue<Value> {
  static Value into_value(Value v) { return v; }
};

// An unsigned count: an integer value, or a float beyond the signed 64-bit range.
template <>
struct IntoValue<size_t> {
  static Value into_value(size_t v);
};

// Unsigned counts (shift amounts, byte sizes, repetitions): an integer from zero up to the type's
// maximum. Below zero fails with "number must be at least zero", above with "number too large";
// other values with the mismatch naming only `integer`. size_t is uint64_t on every platform we
// build for, so it shares the 64-bit cast.
template <class T>
struct UnsignedCast {
  static CastInfo input() { return CastInfo::type(types::int_); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return v.kind() == ValueKind::Int; }
  static HintedResult<T> from_value(Value v);
};

template <>
struct Reflect<uint32_t> : UnsignedCast<uint32_t> {};
template <>
struct FromValue<uint32_t> : UnsignedCast<uint32_t> {};
template <>
struct IntoValue<uint32_t> {
  static Value into_value(uint32_t v) { return Value(int64_t{v}); }
};
template <>
struct Reflect<uint64_t> : UnsignedCast<uint64_t> {};
template <>
struct FromValue<uint64_t> : UnsignedCast<uint64_t> {};
template <>
struct Reflect<uint8_t> : UnsignedCast<uint8_t> {};
template <>
struct FromValue<uint8_t> : UnsignedCast<uint8_t> {};
template <>
struct IntoValue<uint8_t> {
  static Value into_value(uint8_t v) { return Value(int64_t{v}); }
};

// A 32-bit signed integer: an integer value in its range; beyond it on either side fails with
// "number too large".
template <>
struct Reflect<int32_t> {
  static CastInfo input() { return CastInfo::type(types::int_); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return v.kind() == ValueKind::Int; }
};
template <>
struct FromValue<int32_t> {
  static HintedResult<int32_t> from_value(Value v);
};
template <>
struct IntoValue<int32_t> {
  static Value into_value(int32_t v) { return Value(int64_t{v}); }
};

// The values `none` and `auto` as types of their own.
struct NoneValue {
  static SharedString repr();  // "none"
};
struct AutoValue {};

template <class Marker, ValueKind K>
struct MarkerCast {
  static CastInfo input() { return CastInfo::type(Type::of_kind(K)); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return v.kind() == K; }
  static HintedResult<Marker> from_value(Value v) {
    if (v.kind() == K) return Marker{};
    return Err(input().error(v));
  }
  static Value into_value(Marker) { return K == ValueKind::None ? Value::none() : Value::auto_(); }
};

#define RUNEL_MARKER_CAST(T, K)                          \
  template <>                                            \
  struct Reflect<T> : MarkerCast<T, ValueKind::K> {};    \
  template <>                                            \
  struct FromValue<T> : MarkerCast<T, ValueKind::K> {};  \
  template <>                                            \
  struct IntoValue<T> : MarkerCast<T, ValueKind::K> {};
RUNEL_MARKER_CAST(NoneValue, None)
RUNEL_MARKER_CAST(AutoValue, Auto)
#undef RUNEL_MARKER_CAST

// A setting that may be left to the system (`auto`) or given (`Custom`).
template <class T>
class Smart {
 public:
  Smart() = default;  // auto
  static Smart auto_() { return Smart(); }
  static Smart custom(T value) { return Smart(std::move(value)); }

  bool is_auto() const { return !m_custom.has_value(); }
  bool is_custom() const { return m_custom.has_value(); }
  const T& custom_value() const { return *m_custom; }
  T& custom_value() { return *m_custom; }
  T unwrap_or(T fallback) && { return m_custom ? std::move(*m_custom) : std::move(fallback); }

  // The variant's index (auto 0, custom 1), then the custom value.
  void hash(StableHasher& h) const {
    h.write_usize(m_custom ? 1 : 0);
    if (m_custom) stable_hash(h, *m_custom);
  }

  friend bool operator==(const Smart&, const Smart&) = default;

 private:
  explicit Smart(T value) : m_custom(std::move(value)) {}

  std::optional<T> m_custom;
};

// An optional T: `none` is tested first, so a T that would accept `none` itself never sees it.
template <class T>
struct Reflect<std::optional<T>> {
  static CastInfo input() { return Reflect<T>::input() + Reflect<NoneValue>::input(); }
  static CastInfo output() { return Reflect<T>::output() + Reflect<NoneValue>::output(); }
  static bool castable(const Value& v) { return v.is_none() || Reflect<T>::castable(v); }
};
template <class T>
struct FromValue<std::optional<T>> {
  static HintedResult<std::optional<T>> from_value(Value v) {
    if (v.is_none()) return std::optional<T>();
    if (Reflect<T>::castable(v)) {
      auto inner = FromValue<T>::from_value(std::move(v));
      if (inner.is_err()) return Err(inner.release_error());
      return std::optional<T>(inner.release_value());
    }
    return Err(Reflect<std::optional<T>>::input().error(v));
  }
};
template <class T>
struct IntoValue<std::optional<T>> {
  static Value into_value(std::optional<T> v) {
    if (!v) return Value::none();
    return IntoValue<T>::into_value(std::move(*v));
  }
};

template <class T>
struct Reflect<Smart<T>> {
  static CastInfo input() { return Reflect<T>::input() + Reflect<AutoValue>::input(); }
  static CastInfo output() { return Reflect<T>::output() + Reflect<AutoValue>::output(); }
  static bool castable(const Value& v) { return v.is_auto() || Reflect<T>::castable(v); }
};
template <class T>
struct FromValue<Smart<T>> {
  static HintedResult<Smart<T>> from_value(Value v) {
    if (v.is_auto()) return Smart<T>::auto_();
    if (Reflect<T>::castable(v)) {
      auto inner = FromValue<T>::from_value(std::move(v));
      if (inner.is_err()) return Err(inner.release_error());
      return Smart<T>::custom(inner.release_value());
    }
    return Err(Reflect<Smart<T>>::input().error(v));
  }
};
template <class T>
struct IntoValue<Smart<T>> {
  static Value into_value(Smart<T> v) {
    if (v.is_auto()) return Value::auto_();
    return IntoValue<T>::into_value(std::move(v.custom_value()));
  }
};

// Shorthands for the three traits.
template <class T>
HintedResult<T> from_value(Value v) {
  return FromValue<T>::from_value(std::move(v));
}
template <class T>
Value into_value(T v) {
  return IntoValue<T>::into_value(std::move(v));
}

}  // namespace runel
