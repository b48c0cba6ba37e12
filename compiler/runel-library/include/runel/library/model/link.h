// The URLs that links point to, and the text a link shows when it is given only a URL.
#pragma once

#include <cstddef>
#include <string_view>

#include "runel/library/diag.h"
#include "runel/utils/shared_string.h"

namespace runel {

namespace link {

// The longest URL a link takes, in bytes.
inline constexpr size_t kMaxUrlLength = 8000;

// A URL as given: not empty ("URL must not be empty") and at most kMaxUrlLength bytes ("URL is too
// long"); its scheme and syntax are not checked.
MessageResult<SharedString> check_url(SharedString url);

// What a link to the URL shows: a mail address or phone number without its scheme, any other URL
// as written.
std::string_view display_text(std::string_view url);

}  // namespace link

}  // namespace runel
