// The address of the documentation site, which hints point users to (followed by a page's path,
// such as "/help/convergence").
#pragma once

#include <string_view>

namespace runel {

inline constexpr std::string_view kDocsAddress = "https://runel.app/docs";

}  // namespace runel
