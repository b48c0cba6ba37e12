// What the package specifier, version and manifest readers share.
#pragma once

#include <string_view>

#include "runel/utils/shared_string.h"

namespace runel::package_detail {

// User-given text in messages stands between backticks.
inline SharedString quoted(std::string_view text) {
  SharedString out("`");
  out.push_str(text);
  out.push('`');
  return out;
}

}  // namespace runel::package_detail
