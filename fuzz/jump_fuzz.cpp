// The jump entries on arbitrary documents: the bytes are the main file's text, compiled once in a
// project folder of their own, then clicked and carets moved at places drawn from the bytes. A hit
// must name the main file (nothing else exists) within its UTF-16 length, and a caret a page of
// the document at a finite point.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include <unistd.h>

#include "runel/utils/utf8.h"
#include "runel_bridge.h"
#include "utf16.h"

namespace {

const std::string& project_root() {
  static const std::string root = [] {
    std::string pattern = "/tmp/runel-fuzz-jump-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return root;
}

// splitmix64: the same clicks for the same bytes.
uint64_t next(uint64_t& seed) {
  uint64_t z = (seed += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Mostly points on an A4 page, sometimes the values that break arithmetic.
float coordinate(uint64_t& seed) {
  uint64_t r = next(seed);
  switch (r % 16) {
    case 0:
      return std::numeric_limits<float>::quiet_NaN();
    case 1:
      return std::numeric_limits<float>::infinity();
    case 2:
      return -std::numeric_limits<float>::infinity();
    case 3:
      return -static_cast<float>((r >> 8) % 1000);
    default:
      return static_cast<float>((r >> 8) % 85000) / 100.0f;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.c_str();
  if (runel::validate_utf8(text).is_err()) return 0;
  const std::string& root = project_root();
  size_t pages = runel_compile_in_project(root.c_str(), "main.rnl", text.c_str(), nullptr, nullptr);
  // A failed compile keeps the last document, whose text is gone: ask only about this one's.
  DiagnosticsResult diagnostics = runel_get_diagnostics(0);
  bool failed = false;
  for (uint64_t i = 0; i < diagnostics.count; i++) failed = failed || diagnostics.items[i].severity == 0;
  runel_free_diagnostics_result(diagnostics);
  if (failed || pages == 0) return 0;

  uint64_t length = runel::bridge::utf16_offset_table(text).back();
  std::string main_path = root + "/main.rnl";
  uint64_t seed = size;
  for (size_t i = 0; i < size; i++) seed = seed * 131 + data[i];
  for (int i = 0; i < 64; i++) {
    uint64_t page = next(seed) % (pages + 1);
    if (i % 16 == 0) page = UINT64_MAX;
    uint32_t offset = 0;
    char* path = nullptr;
    if (runel_jump_from_click(page, 0, coordinate(seed), coordinate(seed), &offset, &path)) {
      if (path == nullptr || main_path != path || offset > length) std::abort();
    } else if (path != nullptr) {
      std::abort();
    }
    runel_free_string(path);

    uint64_t out_page = 0;
    float x = 0, y = 0;
    auto caret = static_cast<uint32_t>(next(seed) % (length + 2));
    if (runel_jump_from_cursor(caret, 0, &out_page, &x, &y)) {
      if (out_page >= pages || !std::isfinite(x) || !std::isfinite(y)) std::abort();
    }
  }
  return 0;
}
