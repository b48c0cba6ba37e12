// Loading older compiler libraries with dlopen and calling them across their C interface.
#include "compat_loader.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "arena.h"
#include "c_results.h"
#include "packages.h"
#include "runel/utils/utf8.h"
#include "runel_bridge.h"

namespace runel::bridge {

namespace {

// The records that cross into a library; both sides lay them out as C does.
struct CompatDiagnostic {
  // Three 4-byte numbers and one byte end at 13, padding runs to 16, and two 8-byte pointers make
  // 32.
  uint32_t start;
  uint32_t end;
  uint32_t severity;
  uint8_t in_package;
  const char* message;
  const char* path;
};
// This catches a changed size but not two swapped fields of the same size, so the field order must
// be kept by hand.
static_assert(sizeof(CompatDiagnostic) == 32);

// The parts have different owners: compat_compile_pdf takes `pdf` out and passes it on, while the
// items and their strings go back to the library through its free_result.
struct CompatCompileResult {
  uint8_t* pdf;
  uint64_t pdf_length;
  CompatDiagnostic* items;
  uint64_t item_count;
};
static_assert(sizeof(CompatCompileResult) == 32);

using CompatResolver = char* (*)(const char*, const char*, uint32_t, uint32_t, uint32_t);
using CompileFn = uint8_t (*)(const char*, const char*, const char*, const char*, const char*, CompatCompileResult*);
using ClickFn = uint8_t (*)(uint64_t, float, float, uint32_t*, char**);
using CursorFn = uint8_t (*)(uint32_t, uint64_t*, float*, float*);
using FreeResultFn = void (*)(CompatCompileResult);
using FreeStringFn = void (*)(char*);
using ReleaseFn = void (*)();
using SetResolverFn = void (*)(CompatResolver);

// The function pointers lead into the library's code and hold while `handle` is open.
struct CompatLibrary {
  CompileFn compile = nullptr;
  ClickFn jump_from_click = nullptr;
  CursorFn jump_from_cursor = nullptr;
  FreeResultFn free_result = nullptr;
  FreeStringFn free_string = nullptr;
  ReleaseFn release = nullptr;
  void* handle = nullptr;
};

struct PathRegistry {
  std::mutex lock;
  std::unordered_map<uint32_t, std::string> paths;
};
struct LibraryTable {
  std::mutex lock;
  std::unordered_map<uint32_t, CompatLibrary> libraries;
};
// Zero stands for no version noted yet.
struct ActiveVersion {
  std::mutex lock;
  uint32_t version = 0;
};

// This table and the two below are allocated once and not destroyed at exit, so a thread still
// running then finds them intact.
PathRegistry& compat_paths() {
  static PathRegistry* const registry = new PathRegistry;
  return *registry;
}
LibraryTable& compat_libraries() {
  static LibraryTable* const table = new LibraryTable;
  return *table;
}
ActiveVersion& compat_active_version() {
  static ActiveVersion* const active = new ActiveVersion;
  return *active;
}

// Versions 1 to 4 are handled as loaded libraries when the active version changes; 0 and higher
// numbers have no library state to drop.
constexpr uint32_t k_last_older_version = 4;

// A null pointer becomes an empty string and invalid UTF-8 is replaced, so what a library returns
// can be stored as text.
std::string compat_text(const char* text) {
  return text == nullptr ? std::string() : display_path(std::filesystem::path(text));
}

// A copy of the loaded version's entry points, so that no lock is held while the library runs.
std::optional<CompatLibrary> loaded_library(uint32_t version) {
  LibraryTable& table = compat_libraries();
  std::lock_guard lock(table.lock);
  auto found = table.libraries.find(version);
  if (found == table.libraries.end()) return std::nullopt;
  return found->second;
}

// Drops the version's compile state, if it is loaded.
void release_compile_state(uint32_t version) {
  std::optional<CompatLibrary> library = loaded_library(version);
  if (library && library->release) library->release();
}

// These diagnostics do not belong to the stored document, so the recompile flag is set under the
// same lock that replaces them.
void store_compat_diagnostics(std::vector<DiagnosticRecord> records) {
  StateAccess access = lock_state();
  access.state.diagnostics = std::move(records);
  access.state.force_recompile = true;
}

template <class Fn>
Fn symbol_of(void* handle, const char* name, std::string& failure) {
  // Clears an error left from an earlier call, so the dlerror after dlsym reports this lookup.
  dlerror();
  void* address = dlsym(handle, name);
  if (address == nullptr) {
    const char* message = dlerror();
    failure = message ? message : "dlsym failed, but system did not report the error";
    return nullptr;
  }
  return reinterpret_cast<Fn>(address);
}

}  // namespace

void note_active_version(uint32_t version) {
  uint32_t old = 0;
  {
    ActiveVersion& active = compat_active_version();
    std::lock_guard lock(active.lock);
    if (active.version == version) return;
    // The old version is taken under the lock but released after it, so no library code runs while
    // it is held. Going from 3 to 5 releases 3; going from 5 to 3 releases nothing.
    old = std::exchange(active.version, version);
  }
  if (old >= 1 && old <= k_last_older_version) release_compile_state(old);
}

// The result is the reason for a failure, and none means the library is ready, so callers treat a
// value as an error.
std::optional<std::string> compat_load_library(uint32_t version) {
  LibraryTable& table = compat_libraries();
  // Held through dlopen and the lookups, so two threads cannot both load one version. The
  // registry's lock is taken inside this one; code that needs both must not nest them the other
  // way round.
  std::lock_guard lock(table.lock);
  if (table.libraries.contains(version)) return std::nullopt;
  std::string path;
  {
    PathRegistry& registry = compat_paths();
    std::lock_guard registry_lock(registry.lock);
    auto found = registry.paths.find(version);
    if (found == registry.paths.end()) return std::string("not downloaded");
    path = found->second;
  }
  // Every version exports the same names, and RTLD_LOCAL keeps one library's symbols from
  // answering for another's.
  void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* message = dlerror();
    return std::string("dlopen: ") + (message ? message : "dlopen failed, but system did not report the error");
  }
  CompatLibrary library;
  library.handle = handle;
  std::string failure;
  SetResolverFn set_resolver = nullptr;
  // The chain stops at the first missing symbol, so `failure` describes that one.
  bool found = (library.compile = symbol_of<CompileFn>(handle, "compat_compile", failure)) &&
               (library.jump_from_click = symbol_of<ClickFn>(handle, "compat_jump_from_click", failure)) &&
               (library.jump_from_cursor = symbol_of<CursorFn>(handle, "compat_jump_from_cursor", failure)) &&
               (library.free_result = symbol_of<FreeResultFn>(handle, "compat_free_result", failure)) &&
               (library.free_string = symbol_of<FreeStringFn>(handle, "compat_free_string", failure)) &&
               (library.release = symbol_of<ReleaseFn>(handle, "compat_release", failure)) &&
               (set_resolver = symbol_of<SetResolverFn>(handle, "compat_set_resolver", failure));
  if (!found) {
    dlclose(handle);
    return failure;
  }
  // The resolver is set before the library enters the table, so other threads cannot find it there
  // without one.
  set_resolver(&compat_package_resolver);
  table.libraries.insert_or_assign(version, library);
  return std::nullopt;
}

