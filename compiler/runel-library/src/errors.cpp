/*
 * Builds the wording of error messages. Apart from the fatal stop at the end, the functions return
 * plain or hinted text and leave it to the caller to place the error in the source. They share no
 * mutable state, so they can be called in any order. Most index errors go through one formatter,
 * with a common suffix for lookups that had no default.
 */
#include "runel/library/errors.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "runel/library/foundations/repr.h"
#include "runel/utils/fatal.h"

namespace runel {

namespace {

// `tail` follows the closing parenthesis directly, so it must bring its own leading space, as
// kNoDefault does: index 5 with length 3 gives "array index out of bounds (index: 5, len: 3) and
// no default value was specified".
SharedString index_message(std::string_view what, int64_t index, uint64_t len, std::string_view tail = "") {
  return fmt::format("{} index out of bounds (index: {}, len: {}){}", what, index, len, tail);
}

constexpr std::string_view kNoDefault = " and no default value was specified";

}  // namespace

SharedString str_index_out_of_bounds(int64_t index, uint64_t len) { return index_message("string", index, len); }

SharedString str_index_not_boundary(int64_t index) {
  return fmt::format("string index {} is not a character boundary", index);
}

// This wording puts the missing default first, so it can't come from index_message, which adds
// text at the end.
SharedString str_index_no_default(int64_t index, uint64_t len) {
  return fmt::format("no default value was specified and string index out of bounds (index: {}, len: {})", index, len);
}

SharedString byte_index_out_of_bounds(int64_t index, uint64_t len) { return index_message("byte", index, len); }

SharedString byte_index_no_default(int64_t index, uint64_t len) {
  return index_message("byte", index, len, kNoDefault);
}

SharedString array_index_out_of_bounds(int64_t index, uint64_t len) { return index_message("array", index, len); }

SharedString array_index_no_default(int64_t index, uint64_t len) {
  return index_message("array", index, len, kNoDefault);
}

// A name can contain hyphens, so `a-b` arrives here as one variable; the hint then offers `a - b`.
// Each hyphen is spaced out, and from two hyphens on the hint says "signs". Without a hyphen the
// error has no hint.
HintedString unknown_variable_error(std::string_view name) {
  HintedString error(fmt::format("unknown variable: {}", name));
  size_t minuses = std::count(name.begin(), name.end(), '-');
  if (minuses == 0) return error;
  std::string spaced;
  for (char c : name) {
    if (c == '-')
      spaced += " - ";
    else
      spaced += c;
  }
  return std::move(error).and_hint(
      fmt::format("if you meant to use subtraction, try adding spaces around the minus sign{}: `{}`",
                  minuses >= 2 ? "s" : "", spaced));
}

// The literal names are tested before `in_global`, so `none` gets the hash hint whatever that flag
// says. The hints about separate letters and quotes are left for names that match neither case.
HintedString unknown_variable_in_math_error(std::string_view name, bool in_global) {
  HintedString error(fmt::format("unknown variable: {}", name));
  if (name == "none" || name == "auto" || name == "true" || name == "false") {
    return std::move(error).and_hint(
        fmt::format("if you meant to use a literal, try adding a hash before it: `#{}`", name));
  }
  if (in_global) {
    return std::move(error)
        .and_hint(fmt::format("`{}` is not available directly in math, but is in the standard library", name))
        .and_hint(fmt::format("to access `{0}` in code mode you can add a hash: `#{0}`", name))
        .and_hint(fmt::format("or access `{0}` in math mode by using the `std` module: `std.{0}`", name));
  }
  // One letter per character: split at code point boundaries, not bytes.
  std::string letters;
  // A UTF-8 continuation byte has 10 as its top bits and must stay with the byte before it; any
  // other byte except the first gets a space in front. `abc` becomes `a b c`, while a two-byte `é`
  // stays whole.
  for (size_t i = 0; i < name.size(); i++) {
    bool starts_char = (static_cast<uint8_t>(name[i]) & 0xC0) != 0x80;
    if (starts_char && i > 0) letters += ' ';
    letters += name[i];
  }
  return std::move(error)
      .and_hint(fmt::format(
          "if you meant to display multiple letters as is, try adding spaces between each letter: `{}`", letters))
      .and_hint(fmt::format("or if you meant to display this as text, try placing it in quotes: `\"{}\"`", name));
}

HintedString constant_mutation_error(std::string_view name) {
  return HintedString(fmt::format("cannot mutate a constant: {}", name));
}

// A name is quoted through repr_str, an index is printed as it is. The last line relies on a key
// without a name holding an int64_t, since std::get throws otherwise.
SharedString missing_argument_no_default(const ArgumentKey& key) {
  if (const auto* name = std::get_if<SharedString>(&key)) {
    return fmt::format("no named argument {}{}", repr::repr_str(*name).view(), kNoDefault);
  }
  return fmt::format("no positional argument at index {}{}", std::get<int64_t>(key), kNoDefault);
}

HintedString integer_parse_error(IntegerParseErrorKind kind, std::optional<int64_t> base) {
  switch (kind) {
    case IntegerParseErrorKind::Empty:
      return HintedString("string must not be empty");
    case IntegerParseErrorKind::InvalidDigit:
      // A missing base and base 10 share the plain wording; base 16 gives "string contains invalid
      // digits for a base 16 integer".
      if (!base || *base == 10) return HintedString("string contains invalid digits");
      return HintedString(fmt::format("string contains invalid digits for a base {} integer", *base));
    case IntegerParseErrorKind::PosOverflow:
    case IntegerParseErrorKind::NegOverflow:
      // Both overflows carry the same two hints and differ in the main message alone.
      return HintedString(kind == IntegerParseErrorKind::PosOverflow ? "integer value is too large"
                                                                      : "integer value is too small")
          .and_hint_str("value does not fit into a signed 64-bit integer")
          .and_hint_str("try using a floating point number");
  }
  // Reached when `kind` holds a value outside the enumerators above.
  return HintedString("string contains invalid digits");
}

HintedString decimal_float_mismatch() {
  return HintedString("cannot apply this operation to a decimal and a float")
      .and_hint_str("if loss of precision is acceptable, explicitly cast the decimal to a float with `float(value)`");
}

SharedString missing_field_error(std::string_view type_name, std::string_view field) {
  return fmt::format("{} does not contain field \"{}\"", type_name, field);
}

SharedString fieldless_type_error(std::string_view type_name) {
  return fmt::format("cannot access fields on type {}", type_name);
}

// Any kind but Unknown falls through to the second wording, so a new kind needs its own branch if
// that text doesn't fit it.
SharedString FieldAccessError::message(std::string_view element_name, std::string_view field) const {
  SharedString quoted = repr::repr_str(field);
  if (kind == Kind::Unknown) return fmt::format("{} does not have field {}", element_name, quoted.view());
  return fmt::format("field {} in {} is not known at this point", quoted.view(), element_name);
}

// Built on message(), so a change of wording there shows up here too.
SharedString FieldAccessError::message_no_default(std::string_view element_name, std::string_view field) const {
  return message(element_name, field) + " and no default was specified";
}

SharedString csl_style_unsuitable(std::optional<std::string_view> display_name) {
  if (display_name) return fmt::format("CSL style \"{}\" is not suitable for bibliographies", *display_name);
  return "CSL style is not suitable for bibliographies";
}

// A count that wrapped around could release content still in use, so this goes to fatal instead of
// returning an error.
void content_refcount_overflow() { fatal("reference count overflow"); }

}  // namespace runel
