/*
 * Checks HTML tag and attribute names and interns them, so that both types carry an id instead of
 * text. Each has two ways in: `intern` decodes UTF-8 and returns a message for names that come
 * from documents, while `constant` checks bytes and calls `fatal`, for names written in the code.
 */
#include "runel/library/html/html_names.h"

#include <array>
#include <string>

#include "runel/library/foundations/str_methods.h"
#include "runel/utils/fatal.h"
#include "runel/utils/hash.h"

namespace runel {

namespace {

// The next code point of valid UTF-8 at `i`, moving `i` past it.
char32_t next_char(std::string_view text, size_t& i) {
  // Bytes are read as unsigned, since a plain char may be negative from 0x80 up and would spoil
  // the comparisons and shifts.
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  if (lead < 0x80) return text[i++];
  size_t width = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  // The mask keeps the lead byte's payload. For C3 A9 the width is 2 and the mask 0x1F, leaving 3;
  // shifting by 6 and adding 0x29 gives U+00E9.
  char32_t c = lead & (0x7F >> width);
  for (size_t k = 1; k < width && i + k < text.size(); k++) c = (c << 6) | (byte(i + k) & 0x3F);
  i += width;
  return c;
}

bool is_ascii_alnum(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

SharedString invalid_char(char32_t c, std::string_view where) {
  std::string message = "the character ";
  message += str::repr_char(c).view();
  message += " is not valid in ";
  message += where;
  return SharedString(message);
}

constexpr std::array<std::string_view, 8> kReservedCustomNames = {
    "annotation-xml", "color-profile", "font-face", "font-face-src",
    "font-face-uri",  "font-face-format", "font-face-name", "missing-glyph",
};

// The second test matches the last two code points of every plane: 0x1FFFE masked with 0xFFFE is
// 0xFFFE.
bool is_noncharacter(char32_t c) { return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE; }

// Other characters outside ASCII, such as U+00E9, are allowed.
bool is_invalid_attr_char(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == ' ' || c == '"' || c == '\'' || c == '/' || c == '=' ||
         c == '>' || is_noncharacter(c);
}

}  // namespace

// Characters are checked first, so an invalid one is reported before any rule for custom names. A
// hyphen makes a name custom: `DIV` passes with its case kept, while `my-Tag` is refused for its
// capital.
MessageResult<HtmlTag> HtmlTag::intern(std::string_view text) {
  if (text.empty()) return Err(SharedString("tag name must not be empty"));
  bool custom = false;
  bool upper = false;
  for (size_t i = 0; i < text.size();) {
    char32_t c = next_char(text, i);
    if (c == '-') {
      custom = true;
    } else if (is_ascii_alnum(c)) {
      upper |= c >= 'A' && c <= 'Z';
    } else {
      return Err(invalid_char(c, "a tag name"));
    }
  }
  if (custom) {
    // Reading one byte is enough, as the loop has let only ASCII through and the text is not
    // empty.
    if (!(text[0] >= 'a' && text[0] <= 'z')) {
      return Err(SharedString("custom element name must start with a lowercase letter"));
    }
    if (upper) return Err(SharedString("custom element name must not contain uppercase letters"));
    for (std::string_view reserved : kReservedCustomNames) {
      if (text == reserved) return Err(SharedString("name is reserved and not valid for a custom element"));
    }
  }
  return HtmlTag(PicoStr::intern(text));
}

// Checks the characters only; the rules for custom names are left to the caller.
HtmlTag HtmlTag::constant(std::string_view text) {
  if (text.empty()) fatal("tag name must not be empty");
  for (char c : text) {
    if (!is_ascii_alnum(static_cast<unsigned char>(c)) && c != '-') fatal("not all characters are valid in a tag name");
  }
  return HtmlTag(PicoStr::intern(text));
}

std::string HtmlTag::debug() const { return "<" + std::string(m_name.resolve().as_str()) + ">"; }

void HtmlTag::hash(StableHasher& h) const { h.write_u64(m_name.raw()); }

MessageResult<HtmlAttr> HtmlAttr::intern(std::string_view text) {
  if (text.empty()) return Err(SharedString("attribute name must not be empty"));
  for (size_t i = 0; i < text.size();) {
    char32_t c = next_char(text, i);
    if (is_invalid_attr_char(c)) return Err(invalid_char(c, "an attribute name"));
  }
  return HtmlAttr(PicoStr::intern(text));
}

// Stricter than `intern`: bytes above 0x7E are refused, so the name must be ASCII.
HtmlAttr HtmlAttr::constant(std::string_view text) {
  if (text.empty()) fatal("attribute name must not be empty");
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x21 || b > 0x7E || c == '"' || c == '\'' || c == '/' || c == '=' || c == '>') {
      fatal("not all characters are valid in an attribute name");
    }
  }
  return HtmlAttr(PicoStr::intern(text));
}

std::string HtmlAttr::debug() const { return std::string(m_name.resolve().as_str()); }

void HtmlAttr::hash(StableHasher& h) const { h.write_u64(m_name.raw()); }

CastInfo Reflect<HtmlTag>::input() { return Reflect<Str>::input(); }

bool Reflect<HtmlTag>::castable(const Value& v) { return Reflect<Str>::castable(v); }

HintedResult<HtmlTag> FromValue<HtmlTag>::from_value(Value v) {
  // A value that does not convert to a string returns here with the cast's own error, before the
  // name is checked.
  Str text = RUNEL_TRY(runel::from_value<Str>(std::move(v)));
  MessageResult<HtmlTag> tag = HtmlTag::intern(text.view());
  if (tag.is_err()) return Err(HintedString(tag.release_error()));
  return tag.release_value();
}

Value IntoValue<HtmlTag>::into_value(HtmlTag tag) { return Value::str(tag.resolve().as_str()); }

}  // namespace runel
