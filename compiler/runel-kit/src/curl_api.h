// The libcurl functions the downloader calls, loaded with libcurl on the first download: a run
// that downloads nothing never maps libcurl and the TLS, HTTP/2 and directory libraries under it.
#pragma once

#include <curl/curl.h>

#include "runel/utils/result.h"
#include "runel/utils/shared_string.h"

namespace runel::kit {

// Members drop the curl_ prefix, which also keeps them clear of curl's checking macros of the
// same names.
#define RUNEL_CURL_FUNCTIONS(X)                                                                          \
  X(global_init) X(easy_init) X(easy_cleanup) X(easy_setopt) X(easy_perform) X(easy_getinfo) X(easy_strerror) \
  X(url) X(url_set) X(url_get) X(url_cleanup) X(free)

struct CurlApi {
#define RUNEL_CURL_SLOT(name) decltype(&::curl_##name) name;
  RUNEL_CURL_FUNCTIONS(RUNEL_CURL_SLOT)
#undef RUNEL_CURL_SLOT
};

// The table, loaded once per process; the error says why libcurl could not be loaded.
Result<const CurlApi*, SharedString> curl_api();

}  // namespace runel::kit
