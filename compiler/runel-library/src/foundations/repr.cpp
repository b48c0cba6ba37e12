/*
 * Turns strings, integers and lists into the text shown for them in source form. Strings are
 * quoted and escaped, integers are written in a chosen base, and already formatted parts are
 * joined into a parenthesized list or a phrase with a conjunction. List layout depends on total
 * byte length and on line breaks inside the parts, so nested lists gain indentation at each level.
 */
#include "runel/library/foundations/repr.h"

#include <cctype>
#include <cstring>
#include <string>

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "runel/library/gen/foundations/repr.gen.h"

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
    // Advances i past the character even when it is malformed, so each `continue` below still
    // makes progress.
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

// The base must lie between 2 and 36, since digits above 9 are taken from a to z. For -255 in base
// 16 the remainders are -15 and -15, which gives "ff" behind a U+2212 minus sign.
SharedString format_int_with_base(int64_t n, int64_t base) {
  if (n == 0) return "0";
  // Digits from the least significant end; the magnitude stays non-positive so that the most
  // negative integer needs no negation.
  char buffer[67];
  // Filled from the end backwards; base 2 needs at most 64 digits, so the buffer cannot run out.
  size_t pos = sizeof(buffer);
  int64_t rest = n > 0 ? -n : n;
  while (rest != 0) {
    auto digit = static_cast<int>(-(rest % base));
    buffer[--pos] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
    rest /= base;
  }
  std::string_view digits(buffer + pos, sizeof(buffer) - pos);
  if (n > 0) return SharedString(digits);
  SharedString out("\u2212");
  out.push_str(digits);
  return out;
}

namespace {

// Expects `at` to be the start of a character inside the text, and sets `len` to its byte length.
// Malformed bytes do not count as white space.
bool is_white_space(std::string_view text, size_t at, size_t* len) {
  UChar32 c;
  auto i = static_cast<int32_t>(at);
  U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, static_cast<int32_t>(text.size()), c);
  *len = static_cast<size_t>(i) - at;
  return c >= 0 && u_isUWhiteSpace(c);
}

std::string_view trim_white_space(std::string_view text) {
  size_t len = 0;
  while (!text.empty() && is_white_space(text, 0, &len)) text.remove_prefix(len);
  // From the back: step to the start of the last character, then test it.
  while (!text.empty()) {
    size_t start = text.size() - 1;
    while (start > 0 && (static_cast<uint8_t>(text[start]) & 0xC0) == 0x80) start--;
    if (!is_white_space(text, start, &len)) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

}  // namespace

SharedString repr_paren_list(std::span<const SharedString> parts, bool final_comma) {
  size_t total = 0;
  for (const SharedString& part : parts) total += part.size();
  // Counts the ", " separators but not the parentheses or the final comma, which are the 3 extra
  // bytes of the line buffer. Three parts of 10 bytes make 34 and fit on one line.
  if (!parts.empty()) total += 2 * (parts.size() - 1);

  constexpr size_t kOneLine = 50;
  if (total <= kOneLine) {
    // One line, the usual case: written in place, with no string built twice, unless a part
    // spans lines.
    char line[kOneLine + 3];
    size_t len = 0;
    auto put = [&](std::string_view piece) {
      std::memcpy(line + len, piece.data(), piece.size());
      len += piece.size();
    };
    put("(");
    for (size_t i = 0; i < parts.size(); i++) {
      if (i > 0) put(", ");
      put(parts[i].view());
    }
    if (final_comma) put(",");
    put(")");
    const std::string_view text(line, len);
    if (text.find('\n') == std::string_view::npos) return SharedString(text);
  }

  std::string inside;
  // Reached with a short total only when some part contains a line break; the parts are joined as
  // before and then indented below.
  if (total <= kOneLine) {
    for (size_t i = 0; i < parts.size(); i++) {
      if (i > 0) inside += ", ";
      inside += parts[i].view();
    }
    if (final_comma) inside += ",";
  } else {
    // Past the limit each part gets its own line and a comma, whatever final_comma says.
    for (const SharedString& part : parts) {
      inside += trim_white_space(part.view());
      inside += ",\n";
    }
  }
  if (inside.find('\n') == std::string::npos) return SharedString("(" + inside + ")");

  std::string out = "(\n";
  std::string_view rest = inside;
  bool first = true;
  // Indents every line by two spaces, including those inside a part. A trailing line break leaves
  // nothing to read, so no blank line precedes the closing parenthesis.
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!first) out += "\n";
    out += "  ";
    out += line;
    first = false;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  out += "\n)";
  return SharedString(out);
}

// With "or", two pieces give "a or b" and three give "a, b, or c". One piece is returned alone,
// and none give an empty string.
SharedString join_with_conjunction(std::span<const SharedString> pieces, std::string_view last) {
  std::string out;
  if (pieces.size() == 2) return SharedString(pieces[0].str() + " " + std::string(last) + " " + pieces[1].str());
  for (size_t i = 0; i < pieces.size(); i++) {
    if (i > 0) out += ", ";
    if (i > 0 && i + 1 == pieces.size()) {
      out += last;
      out += " ";
    }
    out += pieces[i].view();
  }
  return SharedString(out);
}

}  // namespace runel::repr

namespace runel::repr {

Str repr_func(Value value) { return value.repr(); }

}  // namespace runel::repr
