#include "runel/library/math/accent.h"

#include <fmt/format.h>

#include "math/chars.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/str_methods.h"
#include "runel/library/foundations/symbol_elem.h"

namespace runel {

namespace {

struct AccentRow {
  char32_t combining;
  std::u32string_view spacing[4];
};

// The first row that matches wins, so the order matters where look-alikes could overlap.
constexpr AccentRow kAccents[] = {
    {U'\u0300', {U"\u0060"}},
    {U'\u0301', {U"\u00B4"}},
    {U'\u0302', {U"\u005E", U"\u02C6"}},
    {U'\u0303', {U"\u007E", U"\u223C", U"\u02DC"}},
    {U'\u0304', {U"\u00AF"}},
    {U'\u0305', {U"\u002D", U"\u2013", U"\u203E", U"\u2212"}},
    {U'\u0306', {U"\u02D8"}},
    {U'\u0307', {U"\u002E", U"\u02D9", U"\u22C5"}},
    {U'\u0308', {U"\u00A8"}},
    {U'\u20DB', {}},
    {U'\u20DC', {}},
    {U'\u030A', {U"\u2218", U"\u25CB"}},
    {U'\u030B', {U"\u02DD"}},
    {U'\u030C', {U"\u02C7"}},
    {U'\u20D6', {U"\u2190"}},
    {U'\u20D7', {U"\u2192", U"\u27F6"}},
    {U'\u20E1', {U"\u2194", U"\u2194\uFE0E", U"\u27F7"}},
    {U'\u20D0', {U"\u21BC"}},
    {U'\u20D1', {U"\u21C0"}},
};

std::u32string decode_all(std::string_view text) {
  std::u32string out;
  size_t pos = 0;
  while (pos < text.size()) out += math_chars::decode(text, pos);
  return out;
}

// A known accent, else the text's one character; `many` is the message for any other length.
HintedResult<Accent> accent_of_text(std::string_view text, std::string_view many) {
  if (std::optional<Accent> accent = Accent::combining(text)) return *accent;
  std::optional<char32_t> c = math_chars::single(text);
  if (!c) return Err(HintedString(SharedString(many)));
  return Accent{*c};
}

}  // namespace

std::optional<Accent> Accent::combining(std::string_view text) {
  std::u32string chars = decode_all(text);
  for (const AccentRow& row : kAccents) {
    if (chars.size() == 1 && chars[0] == row.combining) return Accent{row.combining};
    for (std::u32string_view form : row.spacing) {
      if (!form.empty() && form == chars) return Accent{row.combining};
    }
  }
  return std::nullopt;
}

std::string Accent::debug() const { return fmt::format("Accent('\\u{{{:x}}}')", static_cast<uint32_t>(c)); }

CastInfo Reflect<Accent>::input() { return CastInfo::type(types::str) + CastInfo::type(types::content); }

bool Reflect<Accent>::castable(const Value& v) { return Reflect<Str>::castable(v) || Reflect<Content>::castable(v); }

HintedResult<Accent> FromValue<Accent>::from_value(Value v) {
  if (Reflect<Str>::castable(v)) {
    Str text = RUNEL_TRY(runel::from_value<Str>(std::move(v)));
    return accent_of_text(text.view(), "expected exactly one character");
  }
  if (Reflect<Content>::castable(v)) {
    Content content = RUNEL_TRY(runel::from_value<Content>(std::move(v)));
    if (!content.is<SymbolElem>()) return Err(HintedString(SharedString("expected a single-codepoint symbol")));
    return accent_of_text(unpack<SymbolElem>(content).text.view(), "expected a single-codepoint symbol");
  }
  return Err(Reflect<Accent>::input().error(v));
}

Value IntoValue<Accent>::into_value(Accent accent) { return runel::into_value<char32_t>(accent.c); }

}  // namespace runel
