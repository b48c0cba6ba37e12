// Format descriptions of dates and times: bracketed components and literal text, as in
// "[year]-[month]-[day]", parsed once into items and filled from a Datetime.
//
// The one parser of the language's date patterns; the components it knows are the six that the
// default formats use. Items are plain owned data: copy them freely and share them across threads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/foundations/datetime.h"

namespace runel {

enum class FormatComponent : uint8_t { Year, Month, Day, Hour, Minute, Second };

// Literal text, or a component (then `literal` is empty).
struct FormatItem {
  enum class Kind : uint8_t { Literal, Component };
  Kind kind = Kind::Literal;
  FormatComponent component = FormatComponent::Year;
  std::string literal;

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

// The items filled from `value`: years with at least four digits (a sign before negative ones),
// every other component with two, zero-padded.
Result<std::string, FormatFailure> format_datetime(const FormatItems& items, const Datetime& value);

}  // namespace runel
