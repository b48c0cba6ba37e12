// SharedLibrary: a system library opened when a feature first needs it, not at process start.
//
// Downloads, archives, PDF pages and cairo's drawing each bring a tree of libraries that the
// loader would map and relocate on every start (the binaries bind all symbols at load), while most
// runs never call them. Their users keep a table of the few functions they call, typed by the
// library's own declarations and resolved here once, on first use. A table is written from one
// list of (prefix, name) pairs, its members dropping the prefix:
//
//   #define RUNEL_CURL_FUNCTIONS(X) X(curl_, easy_init) X(curl_, easy_perform)
//   struct CurlApi { RUNEL_CURL_FUNCTIONS(RUNEL_LIBRARY_SLOT) };
//   Result<void, SharedString> fill(const SharedLibrary& library, CurlApi& api) {
//     RUNEL_CURL_FUNCTIONS(RUNEL_LIBRARY_RESOLVE)
//     return {};
//   }
//
// The handle belongs to the dynamic loader and is never closed, so resolved functions stay valid
// for the life of the process; a copy is one pointer. Opening and resolving may run on any
// thread (the loader locks); a table's once-guard is its owner's.
#pragma once

#include "runel/utils/fatal.h"
#include "runel/utils/result.h"
#include "runel/utils/shared_string.h"

// A table's member for `prefix##name`, and its resolution inside a `fill` as above.
#define RUNEL_LIBRARY_SLOT(prefix, name) decltype(&::prefix##name) name;
#define RUNEL_LIBRARY_RESOLVE(prefix, name) RUNEL_TRY(library.resolve(#prefix #name, api.name));

namespace runel {

class SharedLibrary {
 public:
  // Opens the library by its versioned name ("libcurl.so.4"), binding all its symbols now; the
  // error says which library could not be loaded and why.
  static Result<SharedLibrary, SharedString> open(const char* soname);

  // The address of the function `name`, searched in the library and the ones it depends on.
  Result<void*, SharedString> symbol(const char* name) const;

  // Stores the function `name` into `slot`, typed as the slot declares it.
  template <class Fn>
  Result<void, SharedString> resolve(const char* name, Fn*& slot) const {
    void* address = RUNEL_TRY(symbol(name));
    slot = reinterpret_cast<Fn*>(address);
    return {};
  }

 private:
  SharedLibrary(void* handle, const char* soname) : m_handle(handle), m_soname(soname) {}

  void* m_handle;
  const char* m_soname;
};

// The table `Api` of `soname`'s functions, loaded by the first call and kept for the process (one
// per table type); `fill` resolves its slots. The error says why the library could not serve.
template <class Api>
Result<const Api*, SharedString> load_table(const char* soname,
                                            Result<void, SharedString> (*fill)(const SharedLibrary&, Api&)) {
  static const Result<Api, SharedString> loaded = [&]() -> Result<Api, SharedString> {
    SharedLibrary library = RUNEL_TRY(SharedLibrary::open(soname));
    Api api{};
    RUNEL_TRY(fill(library, api));
    return api;
  }();
  if (loaded.is_err()) return Err(loaded.error());
  return &loaded.value();
}

// `load_table` for a user with no error channel: without the library the process ends with the
// loader's reason.
template <class Api>
const Api& load_table_or_exit(const char* soname, Result<void, SharedString> (*fill)(const SharedLibrary&, Api&)) {
  Result<const Api*, SharedString> loaded = load_table<Api>(soname, fill);
  if (loaded.is_err()) fatal(loaded.error().view());
  return *loaded.value();
}

}  // namespace runel