uint8_t* compat_compile_pdf(uint32_t version, const char* root, const char* main_path, const char* source,
                            const char* preview_path, const char* preview_source, size_t* length) {
  if (length != nullptr) *length = 0;
  // A version that cannot be loaded is reported as a diagnostic, so the reason shows where compile
  // errors do.
  if (std::optional<std::string> reason = compat_load_library(version)) {
    DiagnosticRecord record;
    record.message = "Selected Runel compiler unavailable (" + *reason + "). Download it in Settings \u25B8 Runel Compiler.";
    store_compat_diagnostics({std::move(record)});
    return nullptr;
  }
  std::optional<CompatLibrary> library = loaded_library(version);
  // The version may have been unregistered since the load above.
  if (!library) return nullptr;
  CompileFn compile = library->compile;
  FreeResultFn free_result = library->free_result;
  std::optional<std::filesystem::path> project;
  if (root != nullptr && validate_utf8(root).is_ok()) project = std::filesystem::path(root);
  // The library can call compat_package_resolver while it compiles, so the project's packages are
  // scanned first.
  scan_project_packages(project);

  CompatCompileResult result{nullptr, 0, nullptr, 0};
  uint8_t produced = compile(root, main_path, source, preview_path, preview_source, &result);
  std::vector<DiagnosticRecord> records;
  if (result.items != nullptr && result.item_count != 0) {
    records.reserve(result.item_count);
    // Messages and paths are copied here because free_result below ends the life of the library's
    // strings.
    for (uint64_t i = 0; i < result.item_count; ++i) {
      const CompatDiagnostic& item = result.items[i];
      DiagnosticRecord record;
      record.message = compat_text(item.message);
      record.path = compat_text(item.path);
      record.start = item.start;
      record.end = item.end;
      record.severity = item.severity;
      record.in_package = item.in_package;
      records.push_back(std::move(record));
    }
  }
  // Stored whether or not a PDF came out; a compile without messages clears the earlier ones.
  store_compat_diagnostics(std::move(records));
  // Taking the pointer out of the record keeps free_result from releasing the PDF, which the
  // caller is to own.
  uint8_t* pdf = std::exchange(result.pdf, nullptr);
  uint64_t pdf_length = result.pdf_length;
  free_result(result);
  if (produced == 0 || pdf == nullptr) {
    std::free(pdf);
    return nullptr;
  }
  if (length != nullptr) *length = pdf_length;
  return pdf;
}

