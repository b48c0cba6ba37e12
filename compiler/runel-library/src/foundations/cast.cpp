/*
 * Describes which values a parameter accepts and converts dynamic values to C++ types. CastInfo is
 * a small tree of types, literal values and unions; operator+ merges two of them, and error()
 * flattens one into an "expected ..., found ..." message. The from_value functions test the
 * value's kind, convert it if they can, and otherwise build the error from the input description
 * of the same type. Range failures have fixed messages of their own, since the kind was right.
 */
#include "runel/library/foundations/cast.h"

#include <limits>
#include <string>
#include <type_traits>

#include <fmt/format.h>

#include "runel/library/foundations/decimal.h"
#include "runel/library/foundations/nonzero.h"
#include "runel/library/foundations/repr.h"
#include "runel/library/foundations/symbol.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/ratio.h"
#include "runel/library/layout/rel.h"
#include "runel/syntax/lexer.h"

namespace runel {

CastInfo CastInfo::value(Value value, std::string_view docs) {
  CastInfo info(Kind::Value);
  info.m_value = std::move(value);
  info.m_docs = docs;
  return info;
}

CastInfo CastInfo::type(Type type) {
  CastInfo info(Kind::Type);
  info.m_type = type;
  return info;
}

CastInfo CastInfo::union_(std::vector<CastInfo> members) {
  CastInfo info(Kind::Union);
  info.m_members = std::move(members);
  return info;
}

bool operator==(const CastInfo& a, const CastInfo& b) {
  if (a.m_kind != b.m_kind) return false;
  switch (a.m_kind) {
    case CastInfo::Kind::Any: return true;
    case CastInfo::Kind::Value: return a.m_value.eq(b.m_value) && a.m_docs == b.m_docs;
    case CastInfo::Kind::Type: return *a.m_type == *b.m_type;
    // Members compare in order, so two unions holding the same alternatives in a different order
    // are not equal.
    case CastInfo::Kind::Union: return a.m_members == b.m_members;
  }
  return false;
}

namespace {

void push_unique(std::vector<CastInfo>& list, CastInfo info) {
  for (const CastInfo& member : list) {
    if (member == info) return;
  }
  list.push_back(std::move(info));
}

}  // namespace

// Joins two descriptions into one flat union, so that a union operand never becomes a member of
// another. The order of the operands is kept, because it is the order in which the error message
// lists the alternatives.
CastInfo operator+(CastInfo a, CastInfo b) {
  using Kind = CastInfo::Kind;
  if (a.m_kind == Kind::Union && b.m_kind == Kind::Union) {
    for (CastInfo& member : b.m_members) push_unique(a.m_members, std::move(member));
    return a;
  }
  if (a.m_kind == Kind::Union) {
    push_unique(a.m_members, std::move(b));
    return a;
  }
  if (b.m_kind == Kind::Union) {
    for (const CastInfo& member : b.m_members) {
      // If b already lists a, b is returned unchanged: str + (int or str) stays int or str.
      // Otherwise a goes to the front, as the left operand.
      if (member == a) return b;
    }
    b.m_members.insert(b.m_members.begin(), std::move(a));
    return b;
  }
  std::vector<CastInfo> members;
  members.push_back(std::move(a));
  members.push_back(std::move(b));
  return CastInfo::union_(std::move(members));
}

namespace {

// Depth-first over the description: a union's members in order, every other kind once.
void collect(const CastInfo& info, const Value& found, std::vector<std::string>& parts, bool& matched) {
  switch (info.kind()) {
    case CastInfo::Kind::Any: parts.emplace_back("anything"); return;
    case CastInfo::Kind::Value:
      parts.push_back(info.value().repr().str());
      // A literal of the same type as the found value was expected, so naming the found type would
      // not help: where "a" or "b" is expected and "c" is given, the message stops after the
      // alternatives.
      if (info.value().ty() == found.ty()) matched = true;
      return;
    case CastInfo::Kind::Type: parts.emplace_back(info.type_().long_name()); return;
    case CastInfo::Kind::Union:
      for (const CastInfo& member : info.members()) collect(member, found, parts, matched);
      return;
  }
}

bool contains(const std::vector<std::string>& parts, std::string_view word) {
  for (const std::string& part : parts) {
    if (part == word) return true;
  }
  return false;
}

}  // namespace

HintedString CastInfo::error(const Value& found) const {
  std::vector<std::string> parts;
  bool matched = false;
  collect(*this, found, parts, matched);

  std::string message = "expected ";
  if (parts.empty()) {
    // Reached only when the description is a union without alternatives.
    message += "nothing";
  } else {
    std::vector<SharedString> pieces(parts.begin(), parts.end());
    message += repr::join_with_conjunction(pieces, "or");
  }
  if (matched) return HintedString(SharedString(message));

  message += ", found ";
  message += found.ty().long_name();
  HintedString error{SharedString(message)};

  // The hints look for the long name of a type among the collected parts, so they depend on those
  // exact words. An integer 12 where a length is expected gives the hint "did you mean 12pt?".
  if (found.kind() == ValueKind::Int && contains(parts, "length")) {
    return std::move(error).and_hint_str(
        fmt::format("a length needs a unit - did you mean {}pt?", found.as<int64_t>()));
  }
  if (found.kind() == ValueKind::Str && contains(parts, "label")) {
    std::string_view text = found.as<Str>();
    SharedString quoted = repr::repr_str(text);
    // The angle bracket form is suggested only if the lexer accepts the text as a label; other
    // strings can only go through the label function.
    if (lexer::is_valid_label_literal_id(text)) {
      return std::move(error).and_hint_str(
          fmt::format("use `<{}>` or `label({})` to create a label", text, quoted.view()));
    }
    return std::move(error).and_hint_str(fmt::format("use `label({})` to create a label", quoted.view()));
  }
  if (found.kind() == ValueKind::Decimal && contains(parts, "float")) {
    return std::move(error).and_hint_str(
        "if loss of precision is acceptable, explicitly cast the decimal to a float with `float(value)`");
  }
  return error;
}

CastInfo Reflect<double>::input() { return CastInfo::type(types::float_); }

HintedResult<double> FromValue<double>::from_value(Value v) {
  if (v.kind() == ValueKind::Float) return v.as<double>();
  // Integers are accepted although the description names only float. Beyond 2^53 the conversion
  // may round.
  if (v.kind() == ValueKind::Int) return static_cast<double>(v.as<int64_t>());
  return Err(Reflect<double>::input().error(v));
}

CastInfo Reflect<Str>::input() { return CastInfo::type(types::str); }

HintedResult<Str> FromValue<Str>::from_value(Value v) {
  if (v.kind() == ValueKind::Str) return std::move(v).take<Str>();
  if (v.kind() == ValueKind::Symbol) return v.as<Symbol>().get();
  return Err(Reflect<Str>::input().error(v));
}

CastInfo Reflect<Rel<Length>>::input() { return CastInfo::type(types::relative); }

HintedResult<Rel<Length>> FromValue<Rel<Length>>::from_value(Value v) {
  switch (v.kind()) {
    case ValueKind::Relative: return v.as<Rel<Length>>();
    // A plain length or a plain ratio is widened to a relative length made from that one part.
    case ValueKind::Length: return Rel<Length>(v.as<Length>());
    case ValueKind::Ratio: return Rel<Length>(v.as<Ratio>());
    default: return Err(Reflect<Rel<Length>>::input().error(v));
  }
}

Value IntoValue<Rel<Length>>::into_value(Rel<Length> v) { return Value(v); }

Value IntoValue<size_t>::into_value(size_t v) {
  // Language integers are int64_t, so a larger size becomes a float, which may round, and does not
  // wrap to a negative number.
  if (v > static_cast<size_t>(std::numeric_limits<int64_t>::max())) return Value(static_cast<double>(v));
  return Value(static_cast<int64_t>(v));
}

template <class T>
HintedResult<T> UnsignedCast<T>::from_value(Value v) {
  if (v.kind() != ValueKind::Int) return Err(input().error(v));
  int64_t n = v.as<int64_t>();
  // The sign is tested first, so that the conversion to uint64_t below keeps the value. For
  // uint8_t, -1 fails here and 300 fails the next check; for uint64_t the next check cannot fail.
  if (n < 0) return Err(HintedString(SharedString("number must be at least zero")));
  if (static_cast<uint64_t>(n) > std::numeric_limits<T>::max()) return Err(HintedString(SharedString("number too large")));
  return static_cast<T>(n);
}

// The template body is in this source file, so each target type needs an explicit instantiation
// here, or other files using it fail to link.
template struct UnsignedCast<uint8_t>;
template struct UnsignedCast<uint32_t>;
template struct UnsignedCast<uint64_t>;

HintedResult<int32_t> FromValue<int32_t>::from_value(Value v) {
  if (v.kind() != ValueKind::Int) return Err(Reflect<int32_t>::input().error(v));
  int64_t n = v.as<int64_t>();
  if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max()) {
    return Err(HintedString(SharedString("number too large")));
  }
  return static_cast<int32_t>(n);
}

template <class T>
HintedResult<NonZero<T>> NonZeroCast<T>::from_value(Value v) {
  if (v.kind() != ValueKind::Int) return Err(input().error(v));
  int64_t n = v.as<int64_t>();
  // A signed target refuses only zero. There is no range check on this path, which suffices for
  // int64_t, the one signed type instantiated below; a narrower one would need a check.
  if constexpr (std::is_signed_v<T>) {
    if (n == 0) return Err(HintedString(SharedString("number must not be zero")));
  } else {
    if (n <= 0) return Err(HintedString(SharedString("number must be positive")));
    if (static_cast<uint64_t>(n) > std::numeric_limits<T>::max()) return Err(HintedString(SharedString("number too large")));
  }
  // The dereference relies on zero having been refused on both paths above.
  return *NonZero<T>::make(static_cast<T>(n));
}

template struct NonZeroCast<uint32_t>;
template struct NonZeroCast<uint64_t>;
template struct NonZeroCast<int64_t>;

}  // namespace runel
