// The typed HTML element functions: one native function per row of the element table (`html.a`,
// `html.div`, ...), whose named arguments are the element's attributes, checked against their
// kinds and written as attribute texts.
//
// The records are built once for the process, on first request, and never freed; each record's
// parameter list is built on its first request and kept. All of it is read-only afterwards and
// shared by every thread.
#pragma once

#include <span>
#include <vector>

#include "runel/library/diag.h"

namespace runel {
class Args;
class HtmlAttrs;
class Value;
struct NativeFuncData;
struct NativeParamInfo;
}  // namespace runel

namespace runel::html {

struct ElemInfo;

// The 112 records in the element table's order.
std::span<const NativeFuncData* const> typed_funcs();

// The element's own attributes, then the global ones, all named; then the positional body unless
// the element is void.
std::vector<NativeParamInfo> param_list(const ElemInfo& info);

// Takes the attribute arguments out of `args`, then the body, and returns the element as content.
// Whatever is left over is for the caller's `Args::finish`.
SourceResult<Value> call_typed_element(const ElemInfo& info, Args& args);

// Removes every named argument that is an attribute of the element and converts it, in argument
// order; all conversion errors are reported together, each at its argument's value.
SourceResult<HtmlAttrs> take_attribute_args(const ElemInfo& info, Args& args);

}  // namespace runel::html