bool compat_jump_from_click_call(uint32_t version, uint64_t page, uint32_t* out_offset, char** out_path, float x,
                                 float y) {
  // A value here is a failure reason; a jump drops it and answers false.
  if (compat_load_library(version)) return false;
  std::optional<CompatLibrary> library = loaded_library(version);
  if (!library) return false;
  ClickFn click = library->jump_from_click;
  FreeStringFn free_string = library->free_string;
  uint32_t offset = 0;
  char* path = nullptr;
  if (click(page, x, y, &offset, &path) == 0 || path == nullptr) return false;
  // The path is copied first and then returned to the library's own release function. The caller
  // gets a separate malloc'ed copy.
  std::string copy = compat_text(path);
  free_string(path);
  *out_offset = offset;
  *out_path = c_text(copy);
  return true;
}

bool compat_jump_from_cursor_call(uint32_t version, uint32_t offset, uint64_t* out_page, float* out_x, float* out_y) {
  if (compat_load_library(version)) return false;
  std::optional<CompatLibrary> library = loaded_library(version);
  if (!library) return false;
  CursorFn cursor = library->jump_from_cursor;
  // The library writes into locals, so the caller's outputs stay untouched when it finds no
  // position.
  uint64_t page = 0;
  float x = 0;
  float y = 0;
  if (cursor(offset, &page, &x, &y) == 0) return false;
  *out_page = page;
  *out_x = x;
  *out_y = y;
  return true;
}

// Libraries call this in the middle of a compile. compat_compile_pdf holds neither the table's
// lock nor the state's at that point, so the lookup can take locks of its own.
char* compat_package_resolver(const char* namespace_, const char* name, uint32_t major, uint32_t minor,
                              uint32_t patch) {
  if (namespace_ == nullptr || name == nullptr) return nullptr;
  std::optional<std::filesystem::path> dir =
      resolve_package_dir(compat_text(namespace_), compat_text(name), PackageVersion{major, minor, patch});
  if (!dir) return nullptr;
  std::string text = display_path(*dir);
  // c_text would end the process when memory runs out; here the library gets NULL, the same answer
  // as for an unknown package.
  auto* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out == nullptr) return nullptr;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

}  // namespace runel::bridge

namespace bridge = runel::bridge;

extern "C" void runel_register_compat_version(uint32_t version, const char* path) noexcept {
  if (version == 0 || path == nullptr || *path == '\0' || runel::validate_utf8(path).is_err()) return;
  bridge::PathRegistry& registry = bridge::compat_paths();
  std::lock_guard lock(registry.lock);
  // A new path for a version already loaded takes effect after that version is unregistered, since
  // compat_load_library returns early for a loaded one.
  registry.paths.insert_or_assign(version, std::string(path));
}

extern "C" void runel_unregister_compat_version(uint32_t version) noexcept {
  // The compile state is dropped first, while the library's code is still mapped; after dlclose
  // its release function could not be called.
  bridge::release_compile_state(version);
  {
    bridge::LibraryTable& table = bridge::compat_libraries();
    std::lock_guard lock(table.lock);
    if (auto found = table.libraries.find(version); found != table.libraries.end()) {
      dlclose(found->second.handle);
      table.libraries.erase(found);
    }
  }
  bridge::PathRegistry& registry = bridge::compat_paths();
  std::lock_guard lock(registry.lock);
  // With the path gone, a later load of this version answers "not downloaded" until it is
  // registered again.
  registry.paths.erase(version);
}
