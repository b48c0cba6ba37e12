// The fields that built-in values answer to with the dot syntax: the parts of lengths and relative
// lengths, the components of versions, the settings of strokes and the axes of alignments.
//
// Stateless, safe from any thread. The evaluator answers the fields of symbols, content,
// dictionaries, functions, arguments, types and modules itself and asks here for every other value.
#pragma once

#include <string_view>

#include "runel/utils/result.h"
#include "runel/utils/shared_string.h"

namespace runel {

class Value;

namespace fields {

// The field's value, or "cannot access fields on type T" for a value without fields, or
// "T does not contain field "name"" for a name it lacks. Names match byte for byte.
[[nodiscard]] Result<Value, SharedString> field(const Value& value, std::string_view name);

}  // namespace fields

}  // namespace runel
