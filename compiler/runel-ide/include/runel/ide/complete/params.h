// Completions inside argument lists: the parameters still missing, the values one parameter takes
// (files by extension, font families, figure bodies, the entries its cast description names), and
// the one-line summary of a font family.
#pragma once

#include <span>
#include <string_view>

#include "runel/utils/shared_string.h"

namespace runel {

class CastInfo;
class CompletionContext;
class Func;
class LinkedNode;
class ParamInfo;
struct FontInfo;

// The parameters of the callee not given yet, in order; for a set rule only settable ones.
void push_parameter_entries(CompletionContext& ctx, const LinkedNode& callee, bool is_set_rule,
                            const LinkedNode& args);
// The values the named parameter `name` of the callee takes.
void complete_named_argument_value(CompletionContext& ctx, const LinkedNode& callee, std::string_view name);
void push_argument_value_entries(CompletionContext& ctx, const Func& func, const ParamInfo& param);
// Each description once per request: a repeated one, or one inside its own union, adds nothing.
void push_cast_entries(CompletionContext& ctx, const CastInfo& cast);
// "3 variants. Weight 400–700. Has italics."
SharedString describe_font_family(std::span<const FontInfo* const> faces);

}  // namespace runel
