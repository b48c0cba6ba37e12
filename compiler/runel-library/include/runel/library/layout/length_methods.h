// The language face of lengths: the methods of the `length` type and its fields.
//
// The records are immutable process-wide statics whose parameter lists are built on first read,
// so any thread may read them. The methods' entries run on the evaluating thread; `to-absolute`
// reads the styles from the call's context and fails outside a `context` expression.
#pragma once

#include <span>
#include <string_view>

#include "runel/library/diag.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/value.h"
#include "runel/library/gen/layout/length.gen.h"
#include "runel/library/layout/length.h"

namespace runel {

// The records come from defs/layout/length.toml: `pt`, `mm`, `cm` and `inches` give the absolute
// part in that unit as a float and fail for a length with ems, since the text size needed to
// resolve them is not known there; `to-absolute` resolves the ems at the context's text size.

// The five records, in the order the type's scope lists them.
std::span<const NativeFuncData* const> length_methods();

// `abs` (the absolute part as a length) or `em` (the em part as a float); any other name fails with
// the missing-field message.
HintedResult<Value> length_field(const Length& length, std::string_view field);

}  // namespace runel
