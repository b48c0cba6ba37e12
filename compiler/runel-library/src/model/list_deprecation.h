// The warning for arrays given as children of term lists and enumerations, a form that was never
// documented and is being phased out.
#pragma once

#include <string_view>

namespace runel {

struct Engine;
class Args;

// One warning per positional array among `args`, at its span: "implicit conversion from array to
// `<item>` is deprecated", with `hint` and the phasing-out hint. The arguments stay as they are.
void warn_array_children(Engine& engine, const Args& args, std::string_view item, std::string_view hint);

}  // namespace runel
