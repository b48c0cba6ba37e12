/*
 * Reads the arguments of pages and page breaks into plain structs, converts bindings and parities
 * to and from script values, and tests pages against ranges. The readers only collect what was
 * given and leave defaults to their callers: an empty field means that the argument was absent.
 * Each construct reader runs the matching set reader first and adds to its result.
 */
#include "runel/library/layout/page.h"

#include <limits>
#include <string_view>
#include <utility>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/str_options.h"
#include "runel/library/layout/paper.h"

namespace runel {

namespace {

// In the order of the variants, so that a variant is its index.
constexpr StrOption<Parity> kParities[] = {
    {Parity::Even, "even", "Even", "Next page will be an even page."},
    {Parity::Odd, "odd", "Odd", "Next page will be an odd page."},
};

// Both ends are inclusive and a missing end is open: a range from 3 without a last page rejects 2
// and accepts 3 and everything above.
bool in_range(const PageRanges::Range& range, uint64_t page) {
  if (range.first && page < range.first->get()) return false;
  if (range.last && page > range.last->get()) return false;
  return true;
}

}  // namespace

std::string_view page::debug_name(page::Binding v) { return v == page::Binding::Left ? "Left" : "Right"; }

std::string_view debug_name(Parity v) { return str_option_of(kParities, v).debug; }

HintedResult<page::Binding> FromValue<page::Binding>::from_value(Value v) {
  Alignment alignment = RUNEL_TRY(FromValue<Alignment>::from_value(std::move(v)));
  // Goes through the general alignment, so a value that is an alignment but neither of these two,
  // such as `center`, gets the message below rather than a type error.
  if (alignment == Alignment(HAlignment::Left)) return page::Binding::Left;
  if (alignment == Alignment(HAlignment::Right)) return page::Binding::Right;
  return Err(HintedString(SharedString("must be `left` or `right`")));
}

Value IntoValue<page::Binding>::into_value(page::Binding v) {
  return runel::into_value(v == page::Binding::Left ? HAlignment::Left : HAlignment::Right);
}

CastInfo Reflect<Parity>::input() { return str_options_input(kParities); }
bool Reflect<Parity>::castable(const Value& v) { return find_str_option(kParities, v) != nullptr; }
HintedResult<Parity> FromValue<Parity>::from_value(Value v) { return str_option_from_value(kParities, v); }
Value IntoValue<Parity>::into_value(Parity v) { return Value::str(str_option_of(kParities, v).name); }

// One matching range is enough, so ranges may overlap and come in any order. An empty list
// includes no page.
bool PageRanges::includes_page(NonZero<uint64_t> page) const {
  for (const Range& range : m_ranges) {
    if (in_range(range, page.get())) return true;
  }
  return false;
}

bool PageRanges::includes_page_index(size_t index) const {
  // Indices start at 0 and page numbers at 1. The largest index would wrap to page 0, for which
  // there is no non-zero number to dereference below.
  if (index == std::numeric_limits<size_t>::max()) return false;
  return includes_page(*NonZero<uint64_t>::make(uint64_t{index} + 1));
}

SourceResult<PageSet> page_set(Args& args) {
  PageSet set;
  // The paper is only a shorthand for the two dimensions and is not kept.
  std::optional<Paper> paper = RUNEL_TRY(args.take_named_or_find<Paper>("paper"));
  set.width = RUNEL_TRY(args.take_named<Smart<Length>>("width"));
  // An explicit dimension wins over the paper: `a4` with a width of 100mm gives 100mm by 297mm. An
  // explicit `auto` counts as given too, so the paper does not replace it.
  if (!set.width && paper) set.width = Smart<Length>::custom(Length(paper->width_abs()));
  set.height = RUNEL_TRY(args.take_named<Smart<Length>>("height"));
  if (!set.height && paper) set.height = Smart<Length>::custom(Length(paper->height_abs()));
  set.flipped = RUNEL_TRY(args.take_named<bool>("flipped"));
  set.margin = RUNEL_TRY(args.take_named<Margin>("margin"));
  set.bleed = RUNEL_TRY(args.take_named<Bleed>("bleed"));
  set.binding = RUNEL_TRY(args.take_named<Smart<page::Binding>>("binding"));
  set.columns = RUNEL_TRY(args.take_named<NonZero<uint64_t>>("columns"));
  set.fill = RUNEL_TRY(args.take_named<Smart<std::optional<Paint>>>("fill"));
  // Where the argument's own type is optional, the field has two levels: the outer one is empty if
  // the argument is absent, the inner one if it was given as `none`.
  set.numbering = RUNEL_TRY(args.take_named<std::optional<Numbering>>("numbering"));
  set.supplement = RUNEL_TRY(args.take_named<Smart<std::optional<Content>>>("supplement"));
  // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
  // between the template arguments.
  set.number_align = RUNEL_TRY((args.take_named<PartAlignment<HAlignment, OuterVAlignment>>("number-align")));
  set.header = RUNEL_TRY(args.take_named<Smart<std::optional<Content>>>("header"));
  set.header_ascent = RUNEL_TRY(args.take_named<Rel<Length>>("header-ascent"));
  set.footer = RUNEL_TRY(args.take_named<Smart<std::optional<Content>>>("footer"));
  set.footer_descent = RUNEL_TRY(args.take_named<Rel<Length>>("footer-descent"));
  set.background = RUNEL_TRY(args.take_named<std::optional<Content>>("background"));
  set.foreground = RUNEL_TRY(args.take_named<std::optional<Content>>("foreground"));
  return set;
}

SourceResult<PageConstruct> page_construct(Args& args) {
  PageSet styles = RUNEL_TRY(page_set(args));
  // The settings are read first, because the paper may be found among the positional arguments as
  // well.
  Content body = RUNEL_TRY(args.expect_positional<Content>("body"));
  return PageConstruct{std::move(styles), std::move(body)};
}

SourceResult<PagebreakSet> pagebreak_set(Args& args) {
  PagebreakSet set;
  set.weak = RUNEL_TRY(args.take_named<bool>("weak"));
  set.to = RUNEL_TRY(args.take_named<std::optional<Parity>>("to"));
  return set;
}

SourceResult<PagebreakFields> pagebreak_construct(Args& args) {
  PagebreakSet given = RUNEL_TRY(pagebreak_set(args));
  PagebreakFields fields;
  // The boundary field is not copied from any argument and keeps its initial state.
  fields.weak = given.weak;
  fields.to = given.to;
  return fields;
}

}  // namespace runel
