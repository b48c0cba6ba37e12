// The attribute texts of values, and the casts of the wrapper types the attribute kinds use.
#include <charconv>
#include <cmath>
#include <string>

#include "runel/html/attr_value.h"
#include "runel/html/css.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/datetime.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/duration.h"
#include "runel/library/foundations/float.h"
#include "runel/library/foundations/nonzero.h"
#include "runel/library/layout/dir.h"
#include "runel/library/layout/length.h"
#include "runel/library/visualize/color.h"
#include "runel/utils/utf8.h"

namespace runel::html {

namespace {

// Pads to two digits, so 7 gives "07". Values must be below 100, as higher digits are dropped.
void append_two_digits(std::string& out, unsigned value) {
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

// Writes year, month and day, padding the year to four characters: 5 gives "0005", -5 gives
// "-005", and 12024 stays whole.
void append_date(std::string& out, const Date& date) {
  // Widened before the sign is dropped, so the lowest value of a narrower type can be negated too.
  int64_t year = date.year;
  std::string digits = std::to_string(year < 0 ? -year : year);
  // The sign counts towards the four characters.
  size_t width = year < 0 ? 3 : 4;
  if (year < 0) out += '-';
  if (digits.size() < width) out.append(width - digits.size(), '0');
  out += digits;
  out += '-';
  append_two_digits(out, date.month);
  out += '-';
  append_two_digits(out, date.day);
}

void append_time(std::string& out, const Time& time) {
  append_two_digits(out, time.hour);
  out += ':';
  append_two_digits(out, time.minute);
  // Whole minutes leave the seconds out: 9:05:00 gives "09:05", one second later "09:05:01".
  if (time.second == 0) return;
  out += ':';
  append_two_digits(out, time.second);
}

}  // namespace

// The argument's type alone picks the text. NoneValue, NoneEmpty and NoneUndefined all stand for
// the same none value, yet write "none", an empty text and "undefined"; the three bool wrappers
// below differ in the same way.
SharedString IntoAttr::into_attr(NoneValue) { return SharedString("none"); }
SharedString IntoAttr::into_attr(NoneEmpty) { return SharedString(); }
SharedString IntoAttr::into_attr(NoneUndefined) { return SharedString("undefined"); }
SharedString IntoAttr::into_attr(AutoValue) { return SharedString("auto"); }
SharedString IntoAttr::into_attr(TrueFalseBool value) { return SharedString(value.value ? "true" : "false"); }
SharedString IntoAttr::into_attr(YesNoBool value) { return SharedString(value.value ? "yes" : "no"); }
SharedString IntoAttr::into_attr(OnOffBool value) { return SharedString(value.value ? "on" : "off"); }
SharedString IntoAttr::into_attr(HorizontalDir value) { return SharedString(value.rtl ? "rtl" : "ltr"); }
SharedString IntoAttr::into_attr(SharedString text) { return text; }

// Writes the character as UTF-8, which takes one to four bytes.
SharedString IntoAttr::into_attr(char32_t c) {
  std::string out;
  push_utf8(out, c);
  return SharedString(out);
}

SharedString IntoAttr::into_attr(int64_t value) { return SharedString(std::to_string(value)); }
SharedString IntoAttr::into_attr(uint64_t value) { return SharedString(std::to_string(value)); }
SharedString IntoAttr::into_attr(NonZero<uint64_t> value) { return into_attr(value.get()); }

SharedString IntoAttr::into_attr(double value) {
  // NaN and the infinities are handled first, which fixes their spelling and leaves finite numbers
  // for the conversion below.
  if (std::isnan(value)) return SharedString("NaN");
  if (std::isinf(value)) return SharedString(value < 0 ? "-inf" : "inf");
  // The longest positional form (the smallest subnormal) has about 330 characters.
  char buffer[400];
  // Without a precision, to_chars writes the fewest digits that read back as the same number, and
  // fixed rules out an exponent: 3.0 gives "3", 0.5 gives "0.5" and 1e21 gives a 1 with 21 zeros.
  // The locale has no effect.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return SharedString(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
}

SharedString IntoAttr::into_attr(PositiveF64 value) { return into_attr(value.v); }

// Writes the parts that exist, with a T just between two of them: "2024-03-09", "14:30" or
// "2024-03-09T14:30".
SharedString IntoAttr::into_attr(const Datetime& datetime) {
  std::string out;
  if (datetime.date_part()) append_date(out, *datetime.date_part());
  if (datetime.date_part() && datetime.time_part()) out += 'T';
  if (datetime.time_part()) append_time(out, *datetime.time_part());
  return SharedString(out);
}

// Writes the parts above zero from weeks down to seconds, separated by spaces: 90000 seconds are
// one day and one hour and give "1d 1h".
SharedString IntoAttr::into_attr(const Duration& duration) {
  Duration::Parts parts = duration.decompose();
  std::string out;
  auto part = [&](int64_t value, char unit) {
    if (!out.empty()) out += ' ';
    out += std::to_string(value);
    out += unit;
  };
  if (parts.weeks > 0) part(parts.weeks, 'w');
  if (parts.days > 0) part(parts.days, 'd');
  if (parts.hours > 0) part(parts.hours, 'h');
  if (parts.minutes > 0) part(parts.minutes, 'm');
  // A zero duration has written nothing up to here and becomes "0s", so the text is never empty.
  if (parts.seconds > 0 || out.empty()) part(parts.seconds, 's');
  return SharedString(out);
}

// Uses the CSS form of the color, so attributes and styles write it through the same function.
SharedString IntoAttr::into_attr(const Color& color) {
  std::string out;
  ToCss::emit(color, out);
  return SharedString(out);
}

// Width comes first: 16 and 32 give "16x32".
SharedString IntoAttr::into_attr(IconSize size) {
  return SharedString(std::to_string(size.width) + "x" + std::to_string(size.height));
}

// The text was already put together by FromValue below, which does all the checking; the same
// holds for SourceSize.
SharedString IntoAttr::into_attr(const ImageCandidate& candidate) { return candidate.text; }
SharedString IntoAttr::into_attr(const SourceSize& size) { return size.text; }

}  // namespace runel::html

namespace runel {

namespace {

// Shared by the bool wrappers, which convert alike and differ just in the text IntoAttr writes. T
// must be constructible from one bool in braces.
template <class T>
HintedResult<T> bool_wrapper(Value v) {
  if (!v.is<bool>()) return Err(Reflect<bool>::input().error(v));
  return T{v.as<bool>()};
}

// The same for the none wrappers; T carries no data, so its type alone remembers which text to
// write.
template <class T>
HintedResult<T> none_wrapper(Value v) {
  if (!v.is_none()) return Err(Reflect<NoneValue>::input().error(v));
  return T{};
}

// Turns a plain message into an error result. T appears just in the return type, so each call has
// to name it.
template <class T>
HintedResult<T> attr_error(SharedString message) {
  return Err(HintedString(std::move(message)));
}

}  // namespace

// The test is pasted into castable, so it has to call the value v, as the parameter there is
// named.
#define RUNEL_HTML_REFLECT(T, info, test)                           \
  CastInfo Reflect<html::T>::input() { return info; }               \
  bool Reflect<html::T>::castable(const Value& v) { return test; }

// For directions, arrays and dictionaries the test covers the general type, and from_value below
// checks the details. A vertical direction is thus castable but fails in the cast, and a OneOf
// kind that picked this variant does not go on to the next.
RUNEL_HTML_REFLECT(TrueFalseBool, Reflect<bool>::input(), v.is<bool>())
RUNEL_HTML_REFLECT(YesNoBool, Reflect<bool>::input(), v.is<bool>())
RUNEL_HTML_REFLECT(OnOffBool, Reflect<bool>::input(), v.is<bool>())
RUNEL_HTML_REFLECT(NoneEmpty, Reflect<NoneValue>::input(), v.is_none())
RUNEL_HTML_REFLECT(NoneUndefined, Reflect<NoneValue>::input(), v.is_none())
RUNEL_HTML_REFLECT(HorizontalDir, Reflect<Dir>::input(), Reflect<Dir>::castable(v))
RUNEL_HTML_REFLECT(IconSize, Reflect<Array>::input(), Reflect<Array>::castable(v))
RUNEL_HTML_REFLECT(ImageCandidate, Reflect<Dict>::input(), Reflect<Dict>::castable(v))
RUNEL_HTML_REFLECT(SourceSize, Reflect<Dict>::input(), Reflect<Dict>::castable(v))
#undef RUNEL_HTML_REFLECT

HintedResult<html::TrueFalseBool> FromValue<html::TrueFalseBool>::from_value(Value v) {
  return bool_wrapper<html::TrueFalseBool>(std::move(v));
}
HintedResult<html::YesNoBool> FromValue<html::YesNoBool>::from_value(Value v) {
  return bool_wrapper<html::YesNoBool>(std::move(v));
}
HintedResult<html::OnOffBool> FromValue<html::OnOffBool>::from_value(Value v) {
  return bool_wrapper<html::OnOffBool>(std::move(v));
}
HintedResult<html::NoneEmpty> FromValue<html::NoneEmpty>::from_value(Value v) {
  return none_wrapper<html::NoneEmpty>(std::move(v));
}
HintedResult<html::NoneUndefined> FromValue<html::NoneUndefined>::from_value(Value v) {
  return none_wrapper<html::NoneUndefined>(std::move(v));
}

// Converts to a general direction first, then narrows it: left to right gives rtl false, right to
// left gives rtl true.
HintedResult<html::HorizontalDir> FromValue<html::HorizontalDir>::from_value(Value v) {
  HintedResult<Dir> dir = FromValue<Dir>::from_value(std::move(v));
  if (dir.is_err()) return Err(dir.release_error());
  switch (dir.value().kind()) {
    case Dir::LTR:
      return html::HorizontalDir{false};
    case Dir::RTL:
      return html::HorizontalDir{true};
    // The vertical directions end here, as they have no "ltr" or "rtl" text.
    default:
      return attr_error<html::HorizontalDir>("direction must be horizontal");
  }
}

// Reads an array of width and height, in that order. Both are cast as unsigned integers, and an
// error in the width is reported before one in the height.
HintedResult<html::IconSize> FromValue<html::IconSize>::from_value(Value v) {
  HintedResult<Array> array = FromValue<Array>::from_value(std::move(v));
  if (array.is_err()) return Err(array.release_error());
  // Checked before the items are read, since both indexes below rely on it.
  if (array.value().size() != 2) {
    return Err(HintedString(SharedString("array must contain exactly two items"))
                   .and_hint_str("the first item determines the value for the X axis and the second item the value "
                                 "for the Y axis"));
  }
  HintedResult<uint64_t> width = FromValue<uint64_t>::from_value(array.value().as_slice()[0]);
  if (width.is_err()) return Err(width.release_error());
  HintedResult<uint64_t> height = FromValue<uint64_t>::from_value(array.value().as_slice()[1]);
  if (height.is_err()) return Err(height.release_error());
  return html::IconSize{width.value(), height.value()};
}

// Builds one entry of an image source list from a dictionary: "a.png" alone, "a.png 400w" with a
// width, or "a.png 1.5x" with a density.
HintedResult<html::ImageCandidate> FromValue<html::ImageCandidate>::from_value(Value v) {
  using Result = HintedResult<html::ImageCandidate>;
  HintedResult<Dict> cast = FromValue<Dict>::from_value(std::move(v));
  if (cast.is_err()) return Err(cast.release_error());
  Dict dict = cast.release_value();
  // src is required, so its absence is an error, while width and density are removed as optionals
  // and may be missing.
  MessageResult<Value> src_value = dict.take("src");
  if (src_value.is_err()) return attr_error<html::ImageCandidate>(src_value.release_error());
  HintedResult<Str> src = FromValue<Str>::from_value(src_value.release_value());
  if (src.is_err()) return Err(src.release_error());
  std::optional<uint64_t> width;
  if (std::optional<Value> value = dict.remove("width")) {
    HintedResult<NonZero<uint64_t>> cast_width = FromValue<NonZero<uint64_t>>::from_value(std::move(*value));
    if (cast_width.is_err()) return Err(cast_width.release_error());
    width = cast_width.value().get();
  }
  std::optional<double> density;
  if (std::optional<Value> value = dict.remove("density")) {
    HintedResult<PositiveF64> cast_density = FromValue<PositiveF64>::from_value(std::move(*value));
    if (cast_density.is_err()) return Err(cast_density.release_error());
    density = cast_density.value().v;
  }
  static constexpr std::string_view kKeys[] = {"src", "width", "density"};
  // Has to come after the three keys were taken out, so that what is left in dict is a key this
  // type does not know.
  MessageResult<void> finished = dict.finish(kKeys);
  if (finished.is_err()) return attr_error<html::ImageCandidate>(finished.release_error());
  std::string_view text = src.value().view();
  // Without a URL, the width or density after it would be read as the URL.
  if (text.empty()) return attr_error<html::ImageCandidate>("`src` must not be empty");
  // At either edge of the URL a comma is read as the separator between entries, not as part of the
  // address.
  if (text.front() == ',' || text.back() == ',') {
    return attr_error<html::ImageCandidate>("`src` must not start or end with a comma");
  }
  // An entry carries one descriptor at most, so the two exclude each other.
  if (width && density) return attr_error<html::ImageCandidate>("cannot specify both `width` and `density`");
  // With no descriptor src is used unchanged; browsers treat such an entry as density 1x.
  if (!width && !density) return Result(html::ImageCandidate{src.release_value()});
  std::string out(text);
  out += ' ';
  if (width) {
    out += std::to_string(*width);
    out += 'w';
  } else {
    // Uses the same number format as other attributes, so a density of 2.0 gives "2x" and never an
    // exponent.
    out += html::IntoAttr::into_attr(*density).view();
    out += 'x';
  }
  return html::ImageCandidate{SharedString(out)};
}

// Builds one entry of a sizes list from a condition and a length, both required. The condition is
// given without parentheses, which are added here: "min-width: 600px" becomes "(min-width:
// 600px)", then a space and the size in CSS.
HintedResult<html::SourceSize> FromValue<html::SourceSize>::from_value(Value v) {
  HintedResult<Dict> cast = FromValue<Dict>::from_value(std::move(v));
  if (cast.is_err()) return Err(cast.release_error());
  Dict dict = cast.release_value();
  MessageResult<Value> condition_value = dict.take("condition");
  if (condition_value.is_err()) return attr_error<html::SourceSize>(condition_value.release_error());
  HintedResult<Str> condition = FromValue<Str>::from_value(condition_value.release_value());
  if (condition.is_err()) return Err(condition.release_error());
  MessageResult<Value> size_value = dict.take("size");
  if (size_value.is_err()) return attr_error<html::SourceSize>(size_value.release_error());
  HintedResult<Length> size = FromValue<Length>::from_value(size_value.release_value());
  if (size.is_err()) {
    // Keeps the original error and adds two hints, since a length that is valid in CSS can fail
    // this cast.
    return Err(size.release_error()
                   .and_hint_str("CSS lengths that are not expressible as Runel lengths are not yet supported")
                   .and_hint_str("you can use `html.elem` to create a raw attribute"));
  }
  // Other keys are left alone: the list has no fixed set of them.
  std::string out = "(";
  out += condition.value().view();
  out += ") ";
  // emit appends to out, so it has to follow the condition.
  html::ToCss::emit(size.value(), out);
  return html::SourceSize{SharedString(out)};
}

}  // namespace runel
