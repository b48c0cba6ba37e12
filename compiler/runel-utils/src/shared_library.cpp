#include "runel/utils/shared_library.h"

#include <dlfcn.h>

#include <string>
#include <string_view>

namespace runel {

namespace {

// dlerror's text names the library first ("libcurl.so.4: cannot open shared object file"),
// which the message already does.
SharedString load_error(const char* soname) {
  const char* text = dlerror();
  std::string_view reason = text != nullptr ? text : "unknown error";
  std::string_view name(soname);
  if (reason.starts_with(name) && reason.substr(name.size()).starts_with(": ")) {
    reason.remove_prefix(name.size() + 2);
  }
  std::string message = "cannot load ";
  message += name;
  message += ": ";
  message += reason;
  return SharedString(message);
}

}  // namespace

Result<SharedLibrary, SharedString> SharedLibrary::open(const char* soname) {
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return Err(load_error(soname));
  return SharedLibrary(handle, soname);
}

Result<void*, SharedString> SharedLibrary::symbol(const char* name) const {
  void* address = dlsym(m_handle, name);
  if (address != nullptr) return address;
  // An older or differently built library than the one compiled against.
  std::string message(m_soname);
  message += " lacks the function ";
  message += name;
  return Err(SharedString(message));
}

}  // namespace runel
