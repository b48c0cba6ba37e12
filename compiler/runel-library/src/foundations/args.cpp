/*
 * Holds a call's arguments as one ordered list of positional and named items, from which the
 * callee takes what it knows. The take and expect methods remove an item and convert its value
 * into caller-provided storage, reporting a failed conversion at that value's span. What is left
 * when finish runs was not asked for and becomes an error, so finish belongs after the last take.
 */
#include "runel/library/foundations/args.h"

#include <span>
#include <utility>

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/dict.h"

namespace runel {

std::string Arg::debug() const {
  if (name) return name->str() + ": " + value.v.debug();
  return value.v.debug();
}

// The new item is positional; its value keeps the given span, while the item as a whole gets the
// span of the argument list.
void Args::insert(size_t index, Span span, Value value) {
  m_items.insert(index, Arg{std::nullopt, Spanned<Value>(std::move(value), span), m_span});
}

Array Args::to_pos() const {
  Array out;
  for (const Arg& arg : m_items) {
    if (!arg.name) out.push(arg.value.v);
  }
  return out;
}

Dict Args::to_named() const {
  Dict out;
  for (const Arg& arg : m_items) {
    if (arg.name) out.insert(*arg.name, arg.value.v);
  }
  return out;
}

namespace {

// Hands the positional items to `take` in order until it returns false, keeping the named ones in
// their order: one pass, where removing the items one by one moved the rest once per item.
template <typename Take>
void drain_positional(SharedVec<Arg>& items, Take take) {
  // `kept` is the next slot to fill and never passes `i`, so a move can't overwrite an unread
  // item. Taking two from (1, a: 2, 3, 4) hands out 1 and 3, moves `a: 2` to slot 0 and 4 to slot
  // 1, then truncates to two items.
  std::span<Arg> slots = items.make_mut();
  size_t kept = 0, i = 0;
  for (; i < slots.size(); i++) {
    if (slots[i].name) {
      if (kept != i) slots[kept] = std::move(slots[i]);
      kept++;
      continue;
    }
    if (!take(std::move(slots[i]))) {
      // The item that ended the pass has been handed over too, so the tail starts behind it.
      i++;
      break;
    }
  }
  for (; i < slots.size(); i++, kept++) {
    if (kept != i) slots[kept] = std::move(slots[i]);
  }
  items.truncate(kept);
}

}  // namespace

SourceResult<std::vector<Arg>> Args::consume(size_t n) {
  std::vector<Arg> taken;
  // drain_positional hands over an item before it can be told to stop, so n = 0 must not reach it.
  // On a shortage the positional items have already been removed when the error is returned.
  if (n > 0) {
    drain_positional(m_items, [&](Arg&& arg) {
      taken.push_back(std::move(arg));
      return taken.size() < n;
    });
  }
  if (taken.size() < n) return Err(Diagnostics{CompilerDiagnostic::error_at_str(m_span, "not enough arguments")});
  return taken;
}

namespace {

// Converts a removed item into `out`; a failure lands at the item's value span.
SourceResult<void> convert(Args::Converter converter, Arg arg, void* out) {
  // Read before the value is moved out, as both the converter and the error need it.
  Span span = arg.value.span;
  HintedResult<void> converted = converter(std::move(arg.value.v), span, out);
  if (converted.is_err()) return Err(converted.error().into_diagnostics(span));
  return {};
}

}  // namespace

SourceResult<bool> Args::take_positional_into(Converter converter, void* out) {
  for (size_t i = 0; i < m_items.size(); i++) {
    if (m_items[i].name) continue;
    // The item leaves the list before its conversion, so it is gone even if that fails.
    RUNEL_TRY(convert(converter, m_items.remove(i), out));
    return true;
  }
  return false;
}

SourceResult<void> Args::expect_positional_into(std::string_view what, Converter converter, void* out) {
  bool found = RUNEL_TRY(take_positional_into(converter, out));
  if (!found) return Err(Diagnostics{missing_argument(what)});
  return {};
}

// Takes each item of that name, not just the first, converting them in order into the same `out`.
// After a removal `i` stays put, because the next item has moved into that slot.
SourceResult<bool> Args::take_named_into(std::string_view name, Converter converter, void* out) {
  bool found = false;
  size_t i = 0;
  while (i < m_items.size()) {
    // A set rule asks for every field by name: most differ from the given ones in length or in
    // their first byte, told inline before the library compare.
    const std::optional<Str>& given = m_items[i].name;
    const std::string_view text = given ? given->view() : std::string_view();
    if (!given || text.size() != name.size() || (!name.empty() && text[0] != name[0]) || text != name) {
      i++;
      continue;
    }
    RUNEL_TRY(convert(converter, m_items.remove(i), out));
    found = true;
  }
  return found;
}

// `castable` is asked before anything is removed, so positional items that don't fit stay in place
// for a later take.
SourceResult<bool> Args::find_positional_into(Castable castable, Converter converter, void* out) {
  for (size_t i = 0; i < m_items.size(); i++) {
    if (m_items[i].name || !castable(m_items[i].value.v)) continue;
    RUNEL_TRY(convert(converter, m_items.remove(i), out));
    return true;
  }
  return false;
}

// A failed conversion doesn't end the pass: the remaining items are still converted, and the
// errors are returned together.
SourceResult<void> Args::take_all_into(Converter converter, void* out) {
  Diagnostics errors;
  drain_positional(m_items, [&](Arg&& arg) {
    SourceResult<void> converted = convert(converter, std::move(arg), out);
    if (converted.is_err()) {
      for (const CompilerDiagnostic& diag : converted.error()) errors.push(diag);
    }
    return true;
  });
  if (!errors.empty()) return Err(std::move(errors));
  return {};
}

// If the argument was given by name although it is positional, the error points at that item and
// suggests dropping the name, instead of calling it missing.
CompilerDiagnostic Args::missing_argument(std::string_view what) const {
  for (const Arg& arg : m_items) {
    if (arg.name && arg.name->view() == what) {
      std::string message = "the argument `" + std::string(what) + "` is positional";
      return CompilerDiagnostic::error_at_str(arg.span, message)
          .and_hint_str("try removing `" + arg.name->str() + ":`");
    }
  }
  return CompilerDiagnostic::error_at_str(m_span, "missing argument: " + std::string(what));
}

// Reports the first leftover item alone. The error is built before the list is cleared, since
// `first` refers into it.
SourceResult<void> Args::finish() && {
  if (m_items.empty()) return {};
  const Arg& first = m_items[0];
  CompilerDiagnostic error = first.name
                                 ? CompilerDiagnostic::error_at_str(first.span, "unexpected argument: " + first.name->str())
                                 : CompilerDiagnostic::error_at_str(first.span, "unexpected argument");
  m_items.clear();
  return Err(Diagnostics{std::move(error)});
}

// Spans and the interleaving of named with positional items don't count: (1, a: 2) equals (a: 2,
// 1).
bool operator==(const Args& a, const Args& b) {
  return a.to_pos() == b.to_pos() && a.to_named() == b.to_named();
}

// Positional items of both sides are kept, left before right, while a named item on the left gives
// way to one of the same name on the right: (1, a: 2) + (3, a: 4) gives (1, 3, a: 4). The result
// has a detached span.
Args operator+(Args a, Args b) {
  auto overridden = [&](const Arg& left) {
    if (!left.name) return false;
    for (const Arg& right : b.m_items) {
      if (right.name && right.name->view() == left.name->view()) return true;
    }
    return false;
  };
  SharedVec<Arg> items;
  items.reserve(a.m_items.size() + b.m_items.size());
  for (const Arg& left : a.m_items) {
    if (!overridden(left)) items.push(left);
  }
  for (const Arg& right : b.m_items) items.push(right);
  return Args(Span::detached(), std::move(items));
}

}  // namespace runel
