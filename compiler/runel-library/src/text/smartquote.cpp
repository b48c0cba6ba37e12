#include "runel/library/text/smartquote.h"

#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "foundations/elem_fields.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/dict_settings.h"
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

template <class T>
void hash_smart(StableHasher& h, const Smart<T>& value) {
  h.write_u8(value.is_custom() ? 1 : 0);
  if (value.is_custom()) value.custom_value().hash(h);
}

template <class T>
std::string debug_smart(const Smart<T>& value) {
  return value.is_auto() ? "Auto" : "Custom(" + value.custom_value().debug() + ")";
}

std::string debug_bool(const std::optional<bool>& value) {
  if (!value) return "None";
  return *value ? "Some(true)" : "Some(false)";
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
  hash_smart(h, double_);
  hash_smart(h, single);
}

std::string SmartQuoteDict::debug() const {
  return "SmartQuoteDict { double: " + debug_smart(double_) + ", single: " + debug_smart(single) + " }";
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

bool true_default() { return true; }
bool false_default() { return false; }
Smart<SmartQuoteDict> quotes_default() { return Smart<SmartQuoteDict>::auto_(); }

using Double = elem_fields::Settable<SmartQuoteElem, bool, &SmartQuoteElem::double_, 0, true_default>;
using Enabled = elem_fields::Settable<SmartQuoteElem, bool, &SmartQuoteElem::enabled, 1, true_default>;
using Alternative = elem_fields::Settable<SmartQuoteElem, bool, &SmartQuoteElem::alternative, 2, false_default>;
using Quotes = elem_fields::Settable<SmartQuoteElem, Smart<SmartQuoteDict>, &SmartQuoteElem::quotes, 3, quotes_default>;

constexpr std::string_view kSource = "text/smartquote";

const FieldVtable kFields[] = {
    elem_fields::settable_vtable<Double>("double", "Whether this should be a double quote.", kSource,
                                         "SmartQuoteElem::double"),
    elem_fields::settable_vtable<Enabled>("enabled",
                                          "Whether smart quotes are enabled.\n\n"
                                          "A single quote can also be kept dumb by escaping it with a backslash.\n\n"
                                          "```example\n"
                                          "#set smartquote(enabled: false)\n\n"
                                          "These are \"dumb\" quotes.\n"
                                          "```",
                                          kSource, "SmartQuoteElem::enabled"),
    elem_fields::settable_vtable<Alternative>("alternative",
                                              "Whether to use alternative quotes.\n\n"
                                              "Does nothing for languages that have no alternative quotes, or when\n"
                                              "explicit quotes were set.\n\n"
                                              "```example\n"
                                              "#set text(lang: \"de\")\n"
                                              "#set smartquote(alternative: true)\n\n"
                                              "Sie sagte: \"Hallo\".\n"
                                              "```",
                                              kSource, "SmartQuoteElem::alternative"),
    elem_fields::settable_vtable<Quotes>("quotes",
                                         "The quotes to use.\n\n"
                                         "- When set to `{auto}`, the quotes of the text language are used.\n"
                                         "  This is the default.\n"
                                         "- Custom quotes can be given as a string of two characters (the\n"
                                         "  opening and closing double quote; characters are grapheme clusters),\n"
                                         "  as an array of the opening and closing double quotes, or as a\n"
                                         "  dictionary of double and single quotes, each given as `{auto}`, a\n"
                                         "  string or an array.\n\n"
                                         "```example\n"
                                         "#set smartquote(quotes: \"<>\")\n"
                                         "\"Pointed\" quotes.\n"
                                         "```",
                                         kSource, "SmartQuoteElem::quotes"),
};

void write_quote(const Content& content, std::string& out) {
  out += unpack<SmartQuoteElem>(content).double_in(StyleChain()) ? '"' : '\'';
}
const PlainTextImpl kPlainText{write_quote};

const void* capability(u128 type_id) {
  if (type_id == type_id_of(Capability::PlainText)) return &kPlainText;
  return nullptr;
}

const ContentVtable kVtable{
    .name = "smartquote",
    .title = "Smartquote",
    .docs = "A language-aware quote that reacts to its context.\n\n"
            "Automatically turns into an appropriate opening or closing quote based on\n"
            "the active @text.lang[text language].\n\n"
            "# Example\n"
            "```example\n"
            "\"Plain English quotes.\"\n\n"
            "#set text(lang: \"de\")\n"
            "\"Deutsche Anführungszeichen.\"\n\n"
            "#set text(lang: \"fr\")\n"
            "\"Guillemets français.\"\n"
            "```\n\n"
            "# Syntax\n"
            "The normal quote characters `'` and `\"` are the dedicated syntax for smart quotes.",
    .source_path = kSource,
    .type_name = "SmartQuoteElem",
    .keywords = {},
    .fields = kFields,
    .capability = capability,
    .drop = elem_entries::drop<SmartQuoteElem>,
    .clone = elem_entries::clone<SmartQuoteElem>,
    .hash = elem_entries::hash<SmartQuoteElem>,
    .debug = elem_entries::debug<SmartQuoteElem>,
};

}  // namespace

const ContentVtable& SmartQuoteElem::vtable() { return kVtable; }

bool SmartQuoteElem::double_in(StyleChain styles) const { return Double::resolve(double_, styles); }
bool SmartQuoteElem::enabled_in(StyleChain styles) const { return Enabled::resolve(enabled, styles); }
bool SmartQuoteElem::alternative_in(StyleChain styles) const { return Alternative::resolve(alternative, styles); }
Smart<SmartQuoteDict> SmartQuoteElem::quotes_in(StyleChain styles) const { return Quotes::resolve(quotes, styles); }

void SmartQuoteElem::hash(StableHasher& h) const {
  for (const std::optional<bool>* flag : {&double_, &enabled, &alternative}) {
    h.write_u8(flag->has_value() ? 1 : 0);
    if (*flag) h.write_u8(**flag ? 1 : 0);
  }
  h.write_u8(quotes ? 1 : 0);
  if (quotes) hash_smart(h, *quotes);
}

std::string SmartQuoteElem::debug() const {
  std::string out = "SmartQuoteElem { double: " + debug_bool(double_) + ", enabled: " + debug_bool(enabled) +
                    ", alternative: " + debug_bool(alternative) + ", quotes: ";
  out += quotes ? "Some(" + debug_smart(*quotes) + ")" : "None";
  out += " }";
  return out;
}

}  // namespace runel
