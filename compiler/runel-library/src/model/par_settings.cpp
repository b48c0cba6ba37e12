/*
 * Converts paragraph justification limits and first-line indents between dictionaries and structs
 * whose fields are optional, an absent field meaning that nothing was set. Folding fills the
 * absent fields of an inner setting from the outer one, so a partial dictionary overrides only
 * what it names. Parsing takes the known keys out of the dictionary one by one and calls `finish`
 * last, so that whatever remains is reported as unexpected. Converting back writes just the fields
 * that are present, which keeps unset ones unset.
 */
#include "runel/library/model/par_settings.h"

#include <string_view>
#include <utility>

#include "runel/library/foundations/block.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/dict_settings.h"

namespace runel {

namespace {

// Each list has to match the keys its parser takes, as it is what `finish` is given.
constexpr std::string_view kLimitsKeys[] = {"spacing", "tracking"};
constexpr std::string_view kBoundKeys[] = {"min", "max"};
constexpr std::string_view kIndentKeys[] = {"amount", "all"};

// Only an empty optional counts as absent: an inner `false` or a zero length still wins over the
// outer value.
template <class T>
std::optional<T> inner_or(std::optional<T> inner, std::optional<T> outer) {
  return inner ? std::move(inner) : std::move(outer);
}

// A present entry must itself be a dictionary.
HintedResult<std::optional<Dict>> take_bounds(Dict& dict, std::string_view key) {
  std::optional<Value> value = dict.remove(key);
  if (!value) return std::optional<Dict>();
  Dict bounds = RUNEL_TRY(from_value<Dict>(std::move(*value)));
  return std::optional<Dict>(std::move(bounds));
}

// A failed check names the member and the entry it belongs to.
template <class T>
HintedResult<T> checked_bound(MessageResult<T> checked, std::string_view key, std::string_view entry) {
  if (checked.is_ok()) return checked.release_value();
  return Err(HintedString(SharedString("`" + std::string(key) + "` value of `" + std::string(entry) +
                                       "` is invalid (" + checked.error().str() + ")")));
}

// "min" then "max", each required and checked, then no other key.
template <class T>
HintedResult<Limits<T>> take_limits(Dict& bounds, std::string_view entry) {
  T min = RUNEL_TRY(from_value<T>(RUNEL_TRY(bounds.take("min"))));
  min = RUNEL_TRY(checked_bound(min.checked_min(), "min", entry));
  T max = RUNEL_TRY(from_value<T>(RUNEL_TRY(bounds.take("max"))));
  max = RUNEL_TRY(checked_bound(max.checked_max(), "max", entry));
  RUNEL_TRY(bounds.finish(kBoundKeys));
  return Limits<T>{min, max};
}

// Writes both keys every time, since `take_limits` requires both when reading them back.
template <class T>
Value bounds_value(const Limits<T>& limits) {
  Dict dict;
  dict.insert(Str("min"), into_value<T>(limits.min));
  dict.insert(Str("max"), into_value<T>(limits.max));
  return Value(std::move(dict));
}

}  // namespace

// Both fields are present, so a setting folded onto this default has no gaps left. Spacing may
// range from two thirds to one and a half, while tracking has zero at both ends and therefore no
// room to vary.
JustificationLimits JustificationLimits::default_() {
  return JustificationLimits{
      Limits<Rel<Length>>{Rel<Length>(Ratio(2.0 / 3.0)), Rel<Length>(Ratio(1.5))},
      Limits<Length>{Length(), Length()},
  };
}

// Folds by whole pairs: an inner `spacing` replaces the outer minimum and maximum together, and an
// inner setting with `tracking` alone keeps the outer `spacing`.
JustificationLimits JustificationLimits::fold(JustificationLimits inner, JustificationLimits outer) {
  return JustificationLimits{inner_or(std::move(inner.spacing), std::move(outer.spacing)),
                             inner_or(std::move(inner.tracking), std::move(outer.tracking))};
}

std::string JustificationLimits::debug() const {
  return "JustificationLimits { spacing: " + debug_of(spacing) + ", tracking: " + debug_of(tracking) + " }";
}

void JustificationLimits::hash(StableHasher& h) const {
  stable_hash(h, spacing);
  stable_hash(h, tracking);
}

CastInfo Reflect<JustificationLimits>::input() { return CastInfo::type(types::dictionary); }

// Accepts any dictionary by kind alone; keys and bounds are checked in `from_value`, which can
// still fail after this returns true.
bool Reflect<JustificationLimits>::castable(const Value& v) { return v.kind() == ValueKind::Dict; }

HintedResult<JustificationLimits> FromValue<JustificationLimits>::from_value(Value v) {
  Dict dict = RUNEL_TRY(runel::from_value<Dict>(std::move(v)));
  JustificationLimits limits;
  if (std::optional<Dict> spacing = RUNEL_TRY(take_bounds(dict, "spacing"))) {
    limits.spacing = RUNEL_TRY(take_limits<Rel<Length>>(*spacing, "spacing"));
  }
  if (std::optional<Dict> tracking = RUNEL_TRY(take_bounds(dict, "tracking"))) {
    limits.tracking = RUNEL_TRY(take_limits<Length>(*tracking, "tracking"));
  }
  RUNEL_TRY(dict.finish(kLimitsKeys));
  return limits;
}

Value IntoValue<JustificationLimits>::into_value(JustificationLimits v) {
  Dict dict;
  if (v.spacing) dict.insert(Str("spacing"), bounds_value(*v.spacing));
  if (v.tracking) dict.insert(Str("tracking"), bounds_value(*v.tracking));
  return Value(std::move(dict));
}

FirstLineIndent FirstLineIndent::default_() { return FirstLineIndent{Length(), false}; }

// An inner amount of 2em without `all`, folded onto an outer 1em with `all` true, gives 2em with
// `all` true.
FirstLineIndent FirstLineIndent::fold(FirstLineIndent inner, FirstLineIndent outer) {
  return FirstLineIndent{inner_or(std::move(inner.amount), std::move(outer.amount)),
                         inner_or(std::move(inner.all), std::move(outer.all))};
}

std::string FirstLineIndent::debug() const {
  return "FirstLineIndent { amount: " + debug_of(amount) + ", all: " + debug_of(all) + " }";
}

void FirstLineIndent::hash(StableHasher& h) const {
  stable_hash(h, amount);
  stable_hash(h, all);
}

CastInfo Reflect<FirstLineIndent>::input() { return Reflect<Length>::input() + CastInfo::type(types::dictionary); }

bool Reflect<FirstLineIndent>::castable(const Value& v) {
  return Reflect<Length>::castable(v) || v.kind() == ValueKind::Dict;
}

HintedResult<FirstLineIndent> FromValue<FirstLineIndent>::from_value(Value v) {
  if (Reflect<Length>::castable(v)) {
    Length amount = RUNEL_TRY(runel::from_value<Length>(std::move(v)));
    // A bare length leaves `all` absent rather than false, so an outer `all` still applies after
    // folding.
    return FirstLineIndent{amount, std::nullopt};
  }
  // Checked here so that the error names both accepted forms, a length and a dictionary.
  if (v.kind() != ValueKind::Dict) return Err(Reflect<FirstLineIndent>::input().error(v));
  Dict dict = std::move(v).take<Dict>();
  FirstLineIndent indent;
  indent.amount = RUNEL_TRY(take_optional<Length>(dict, "amount"));
  indent.all = RUNEL_TRY(take_optional<bool>(dict, "all"));
  RUNEL_TRY(dict.finish(kIndentKeys));
  return indent;
}

// Gives a dictionary even when the setting was read from a bare length; reading it back yields the
// same fields.
Value IntoValue<FirstLineIndent>::into_value(FirstLineIndent v) {
  Dict dict;
  if (v.amount) dict.insert(Str("amount"), runel::into_value(*v.amount));
  if (v.all) dict.insert(Str("all"), Value(*v.all));
  return Value(std::move(dict));
}

}  // namespace runel
