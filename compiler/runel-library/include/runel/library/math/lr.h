// Delimited groups: an lr group around a body between two delimiters, and the functions that a
// delimiter symbol stands for when it is called (`⟨x⟩` written as `⟨(x)`).
//
// The wrapper records are built once, on first use, and live until the process ends; any thread
// may look them up.
#pragma once

#include <optional>
#include <string_view>

#include "runel/library/foundations/content.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/rel.h"

namespace runel {

struct NativeFuncData;

// An lr element holding the opening symbol, the body and the closing symbol; its size is unset when
// none is given. It takes the body's span.
Content build_lr_wrapper(Content body, char32_t open, char32_t close, std::optional<Rel<Length>> size);

// The function that a one-character text calling itself stands for: the library's `ceil` for ⌈ and
// `floor` for ⌊, the wrapper of the pair that the character opens, else null.
const NativeFuncData* get_lr_wrapper_func(std::string_view text);

}  // namespace runel
