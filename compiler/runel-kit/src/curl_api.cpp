#include "curl_api.h"

#include "runel/utils/shared_library.h"

namespace runel::kit {

namespace {

Result<CurlApi, SharedString> load_curl() {
  SharedLibrary library = RUNEL_TRY(SharedLibrary::open("libcurl.so.4"));
  CurlApi api{};
#define RUNEL_CURL_RESOLVE(name) RUNEL_TRY(library.resolve("curl_" #name, api.name));
  RUNEL_CURL_FUNCTIONS(RUNEL_CURL_RESOLVE)
#undef RUNEL_CURL_RESOLVE
  return api;
}

}  // namespace

Result<const CurlApi*, SharedString> curl_api() {
  static const Result<CurlApi, SharedString> loaded = load_curl();
  if (loaded.is_err()) return Err(loaded.error());
  return &loaded.value();
}

}  // namespace runel::kit
