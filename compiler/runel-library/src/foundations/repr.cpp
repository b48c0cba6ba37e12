#include "runel/library/foundations/repr.h"

#include <cctype>
#include <string>

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace runel::repr {

namespace {

bool needs_unicode_escape(UChar32 c) {
  if (c > 0x2FF && u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND)) return true;
  if (c == 0x20) return false;
  switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return true;
    default:
      return false;
  }
}

}  // namespace

SharedString repr_str(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  int32_t i = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  int32_t n = static_cast<int32_t>(text.size());
  while (i < n) {
    int32_t start = i;
    UChar32 c;
    U8_NEXT(bytes, i, n, c);
    if (c < 0) {
      // Strings are valid UTF-8; a stray byte is shown as the replacement character.
      out.append("\xEF\xBF\xBD");
      continue;
    }
    switch (c) {
      case 0:
        out.append("\\u{0}");
        continue;
      case '\t':
        out.append("\\t");
        continue;
      case '\n':
        out.append("\\n");
        continue;
      case '\r':
        out.append("\\r");
        continue;
      case '"':
        out.append("\\\"");
        continue;
      case '\\':
        out.append("\\\\");
        continue;
      default:
        break;
    }
    if (needs_unicode_escape(c)) {
      out.append(fmt::format("\\u{{{:x}}}", static_cast<uint32_t>(c)));
    } else {
      out.append(text.substr(start, i - start));
    }
  }
  out.push_back('"');
  return SharedString(out);
}

}  // namespace runel::repr

namespace runel::repr {

SharedString repr_paren_list(std::span<const SharedString> parts, bool trailing_comma) {
  size_t total = 0;
  bool multiline = false;
  for (const SharedString& part : parts) {
    total += part.size();
    if (part.view().find('\n') != std::string_view::npos) multiline = true;
  }
  if (!parts.empty()) total += 2 * (parts.size() - 1);
  if (!multiline && total <= 50) {
    std::string out = "(";
    for (size_t i = 0; i < parts.size(); i++) {
      if (i > 0) out += ", ";
      out += parts[i].view();
    }
    if (trailing_comma) out += ",";
    out += ")";
    return SharedString(out);
  }
  std::string out = "(\n";
  for (const SharedString& part : parts) {
    std::string_view text = part.view();
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    out += "  ";
    out += text;
    out += ",\n";
  }
  out += ")";
  return SharedString(out);
}

}  // namespace runel::repr
