#include "curl_api.h"

#include "runel/utils/shared_library.h"

namespace runel::kit {

namespace {

Result<void, SharedString> fill(const SharedLibrary& library, CurlApi& api) {
#define RUNEL_CURL_RESOLVE(name) RUNEL_TRY(library.resolve("curl_" #name, api.name));
  RUNEL_CURL_FUNCTIONS(RUNEL_CURL_RESOLVE)
#undef RUNEL_CURL_RESOLVE
  return {};
}

}  // namespace

Result<const CurlApi*, SharedString> curl_api() { return load_table<CurlApi>("libcurl.so.4", fill); }

}  // namespace runel::kit
