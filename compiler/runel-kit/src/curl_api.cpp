/*
 * Expands the list that declares the table's slots, so a function added there is also resolved
 * here.
 */
#include "curl_api.h"

#include "runel/utils/shared_library.h"

namespace runel::kit {

namespace {

Result<void, SharedString> fill(const SharedLibrary& library, CurlApi& api) {
  RUNEL_CURL_FUNCTIONS(RUNEL_LIBRARY_RESOLVE)
  return {};
}

}  // namespace

Result<const CurlApi*, SharedString> curl_api() { return load_table<CurlApi>("libcurl.so.4", fill); }

}  // namespace runel::kit
