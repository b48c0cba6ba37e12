// Format descriptions of dates and times: bracketed components with modifiers and literal text,
// as in "[year]-[month repr:short]-[day padding:none]", parsed once into items and filled from a
// Datetime.
//
// The one parser of the language's date patterns: nine components (year, month, day, week_number,
// weekday, hour, period, minute, second), each with the modifiers it takes, and "[[" for a literal
// bracket. Items are plain owned data: copy them freely and share them across threads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/foundations/datetime.h"

namespace runel {

enum class FormatComponent : uint8_t { Year, Month, Day, WeekNumber, Weekday, Hour, Period, Minute, Second };

enum class FormatPadding : uint8_t { Zero, Space, None };

// Literal text, or a component with its modifiers (then `literal` is empty). Each modifier holds
// its default until the pattern names it; `repr` is read by the component: year full (0) or
// last_two (1); month numerical (0), long (1) or short (2); week_number ISO (0), sunday (1) or
// monday (2); weekday long (0), short (1), sunday (2) or monday (3); hour 24 (0) or 12 (1).
struct FormatItem {
  enum class Kind : uint8_t { Literal, Component };
  Kind kind = Kind::Literal;
  FormatComponent component = FormatComponent::Year;
  std::string literal;
  FormatPadding padding = FormatPadding::Zero;
  uint8_t repr = 0;
  // Year: the ISO week-based year instead of the calendar's; a sign also before positive years.
  bool iso_week_base = false;
  bool mandatory_sign = false;
  // Weekday numbers from 1 (else from 0); period in lower case (else upper).
  bool one_indexed = true;
  bool lower_case = false;

  friend bool operator==(const FormatItem&, const FormatItem&) = default;
};

using FormatItems = std::vector<FormatItem>;

// The items of `text`, or the message naming the fault and its byte index ("missing closing
// bracket for bracket at index 3").
MessageResult<FormatItems> parse_format_description(std::string_view text);

// Why filling a description failed; `display` turns it into its message.
struct FormatFailure {
  enum class Kind : uint8_t {
    InsufficientInformation,  // a component the value does not hold
    InvalidComponent,         // a component that cannot be written; `detail` is its name
    Other,                    // anything else; `detail` describes it
  };
  Kind kind;
  std::string detail;
};

// The items filled from `value`, with English month and weekday names: by default years with at
// least four digits (a sign before negative ones and past 9999), every other number with two,
// zero-padded.
Result<std::string, FormatFailure> format_datetime(const FormatItems& items, const Datetime& value);

}  // namespace runel
