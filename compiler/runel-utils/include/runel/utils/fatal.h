// Ends the process on a broken invariant.
//
// The compiler core does not throw; conditions that valid inputs cannot produce (a NaN scalar, an
// exhausted identifier space, an overflowing reference count) end the process with a fixed text
// written to standard error. Failures a user can cause are result values, never this.
#pragma once

#include <string_view>

namespace runel {

[[noreturn]] void fatal(std::string_view message);

}  // namespace runel
