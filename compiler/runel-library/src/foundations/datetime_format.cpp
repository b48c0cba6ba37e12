/*
 * Parses format descriptions such as `[year]-[month padding:none]` into a flat list of literals
 * and components, and writes a datetime by walking that list. Tables drive the parser: they name
 * each component and the modifiers it takes, and a modifier sets a field of the item. The writer
 * branches on those fields, so a `repr` number in a table and its branch in the writer have to
 * change together. Unknown names are found while parsing, but a component whose date or time part
 * is absent fails while writing.
 */
#include "runel/library/foundations/datetime_format.h"

#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include <fmt/format.h>

namespace runel {

namespace {

// One modifier value a component takes: the modifier's name, the value's and what it sets.
struct ModifierValue {
  std::string_view key;
  std::string_view value;
  // A plain function pointer: lambdas without captures convert to it, which lets the tables be
  // constexpr.
  void (*apply)(FormatItem&);
};

#define RUNEL_SET(field, v) [](FormatItem& item) { item.field = v; }
constexpr ModifierValue kPadding[] = {
    {"padding", "zero", RUNEL_SET(padding, FormatPadding::Zero)},
    {"padding", "space", RUNEL_SET(padding, FormatPadding::Space)},
    {"padding", "none", RUNEL_SET(padding, FormatPadding::None)},
};
// A `repr` number has meaning only together with its component: 1 is the last two digits of a year
// but the long name of a month.
constexpr ModifierValue kYear[] = {
    {"base", "calendar", RUNEL_SET(iso_week_base, false)},
    {"base", "iso_week", RUNEL_SET(iso_week_base, true)},
    {"repr", "full", RUNEL_SET(repr, 0)},
    {"repr", "last_two", RUNEL_SET(repr, 1)},
    {"sign", "automatic", RUNEL_SET(mandatory_sign, false)},
    {"sign", "mandatory", RUNEL_SET(mandatory_sign, true)},
};
constexpr ModifierValue kMonth[] = {
    {"repr", "numerical", RUNEL_SET(repr, 0)},
    {"repr", "long", RUNEL_SET(repr, 1)},
    {"repr", "short", RUNEL_SET(repr, 2)},
};
constexpr ModifierValue kWeekNumber[] = {
    {"repr", "ISO", RUNEL_SET(repr, 0)},
    {"repr", "sunday", RUNEL_SET(repr, 1)},
    {"repr", "monday", RUNEL_SET(repr, 2)},
};
// `repr` 0 and 1 write names, 2 and 3 write numbers; `one_indexed` affects the numbers alone.
constexpr ModifierValue kWeekday[] = {
    {"repr", "long", RUNEL_SET(repr, 0)},
    {"repr", "short", RUNEL_SET(repr, 1)},
    {"repr", "sunday", RUNEL_SET(repr, 2)},
    {"repr", "monday", RUNEL_SET(repr, 3)},
    {"one_indexed", "true", RUNEL_SET(one_indexed, true)},
    {"one_indexed", "false", RUNEL_SET(one_indexed, false)},
};
constexpr ModifierValue kHour[] = {
    {"repr", "24", RUNEL_SET(repr, 0)},
    {"repr", "12", RUNEL_SET(repr, 1)},
};
constexpr ModifierValue kPeriod[] = {
    {"case", "lower", RUNEL_SET(lower_case, true)},
    {"case", "upper", RUNEL_SET(lower_case, false)},
};
#undef RUNEL_SET

// What the parser knows of a component. `padded` says whether it takes the shared padding
// modifiers besides its own, which `own` views in the static tables above.
struct ComponentSyntax {
  std::string_view name;
  FormatComponent component;
  bool padded;
  std::span<const ModifierValue> own;
};

constexpr ComponentSyntax kComponents[] = {
    {"year", FormatComponent::Year, true, kYear},
    {"month", FormatComponent::Month, true, kMonth},
    {"day", FormatComponent::Day, true, {}},
    {"week_number", FormatComponent::WeekNumber, true, kWeekNumber},
    {"weekday", FormatComponent::Weekday, false, kWeekday},
    {"hour", FormatComponent::Hour, true, kHour},
    {"period", FormatComponent::Period, false, kPeriod},
    {"minute", FormatComponent::Minute, true, {}},
    {"second", FormatComponent::Second, true, {}},
};

const ComponentSyntax* component_named(std::string_view name) {
  for (const ComponentSyntax& c : kComponents) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

SharedString fault(std::string_view what, size_t index) {
  return SharedString(fmt::format("{} at index {}", what, index));
}

// Merges neighbouring literals, which arise around an escaped bracket: `a[[b` is pushed as `a[`
// and then `b`, and ends up as one item.
void push_literal(FormatItems& items, std::string_view text) {
  if (text.empty()) return;
  if (!items.empty() && items.back().kind == FormatItem::Kind::Literal) {
    items.back().literal += text;
    return;
  }
  FormatItem item;
  item.literal = std::string(text);
  items.push_back(std::move(item));
}

// Sets the modifier written as `key:value` when the component takes it.
bool apply_modifier(const ComponentSyntax& syntax, std::string_view written, FormatItem& item) {
  // Splits at the first colon, and both halves must match a table entry exactly, including case.
  size_t colon = written.find(':');
  if (colon == std::string_view::npos) return false;
  std::string_view key = written.substr(0, colon), value = written.substr(colon + 1);
  auto try_in = [&](std::span<const ModifierValue> values) {
    for (const ModifierValue& m : values) {
      if (m.key != key || m.value != value) continue;
      m.apply(item);
      return true;
    }
    return false;
  };
  // Padding is refused for names of weekdays and for the period, whose entries are not marked as
  // padded.
  return try_in(syntax.own) || (syntax.padded && try_in(kPadding));
}

// The component between the brackets at `open` and `close`. Every modifier is optional and every
// construct may appear in any component, so of the parser's faults only four can happen here:
// an unclosed bracket (found by the caller), no name, an unknown name and an unknown modifier.
MessageResult<FormatItem> parse_component(std::string_view text, size_t open, size_t close) {
  size_t start = open + 1;
  size_t end = start;
  while (end < close && !is_space(text[end])) end++;
  // Catches `[]` and also a space right after the bracket, as in `[ year]`.
  if (end == start) return Err(fault("expected component name", start));
  std::string_view name = text.substr(start, end - start);
  const ComponentSyntax* syntax = component_named(name);
  if (!syntax) return Err(fault(fmt::format("invalid component name '{}'", name), start));
  FormatItem item;
  item.kind = FormatItem::Kind::Component;
  item.component = syntax->component;
  size_t at = end;
  for (;;) {
    while (at < close && is_space(text[at])) at++;
    if (at >= close) break;
    size_t stop = at;
    while (stop < close && !is_space(text[stop])) stop++;
    std::string_view written = text.substr(at, stop - at);
    // Modifiers apply in the order written, so a repeated one overrides the earlier: `padding:none
    // padding:space` pads with spaces.
    if (!apply_modifier(*syntax, written, item)) return Err(fault(fmt::format("invalid modifier '{}'", written), at));
    at = stop;
  }
  return item;
}

constexpr std::string_view kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
constexpr std::string_view kWeekdays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

// `width` is a minimum, and longer numbers stay whole. At width 2, 5 becomes `05`, ` 5` or `5`.
// Callers pass values without a sign, since a minus would count as a digit and follow the zeros.
void padded(std::string& out, int64_t value, size_t width, FormatPadding padding) {
  std::string digits = std::to_string(value);
  if (padding != FormatPadding::None && digits.size() < width)
    out.append(width - digits.size(), padding == FormatPadding::Zero ? '0' : ' ');
  out += digits;
}

bool leap(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Weeks of the ISO year: 53 when it starts on a Thursday, or on a Wednesday in a leap year.
int64_t iso_weeks(int32_t year) {
  // 2015 began on a Thursday and 2020, a leap year, on a Wednesday, so both have 53 weeks; 2021
  // began on a Friday and has 52.
  uint8_t first = Date{year, 1, 1}.weekday();
  return first == 4 || (first == 3 && leap(year)) ? 53 : 52;
}

// The ISO week-based year and week of the date.
std::pair<int64_t, int64_t> iso_week(const Date& date) {
  // Days at either end may belong to a neighbouring year. 2021-01-01, a Friday, gives (1 - 5 + 10)
  // / 7 = 0 and so the last week of 2020, week 53. 2024-12-30, a Monday, gives (365 - 1 + 10) / 7
  // = 53, more than the 52 weeks of 2024, and so week 1 of 2025.
  int64_t week = (static_cast<int64_t>(date.ordinal()) - date.weekday() + 10) / 7;
  if (week < 1) return {int64_t{date.year} - 1, iso_weeks(date.year - 1)};
  if (week > iso_weeks(date.year)) return {int64_t{date.year} + 1, 1};
  return {date.year, week};
}

}  // namespace

MessageResult<FormatItems> parse_format_description(std::string_view text) {
  FormatItems items;
  // `literal_start` marks the text not yet pushed; it must move past each bracket construct, or
  // that text would be written twice.
  size_t literal_start = 0;
  size_t i = 0;
  while (i < text.size()) {
    // Only an opening bracket is special here, so a `]` outside a component is plain text.
    if (text[i] != '[') {
      i++;
      continue;
    }
    // "[[" is one literal bracket.
    if (i + 1 < text.size() && text[i + 1] == '[') {
      push_literal(items, text.substr(literal_start, i + 1 - literal_start));
      i += 2;
      literal_start = i;
      continue;
    }
    push_literal(items, text.substr(literal_start, i - literal_start));
    size_t close = text.find(']', i + 1);
    if (close == std::string_view::npos) return Err(fault("missing closing bracket for bracket", i));
    items.push_back(RUNEL_TRY(parse_component(text, i, close)));
    i = close + 1;
    literal_start = i;
  }
  push_literal(items, text.substr(literal_start));
  return items;
}

Result<std::string, FormatFailure> format_datetime(const FormatItems& items, const Datetime& value) {
  const std::optional<Date>& date = value.date_part();
  const std::optional<Time>& time = value.time_part();
  std::string out;
  for (const FormatItem& item : items) {
    if (item.kind == FormatItem::Kind::Literal) {
      out += item.literal;
      continue;
    }
    // Depends on the order of the enum: every date component has to stand at or before Weekday,
    // and every time component after it.
    bool of_date = item.component <= FormatComponent::Weekday;
    // Guards the reads of `*date` and `*time` in the cases below.
    if (of_date ? !date : !time) return Err(FormatFailure{FormatFailure::Kind::InsufficientInformation, {}});
    switch (item.component) {
      case FormatComponent::Year: {
        int64_t year = item.iso_week_base ? iso_week(*date).first : date->year;
        if (item.repr == 1) {
          // The sign and century are dropped: 2005 gives `05`.
          padded(out, std::abs(year) % 100, 2, item.padding);
          break;
        }
        // The sign is written ahead of the padding and not counted in the width, so year -44 gives
        // `-0044`.
        if (year < 0)
          out += '-';
        else if (item.mandatory_sign || year > 9999)
          out += '+';
        padded(out, std::abs(year), 4, item.padding);
        break;
      }
      case FormatComponent::Month:
        if (item.repr == 1) out += kMonths[date->month - 1];
        if (item.repr == 2) out += kMonths[date->month - 1].substr(0, 3);
        if (item.repr == 0) padded(out, date->month, 2, item.padding);
        break;
      case FormatComponent::Day:
        padded(out, date->day, 2, item.padding);
        break;
      case FormatComponent::WeekNumber: {
        int64_t ordinal = date->ordinal(), weekday = date->weekday();
        // The Sunday and Monday counts start at 0 for days before the first such weekday. In 2021,
        // Friday 1 January gives (1 + 6 - 5) / 7 = 0, and Sunday 3 January gives (3 + 6 - 0) / 7 =
        // 1 when counting Sundays but (3 + 7 - 7) / 7 = 0 when counting Mondays.
        int64_t week = item.repr == 0   ? iso_week(*date).second
                       : item.repr == 1 ? (ordinal + 6 - weekday % 7) / 7
                                        : (ordinal + 7 - weekday) / 7;
        padded(out, week, 2, item.padding);
        break;
      }
      case FormatComponent::Weekday: {
        uint8_t monday = date->weekday();
        if (item.repr <= 1) {
          std::string_view name = kWeekdays[monday - 1];
          out += item.repr == 0 ? name : name.substr(0, 3);
          break;
        }
        // Both counts start at 0 on their first day: Sunday, 7 in ISO numbering, is 0 in one and 6
        // in the other. `one_indexed` then adds one.
        int64_t number = item.repr == 3 ? monday - 1 : monday % 7;
        out += std::to_string(number + (item.one_indexed ? 1 : 0));
        break;
      }
      case FormatComponent::Hour: {
        int64_t hour = time->hour;
        // Hours 0 and 12 both read as 12, and 13 becomes 1.
        if (item.repr == 1) hour = hour % 12 == 0 ? 12 : hour % 12;
        padded(out, hour, 2, item.padding);
        break;
      }
      case FormatComponent::Period:
        // Midnight counts as am and noon as pm.
        out += time->hour < 12 ? (item.lower_case ? "am" : "AM") : (item.lower_case ? "pm" : "PM");
        break;
      case FormatComponent::Minute:
        padded(out, time->minute, 2, item.padding);
        break;
      case FormatComponent::Second:
        padded(out, time->second, 2, item.padding);
        break;
    }
  }
  return out;
}

}  // namespace runel
