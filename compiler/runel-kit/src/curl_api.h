// The libcurl functions the downloader calls, loaded with libcurl on the first download: a run
// that downloads nothing never maps libcurl and the TLS, HTTP/2 and directory libraries under it.
#pragma once

#include <curl/curl.h>

#include "runel/utils/result.h"
#include "runel/utils/shared_library.h"
#include "runel/utils/shared_string.h"

namespace runel::kit {

// Members drop the curl_ prefix, which also keeps them clear of curl's checking macros of the
// same names.
#define RUNEL_CURL_FUNCTIONS(X)                                                                                 \
  X(curl_, global_init) X(curl_, easy_init) X(curl_, easy_cleanup) X(curl_, easy_setopt) X(curl_, easy_perform) \
  X(curl_, easy_getinfo) X(curl_, easy_strerror) X(curl_, url) X(curl_, url_set) X(curl_, url_get)              \
  X(curl_, url_cleanup) X(curl_, free)

struct CurlApi {
  RUNEL_CURL_FUNCTIONS(RUNEL_LIBRARY_SLOT)
};

// The table, loaded once per process; the error says why libcurl could not be loaded.
Result<const CurlApi*, SharedString> curl_api();

}  // namespace runel::kit
