#include "c_results.h"

#include <cstdlib>
#include <cstring>

#include "runel/utils/fatal.h"

namespace runel::bridge {

char* c_text(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) text = {};
  auto* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out == nullptr) fatal("out of memory");
  // An empty view may hold no pointer, which memcpy must not be given.
  if (!text.empty()) std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
  return out;
}

uint8_t* c_bytes(std::span<const uint8_t> bytes, size_t* length) {
  *length = 0;
  if (bytes.empty()) return nullptr;
  auto* out = static_cast<uint8_t*>(std::malloc(bytes.size()));
  if (out == nullptr) return nullptr;
  std::memcpy(out, bytes.data(), bytes.size());
  *length = bytes.size();
  return out;
}

}  // namespace runel::bridge
