// The fixed messages of the standard library's failure paths.
//
// Each constructor builds a placeless message or hinted message; the failing operation turns it into
// a diagnostic at its own span. Kept apart from the operations so that their common paths stay small.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "runel/library/diag.h"
#include "runel/utils/shared_string.h"

namespace runel {

// Index errors. An index is signed, a length unsigned.
SharedString str_index_out_of_bounds(int64_t index, uint64_t len);
SharedString str_index_not_boundary(int64_t index);
SharedString str_index_no_default(int64_t index, uint64_t len);
SharedString byte_index_out_of_bounds(int64_t index, uint64_t len);
SharedString byte_index_no_default(int64_t index, uint64_t len);
SharedString array_index_out_of_bounds(int64_t index, uint64_t len);
SharedString array_index_no_default(int64_t index, uint64_t len);

// Variables.
HintedString unknown_variable_error(std::string_view name);
// `in_global` says whether the name exists in the standard library's global scope.
HintedString unknown_variable_in_math_error(std::string_view name, bool in_global);
HintedString constant_mutation_error(std::string_view name);

// The key of an argument: a positional index or a name.
using ArgumentKey = std::variant<int64_t, SharedString>;
SharedString missing_argument_no_default(const ArgumentKey& key);

// Why a text did not parse as an integer.
enum class IntegerParseErrorKind : uint8_t { Empty, InvalidDigit, PosOverflow, NegOverflow };
HintedString integer_parse_error(IntegerParseErrorKind kind, std::optional<int64_t> base);

HintedString decimal_float_mismatch();

// Field access on values; `type_name` is the type's display name.
SharedString missing_field_error(std::string_view type_name, std::string_view field);
SharedString fieldless_type_error(std::string_view type_name);

// Field access on content.
struct FieldAccessError {
  enum class Kind : uint8_t { Unknown, Unset };
  Kind kind;

  SharedString message(std::string_view element_name, std::string_view field) const;
  SharedString message_no_default(std::string_view element_name, std::string_view field) const;
};

// `display_name` is the built-in style's name; absent for a style loaded from a file or bytes.
SharedString csl_style_unsuitable(std::optional<std::string_view> display_name);

// Cloning a content would overflow its reference count: ends the process.
[[noreturn]] void content_refcount_overflow();

}  // namespace runel
