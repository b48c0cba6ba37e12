// Older releases of the compiler, each in a library "librunel_compat_<version>.so" whose path the
// app registered after checking its signature. The compile and jump entries hand every call with a
// version other than 0 to these operations. Three tables with a lock each (registered paths,
// loaded libraries, the last PDF compile's version); none is held while a library runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace runel::bridge {

// Remembers the version of a PDF compile; leaving an older compiler drops its compile state.
void note_active_version(uint32_t version);

// Loads the version's library once; the reason when it cannot be loaded.
std::optional<std::string> compat_load_library(uint32_t version);

// A PDF compile through the version's library, whose diagnostics replace the bridge's.
uint8_t* compat_compile_pdf(uint32_t version, const char* root, const char* main_path, const char* source,
                            const char* preview_path, const char* preview_source, size_t* length);

// The jumps through the version's library, for its last document.
bool compat_jump_from_click_call(uint32_t version, uint64_t page, uint32_t* out_offset, char** out_path, float x,
                                 float y);
bool compat_jump_from_cursor_call(uint32_t version, uint32_t offset, uint64_t* out_page, float* out_x, float* out_y);

// What the libraries call to find a package version's folder: a malloc'ed text, or NULL.
char* compat_package_resolver(const char* namespace_, const char* name, uint32_t major, uint32_t minor,
                              uint32_t patch);

}  // namespace runel::bridge
