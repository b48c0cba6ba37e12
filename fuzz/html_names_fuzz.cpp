// Tag and attribute names of arbitrary bytes (as UTF-8 text, as the language hands them over): an
// accepted name holds only the characters its rule allows, and interning it twice gives one name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runel/library/html/html_names.h"
#include "runel/utils/utf8.h"

namespace {

bool tag_bytes_allowed(std::string_view text) {
  for (unsigned char c : text) {
    bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum && c != '-') return false;
  }
  return true;
}

bool attr_bytes_allowed(std::string_view text) {
  for (unsigned char c : text) {
    if (c <= 0x20 || c == 0x7F || c == '"' || c == '\'' || c == '/' || c == '=' || c == '>') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!runel::validate_utf8(text).is_ok()) return 0;
  runel::MessageResult<runel::HtmlTag> tag = runel::HtmlTag::intern(text);
  if (tag.is_ok()) {
    if (!tag_bytes_allowed(text) || tag.value().resolve().as_str() != text) std::abort();
    if (!(runel::HtmlTag::intern(text).value() == tag.value())) std::abort();
  }
  runel::MessageResult<runel::HtmlAttr> attr = runel::HtmlAttr::intern(text);
  if (attr.is_ok()) {
    if (text.empty() || !attr_bytes_allowed(text) || attr.value().resolve().as_str() != text) std::abort();
    if (!(runel::HtmlAttr::intern(text).value() == attr.value())) std::abort();
  } else if (!text.empty() && attr_bytes_allowed(text) && text.find("\xEF\xB7") == std::string_view::npos &&
             text.find("\xBF\xBE") == std::string_view::npos && text.find("\xBF\xBF") == std::string_view::npos &&
             text.find("\xC2") == std::string_view::npos) {
    // Only C1 controls (after 0xC2) and noncharacters remain to refuse among such bytes.
    std::abort();
  }
  return 0;
}
