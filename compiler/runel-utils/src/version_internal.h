// The parsing step behind `version::version()`, open to the package's tests.
#pragma once

#include <string_view>

#include "runel/utils/version.h"

namespace runel::version::detail {

// Parses `text`, which must outlive the result; a text that does not parse ends the process.
CompilerVersion parse_compiler_version(std::string_view text);

}  // namespace runel::version::detail
