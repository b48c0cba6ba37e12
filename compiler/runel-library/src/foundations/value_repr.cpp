// The representation and debug texts of values.
//
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/bytes.h"
#include "runel/library/foundations/content_repr.h"
#include "runel/library/foundations/decimal.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/datetime.h"
#include "runel/library/foundations/duration.h"
#include "runel/library/foundations/dynamic.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/label.h"
#include "runel/library/foundations/module.h"
#include "runel/library/foundations/repr.h"
#include "runel/library/foundations/symbol.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/foundations/value.h"
#include "runel/library/foundations/version.h"
#include "runel/library/layout/angle.h"
#include "runel/library/layout/fr.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/ratio.h"
#include "runel/library/layout/rel.h"
#include "runel/library/visualize/color.h"
#include "runel/library/visualize/gradient.h"
#include "runel/library/visualize/tiling_inner.h"
#include "runel/syntax/syntax_kind.h"

namespace runel {

namespace {

SharedString repr_array(const Array& array) { return array.repr(); }

// An empty dictionary returns "(:)" before a list is built. Otherwise up to 40 pairs are written
// in entry order, and a larger dictionary ends with a count of the rest: 45 pairs give 40 texts
// and then ".. (5 pairs omitted)".
SharedString repr_dict(const Dict& dict) {
  if (dict.empty()) return "(:)";
  // A huge dictionary would make a text nobody reads; the rest is only counted.
  constexpr size_t kShown = 40;
  const size_t shown = dict.size() < kShown ? dict.size() : kShown;
  std::vector<SharedString> parts;
  // The extra slot is for the omission note, so adding it does not reallocate.
  parts.reserve(shown + 1);
  // `shown` is capped at the dictionary's size, so `first` is not asked for more entries than
  // there are.
  for (const auto& [key, value] : dict.entries().first(shown)) {
    // A key that is an identifier stands bare; another one, such as a key with a space, goes
    // through the same `repr_str` as string values do.
    SharedString part = is_identifier(key) ? key : repr::repr_str(key);
    part.push_str(": ");
    // This goes back through `Value::repr`, so nested arrays and dictionaries are written out by
    // recursion.
    part.push_str(value.repr());
    parts.push_back(std::move(part));
  }
  if (dict.size() > kShown) parts.emplace_back(fmt::format(".. ({} pairs omitted)", dict.size() - kShown));
  return repr::repr_paren_list(parts, false);
}

// Keeps the arguments in their stored order. A named one is written as its name, a colon and its
// value, such as "x: 1"; a positional one leaves `part` empty up to the value, so it shows only
// "1".
SharedString repr_args(const Args& args) {
  std::vector<SharedString> parts;
  for (const Arg& arg : args.items()) {
    SharedString part;
    if (arg.name) {
      part = *arg.name;
      part.push_str(": ");
    }
    part.push_str(arg.value.v.repr());
    parts.push_back(std::move(part));
  }
  return SharedString("arguments") + repr::repr_paren_list(parts, false).view();
}

// Writes the parts from weeks down to seconds and leaves out those that are zero. A split of 1 day
// and 2 hours gives "days: 1" and "hours: 2"; a zero duration leaves the list empty.
SharedString repr_duration(const Duration& d) {
  Duration::Parts split = d.decompose();
  const std::pair<const char*, int64_t> units[] = {
      {"weeks", split.weeks}, {"days", split.days}, {"hours", split.hours}, {"minutes", split.minutes}, {"seconds", split.seconds}};
  std::vector<SharedString> parts;
  for (auto [name, amount] : units) {
    // The test is for non-zero rather than positive, so a negative amount is still written.
    if (amount != 0) parts.emplace_back(fmt::format("{}: {}", name, amount));
  }
  return SharedString("duration") + repr::repr_paren_list(parts, false).view();
}

// The bare names "auto" and "none" are already the texts of the two values in `Value::repr`, so
// these two types are wrapped to stay distinguishable from them.
SharedString repr_type(Type type) {
  if (type == Type(types::auto_)) return "type(auto)";
  if (type == Type(types::none)) return "type(none)";
  return SharedString(type.short_name());
}

}  // namespace

// Dispatches on the kind; the type given to `as` has to match the case it stands under. Scalars
// are formatted here, containers go to the helpers above, which call back into this method for
// their items, and the remaining types mostly supply their own text.
SharedString Value::repr() const {
  switch (m_kind) {
    case ValueKind::None: return "none";
    case ValueKind::Auto: return "auto";
    case ValueKind::Bool: return as<bool>() ? "true" : "false";
    case ValueKind::Int: return SharedString(std::to_string(as<int64_t>()));
    case ValueKind::Float: return repr::format_float(as<double>(), std::nullopt, true, "");
    case ValueKind::Length: return as<Length>().repr();
    case ValueKind::Angle: return as<Angle>().repr();
    case ValueKind::Ratio: return as<Ratio>().repr();
    case ValueKind::Relative: return as<Rel<Length>>().repr();
    case ValueKind::Fraction: return as<Fr>().repr();
    case ValueKind::Color: return as<Color>().repr();
    case ValueKind::Gradient: return as<Gradient>().repr();
    case ValueKind::Tiling: return as<Tiling>().repr();
    case ValueKind::Symbol: return as<Symbol>().repr();
    case ValueKind::Version: return as<Version>().repr();
    case ValueKind::Str: return repr::repr_str(as<Str>());
    case ValueKind::Bytes: return as<Bytes>().repr();
    case ValueKind::Label: return as<Label>().repr();
    case ValueKind::Datetime: return as<Datetime>().repr();
    case ValueKind::Decimal: return as<Decimal>().repr();
    case ValueKind::Duration: return repr_duration(as<Duration>());
    case ValueKind::Content: return repr_content(as<Content>());
    case ValueKind::Styles: return "styles(..)";
    case ValueKind::Array: return repr_array(as<Array>());
    case ValueKind::Dict: return repr_dict(as<Dict>());
    case ValueKind::Func: return as<Func>().repr();
    case ValueKind::Args: return repr_args(as<Args>());
    case ValueKind::Type: return repr_type(as<Type>());
    case ValueKind::Dyn: return as<DynValue>().repr();
    case ValueKind::Module: return as<Module>().repr();
    // Because of this default, the compiler's switch check will not point out a newly added kind
    // that has no case; it would print as its type's short name followed by "(..)".
    default: return SharedString(ty().short_name()) + "(..)";
  }
}

// The size is written unconditionally, spacing and offset only when they differ from zero on at
// least one axis. Both axes are then shown, so a spacing of zero by five still prints the zero.
SharedString Tiling::repr() const {
  // The text is copied into a std::string because the view points into a temporary that ends with
  // this statement.
  auto pt = [](Abs a) { return std::string(repr::format_float(a.to_raw() / 127.0, 2, false, "pt").view()); };
  auto pair = [&](Abs x, Abs y) { return "(" + pt(x) + ", " + pt(y) + ")"; };
  const TilingInner& t = inner();
  std::string out = "tiling(" + pair(t.size.x, t.size.y);
  if (!t.spacing.x.is_zero() || !t.spacing.y.is_zero()) out += ", spacing: " + pair(t.spacing.x, t.spacing.y);
  if (!t.offset.x.is_zero() || !t.offset.y.is_zero()) out += ", offset: " + pair(t.offset.x, t.offset.y);
  out += ", ..)";
  return SharedString(out);
}

}  // namespace runel
