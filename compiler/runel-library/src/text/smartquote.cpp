#include "runel/library/text/smartquote.h"

#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/dict_settings.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/plain_text.h"
#include "runel/utils/debug_str.h"
#include "runel/utils/graphemes.h"

namespace runel {

namespace {

// The byte length of the first cluster of a non-empty text; one code point when ICU cannot say.
size_t first_cluster(std::string_view text) {
  if (size_t len = graphemes::first_cluster_len(text)) return len;
  size_t end = 1;
  while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) end++;
  return end;
}

HintedResult<SmartQuoteSet> set_from_text(const Str& text) {
  std::string_view rest = text;
  size_t count = 0;
  size_t first_len = 0;
  while (!rest.empty()) {
    size_t len = first_cluster(rest);
    if (count == 0) first_len = len;
    rest.remove_prefix(len);
    count++;
  }
  if (count != 2) {
    return Err(HintedString(
        SharedString(fmt::format("expected 2 characters, found {} character{}", count, count >= 2 ? "s" : ""))));
  }
  std::string_view view = text;
  return SmartQuoteSet{SharedString(view.substr(0, first_len)), SharedString(view.substr(first_len))};
}

HintedResult<SmartQuoteSet> set_from_array(const Array& items) {
  if (items.size() != 2) {
    return Err(HintedString(SharedString(
        fmt::format("expected 2 quotes, found {} quote{}", items.size(), items.size() >= 2 ? "s" : ""))));
  }
  Str open = RUNEL_TRY(from_value<Str>(*items.at(0)));
  Str close = RUNEL_TRY(from_value<Str>(*items.at(1)));
  return SmartQuoteSet{std::move(open), std::move(close)};
}

bool is_text(const Value& v) { return v.kind() == ValueKind::Str || v.kind() == ValueKind::Symbol; }

constexpr std::string_view kDictKeys[] = {"double", "single"};

HintedResult<SmartQuoteDict> dict_from_dict(Dict dict) {
  std::optional<Smart<SmartQuoteSet>> double_ = RUNEL_TRY(take_optional<Smart<SmartQuoteSet>>(dict, "double"));
  std::optional<Smart<SmartQuoteSet>> single = RUNEL_TRY(take_optional<Smart<SmartQuoteSet>>(dict, "single"));
  RUNEL_TRY(dict.finish(kDictKeys));
  return SmartQuoteDict{double_.value_or(Smart<SmartQuoteSet>()), single.value_or(Smart<SmartQuoteSet>())};
}

}  // namespace

void SmartQuoteSet::hash(StableHasher& h) const {
  open.hash(h);
  close.hash(h);
}

std::string SmartQuoteSet::debug() const {
  return "SmartQuoteSet { open: " + debug_str(open) + ", close: " + debug_str(close) + " }";
}

void SmartQuoteDict::hash(StableHasher& h) const {
  double_.hash(h);
  single.hash(h);
}

std::string SmartQuoteDict::debug() const {
  return "SmartQuoteDict { double: " + debug_of(double_) + ", single: " + debug_of(single) + " }";
}

CastInfo Reflect<SmartQuoteSet>::input() { return CastInfo::type(types::array) + CastInfo::type(types::str); }

bool Reflect<SmartQuoteSet>::castable(const Value& v) { return v.kind() == ValueKind::Array || is_text(v); }

HintedResult<SmartQuoteSet> FromValue<SmartQuoteSet>::from_value(Value v) {
  if (is_text(v)) return set_from_text(RUNEL_TRY(runel::from_value<Str>(std::move(v))));
  if (v.kind() == ValueKind::Array) return set_from_array(v.as<Array>());
  return Err(Reflect<SmartQuoteSet>::input().error(v));
}

Value IntoValue<SmartQuoteSet>::into_value(SmartQuoteSet v) {
  return Value(Array{Value(std::move(v.open)), Value(std::move(v.close))});
}

CastInfo Reflect<SmartQuoteDict>::input() {
  return CastInfo::type(types::dictionary) + CastInfo::type(types::array) + CastInfo::type(types::str);
}

bool Reflect<SmartQuoteDict>::castable(const Value& v) {
  return v.kind() == ValueKind::Dict || Reflect<SmartQuoteSet>::castable(v);
}

HintedResult<SmartQuoteDict> FromValue<SmartQuoteDict>::from_value(Value v) {
  if (Reflect<SmartQuoteSet>::castable(v)) {
    SmartQuoteSet double_ = RUNEL_TRY(runel::from_value<SmartQuoteSet>(std::move(v)));
    return SmartQuoteDict{Smart<SmartQuoteSet>::custom(std::move(double_)), Smart<SmartQuoteSet>()};
  }
  if (v.kind() == ValueKind::Dict) return dict_from_dict(std::move(v).take<Dict>());
  return Err(Reflect<SmartQuoteDict>::input().error(v));
}

Value IntoValue<SmartQuoteDict>::into_value(SmartQuoteDict v) {
  Dict dict;
  dict.insert(Str("double"), runel::into_value(std::move(v.double_)));
  dict.insert(Str("single"), runel::into_value(std::move(v.single)));
  return Value(std::move(dict));
}

namespace {

void write_quote(const Content& content, std::string& out) {
  out += unpack<SmartQuoteElem>(content).double_with(StyleChain()) ? '"' : '\'';
}
const PlainTextImpl kQuotePlainText{write_quote};

}  // namespace

const void* SmartQuoteElem::capability_table(Capability) { return &kQuotePlainText; }

}  // namespace runel
