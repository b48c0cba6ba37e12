/*
 * Implements the boolean, membership and join operators on dynamic values. Each operator inspects
 * the kinds of its operands and either computes a result or returns an error naming the operand
 * types. The two membership operators share contains, whose empty result means that the pair of
 * types is unsupported. join treats none as neutral, has check_joined_size test the combined
 * length, and only then moves the operands into the result.
 */
#include "runel/library/foundations/logic.h"

#include <string>
#include <string_view>

#include "runel/library/engine/limits.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/bytes.h"
#include "runel/library/foundations/compare.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/dynamic.h"
#include "runel/library/foundations/module.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/sequence.h"
#include "runel/library/foundations/str.h"
#include "runel/library/foundations/symbol.h"
#include "runel/library/foundations/symbol_elem.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/text/regex_value.h"
#include "runel/library/text/text_elem.h"

namespace runel::ops {

namespace {

// "cannot apply 'op' to " + the type names joined by " and ".
HintedString cannot_apply(std::string_view op, const Value& lhs, const Value* rhs = nullptr) {
  std::string message = "cannot apply '";
  message += op;
  message += "' to ";
  message += lhs.ty().long_name();
  if (rhs) {
    message += " and ";
    message += rhs->ty().long_name();
  }
  return HintedString(SharedString(message));
}

// The text a string or a symbol stands for when joined.
std::string_view joined_text(const Value& value) {
  return value.is<Symbol>() ? value.as<Symbol>().text() : value.as<Str>().view();
}

bool is_text(ValueKind kind) { return kind == ValueKind::Str || kind == ValueKind::Symbol; }

}  // namespace

HintedResult<Value> not_(Value value) {
  if (value.is<bool>()) return Value(!value.as<bool>());
  return Err(cannot_apply("not", value));
}

// Both operands arrive as values and both must be bool, so false together with an integer is an
// error here, not false.
HintedResult<Value> and_(Value lhs, Value rhs) {
  if (lhs.is<bool>() && rhs.is<bool>()) return Value(lhs.as<bool>() && rhs.as<bool>());
  return Err(cannot_apply("and", lhs, &rhs));
}

HintedResult<Value> or_(Value lhs, Value rhs) {
  if (lhs.is<bool>() && rhs.is<bool>()) return Value(lhs.as<bool>() || rhs.as<bool>());
  return Err(cannot_apply("or", lhs, &rhs));
}

// Distinguishes three outcomes: found, not found, and nullopt for types that cannot be tested.
// Callers must not read nullopt as false.
std::optional<bool> contains(const Value& needle, const Value& collection) {
  // A string is looked up as a substring, a dict key or a module binding. With any other
  // collection it falls through, which is how strings are found in arrays.
  if (needle.is<Str>()) {
    std::string_view text = needle.as<Str>().view();
    if (collection.is<Str>()) return collection.as<Str>().view().find(text) != std::string_view::npos;
    if (collection.is<Dict>()) return collection.as<Dict>().contains(text);
    if (collection.is<Module>()) return collection.as<Module>().scope().get(text) != nullptr;
  }
  if (needle.is<DynValue>() && collection.is<Str>()) {
    const Regex* regex = as_regex(needle.as<DynValue>());
    if (!regex) return std::nullopt;
    return regex->is_match(collection.as<Str>().view());
  }
  // Any kind of needle may be sought in an array; an empty array gives false rather than an error.
  if (collection.is<Array>()) {
    for (const Value& item : collection.as<Array>()) {
      if (equal(needle, item)) return true;
    }
    return false;
  }
  return std::nullopt;
}

HintedResult<Value> in_(Value lhs, Value rhs) {
  std::optional<bool> found = contains(lhs, rhs);
  if (!found) return Err(cannot_apply("in", lhs, &rhs));
  return Value(*found);
}

HintedResult<Value> not_in(Value lhs, Value rhs) {
  std::optional<bool> found = contains(lhs, rhs);
  if (!found) return Err(cannot_apply("not in", lhs, &rhs));
  return Value(!*found);
}

namespace {

// A content, string or symbol operand of a join, as content.
Content as_content(Value v) {
  // Callers must have established that v is text or content, because the default branch takes it
  // as content unconditionally.
  switch (v.kind()) {
    case ValueKind::Str:
      return TextElem::packed(std::move(v).take<Str>());
    case ValueKind::Symbol:
      return SymbolElem::packed(v.as<Symbol>().get());
    default:
      return std::move(v).take<Content>();
  }
}

}  // namespace

// Measures the result before anything is built. The kinds are grouped as in join(); pairs that
// match no group, such as two dicts, return success.
MessageResult<void> check_joined_size(const Value& lhs, const Value& rhs) {
  ValueKind a = lhs.kind(), b = rhs.kind();
  if (is_text(a) && is_text(b)) {
    // The sum is formed in 64 bits. Arrays and content below also pass their element size, since
    // their counts are not bytes.
    return limits::check_value_size(uint64_t{joined_text(lhs).size()} + joined_text(rhs).size());
  }
  if (a == b && a == ValueKind::Bytes) {
    return limits::check_value_size(uint64_t{lhs.as<Bytes>().size()} + rhs.as<Bytes>().size());
  }
  if (a == b && a == ValueKind::Array) {
    return limits::check_value_size(uint64_t{lhs.as<Array>().size()} + rhs.as<Array>().size(), sizeof(Value));
  }
  if ((a == ValueKind::Content || b == ValueKind::Content) && (a == ValueKind::Content || is_text(a)) &&
      (b == ValueKind::Content || is_text(b))) {
    // A sequence's children join with the other side's; text becomes one child.
    auto children = [](const Value& v) -> uint64_t {
      if (!v.is<Content>() || !v.as<Content>().is<SequenceElem>()) return 1;
      return unpack<SequenceElem>(v.as<Content>()).children.size();
    };
    // A sequence of 3 children joined with a string counts as 4.
    return limits::check_value_size(children(lhs) + children(rhs), sizeof(Content));
  }
  return {};
}

// Joins by the kinds of both operands. With none on one side the other is returned untouched, and
// two none values give none.
MessageResult<Value> join(Value lhs, Value rhs) {
  if (rhs.is_none()) return lhs;
  if (lhs.is_none()) return rhs;
  RUNEL_TRY(check_joined_size(lhs, rhs));
  // The kinds are read once here, because the branches below move out of the operands.
  ValueKind a = lhs.kind(), b = rhs.kind();
  if (is_text(a) && is_text(b)) {
    // Two symbols, or a symbol and a string, give a string; a string on the left grows in place.
    Str out = a == ValueKind::Str ? std::move(lhs).take<Str>() : lhs.as<Symbol>().get();
    out.push_str(joined_text(rhs));
    return Value(std::move(out));
  }
  if (a == b) {
    switch (a) {
      case ValueKind::Bytes: return Value(Bytes::add(std::move(lhs).take<Bytes>(), std::move(rhs).take<Bytes>()));
      case ValueKind::Array: {
        // Takes over the left array's items and appends the right ones, so the order is left, then
        // right.
        SharedVec<Value> items = std::move(lhs).take<Array>().into_items();
        items.extend(rhs.as<Array>().as_slice());
        return Value(Array(std::move(items)));
      }
      case ValueKind::Dict: {
        Dict out = std::move(lhs).take<Dict>();
        for (const auto& [key, value] : rhs.as<Dict>()) out.insert(key, value);
        return Value(std::move(out));
      }
      case ValueKind::Args: return Value(std::move(lhs).take<Args>() + std::move(rhs).take<Args>());
      // Equal kinds without a case of their own go on: two contents are joined below, two integers
      // reach the error.
      default: break;
    }
  }
  // Content with content, or with text on either side: the text becomes its element.
  if ((a == ValueKind::Content || b == ValueKind::Content) && (a == ValueKind::Content || is_text(a)) &&
      (b == ValueKind::Content || is_text(b))) {
    return Value(as_content(std::move(lhs)) + as_content(std::move(rhs)));
  }
  // Both operands are still intact here, since every branch that moves from them has returned, so
  // their types can be named.
  std::string message = "cannot join ";
  message += lhs.ty().long_name();
  message += " with ";
  message += rhs.ty().long_name();
  return Err(SharedString(message));
}

}  // namespace runel::ops
