// ValueKind: the variant number of a Value, fixed by value_kind.def.
#pragma once

#include <cstddef>
#include <cstdint>

namespace runel {

enum class ValueKind : uint8_t {
#define RUNEL_VALUE_KIND(name, type) name,
#include "runel/library/foundations/value_kind.def"
};

inline constexpr size_t kValueKindCount = 30;
static_assert(static_cast<size_t>(ValueKind::Dyn) + 1 == kValueKindCount);

}  // namespace runel
