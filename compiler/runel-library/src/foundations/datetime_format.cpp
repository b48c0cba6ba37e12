#include "runel/library/foundations/datetime_format.h"

#include <cstdlib>
#include <optional>

#include <fmt/format.h>

namespace runel {

namespace {

struct ComponentName {
  std::string_view name;
  FormatComponent component;
};

constexpr ComponentName kComponents[] = {
    {"year", FormatComponent::Year}, {"month", FormatComponent::Month},   {"day", FormatComponent::Day},
    {"hour", FormatComponent::Hour}, {"minute", FormatComponent::Minute}, {"second", FormatComponent::Second},
};

std::optional<FormatComponent> component_named(std::string_view name) {
  for (const ComponentName& c : kComponents) {
    if (c.name == name) return c.component;
  }
  return std::nullopt;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

SharedString fault(std::string_view what, size_t index) {
  return SharedString(fmt::format("{} at index {}", what, index));
}

void push_literal(FormatItems& items, std::string_view text) {
  if (text.empty()) return;
  if (!items.empty() && items.back().kind == FormatItem::Kind::Literal) {
    items.back().literal += text;
    return;
  }
  items.push_back(FormatItem{FormatItem::Kind::Literal, FormatComponent::Year, std::string(text)});
}

// The component between the brackets at `open` and `close`.
MessageResult<FormatItem> parse_component(std::string_view text, size_t open, size_t close) {
  size_t start = open + 1;
  size_t end = start;
  while (end < close && !is_space(text[end])) end++;
  if (end == start) return Err(fault("expected component name", start));
  std::string_view name = text.substr(start, end - start);
  std::optional<FormatComponent> component = component_named(name);
  if (!component) return Err(fault(fmt::format("invalid component name '{}'", name), start));
  // The six components take no modifiers yet: the first one is refused.
  size_t at = end;
  while (at < close && is_space(text[at])) at++;
  if (at < close) {
    size_t stop = at;
    while (stop < close && !is_space(text[stop])) stop++;
    return Err(fault(fmt::format("invalid modifier '{}'", text.substr(at, stop - at)), at));
  }
  return FormatItem{FormatItem::Kind::Component, *component, {}};
}

}  // namespace

MessageResult<FormatItems> parse_format_description(std::string_view text) {
  FormatItems items;
  size_t literal_start = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '[') {
      i++;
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
    bool of_date = item.component == FormatComponent::Year || item.component == FormatComponent::Month ||
                   item.component == FormatComponent::Day;
    if (of_date ? !date : !time) return Err(FormatFailure{FormatFailure::Kind::InsufficientInformation, {}});
    switch (item.component) {
      case FormatComponent::Year:
        if (date->year < 0) out += '-';
        out += fmt::format("{:04}", std::abs(int64_t{date->year}));
        break;
      case FormatComponent::Month: out += fmt::format("{:02}", date->month); break;
      case FormatComponent::Day: out += fmt::format("{:02}", date->day); break;
      case FormatComponent::Hour: out += fmt::format("{:02}", time->hour); break;
      case FormatComponent::Minute: out += fmt::format("{:02}", time->minute); break;
      case FormatComponent::Second: out += fmt::format("{:02}", time->second); break;
    }
  }
  return out;
}

}  // namespace runel
