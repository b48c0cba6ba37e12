// Normalises arbitrary texts as virtual paths: every success must satisfy the path invariants,
// joining and relative paths must round-trip, and nothing may crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runel/syntax/path.h"

namespace {

bool is_normalised(std::string_view text) {
  if (text.empty() || text[0] != '/') return false;
  if (text == "/") return true;
  for (std::string_view segment : runel::components(text.substr(1))) {
    if (segment.empty() || segment == "." || segment == ".." || segment.find('\\') != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t split = input.find('\n');
  std::string_view first = input.substr(0, split);
  std::string_view second = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

  auto base = runel::VirtualPath::new_(first);
  if (base.is_err()) return 0;
  check(is_normalised(base.value().get_with_slash()));
  // Normalising a normalised path changes nothing.
  check(runel::VirtualPath::new_(base.value().get_with_slash()).value() == base.value());

  auto joined = base.value().join(second);
  if (joined.is_ok()) {
    check(is_normalised(joined.value().get_with_slash()));
    // The relative path from the base leads back to the joined path.
    runel::SharedString relative = joined.value().relative_from(base.value());
    auto again = base.value().join(relative.view());
    check(again.is_ok() && again.value() == joined.value());
    check(joined.value().realize("/root").is_ok());
    (void)joined.value().parent();
    (void)joined.value().extension();
    (void)joined.value().file_stem();
  }
  return 0;
}
