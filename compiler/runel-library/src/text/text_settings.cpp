/*
 * Turns script values into text settings and back, and folds nested settings into one. A
 * from_value either tests the value's kind itself and builds its error from the type's input()
 * description, or hands the value to another type's conversion and passes that error on. Feature
 * and variation tags all go through parse_font_tag, so the tag rules stand in one place. The fold
 * functions take the inner setting first and the outer one second: sizes multiply, feature lists
 * are joined, and costs fall back to the outer value where the inner one is unset.
 */
#include "runel/library/text/text_settings.h"

#include <algorithm>
#include <cmath>

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/dict_settings.h"
#include "runel/library/foundations/repr.h"

namespace runel {

namespace {

// The named weights with their docs; the names are the fonts' (`FontWeight::name`).
struct NamedWeight {
  uint16_t value;
  std::string_view docs;

  std::string_view name() const { return FontWeight{value}.name(); }
};

constexpr NamedWeight kWeights[] = {
    {100, "Thin weight (100)."},   {200, "Extra light weight (200)."}, {300, "Light weight (300)."},
    {400, "Regular weight (400)."}, {500, "Medium weight (500)."},      {600, "Semibold weight (600)."},
    {700, "Bold weight (700)."},   {800, "Extrabold weight (800)."},   {900, "Black weight (900)."},
};

// Null means "not a weight name", both for a value that is no string and for a string that matches
// no entry. The comparison is exact, so a different case or a stray space does not match.
const NamedWeight* find_weight(const Value& v) {
  const SharedString* text = v.try_as<SharedString>();
  if (!text) return nullptr;
  for (const NamedWeight& weight : kWeights) {
    if (weight.name() == text->view()) return &weight;
  }
  return nullptr;
}

HintedString out_of_range_set() { return HintedString::new_(SharedString("stylistic set must be between 1 and 20")); }

// The hint that says which item of a feature list failed.
HintedString at_index(HintedString error, size_t index, std::string_view shown) {
  return std::move(error).and_hint(SharedString("occurred in tag at index " + std::to_string(index) + " (`" +
                                                std::string(shown) + "`)"));
}

}  // namespace

CastInfo Reflect<FontWeight>::input() {
  // The first weight seeds the union, since + needs a left operand; the loop therefore starts at
  // index 1 so that no weight is listed twice.
  CastInfo info = CastInfo::value(Value::str(kWeights[0].name()), kWeights[0].docs);
  for (size_t i = 1; i < std::size(kWeights); i++) {
    info = std::move(info) + CastInfo::value(Value::str(kWeights[i].name()), kWeights[i].docs);
  }
  return std::move(info) + CastInfo::type(types::int_);
}

// Every integer is castable because from_value clamps integers instead of rejecting them. The two
// functions must keep agreeing on what is accepted.
bool Reflect<FontWeight>::castable(const Value& v) { return v.kind() == ValueKind::Int || find_weight(v); }

HintedResult<FontWeight> FromValue<FontWeight>::from_value(Value v) {
  if (v.kind() == ValueKind::Int) {
    int64_t n = std::clamp<int64_t>(v.as<int64_t>(), 0, 65535);
    // Out-of-range integers are pulled to the nearest bound without an error: 0 becomes 100, 1000
    // becomes 900, and 450 stays 450.
    return FontWeight{static_cast<uint16_t>(std::clamp<int64_t>(n, 100, 900))};
  }
  if (const NamedWeight* weight = find_weight(v)) return FontWeight{weight->value};
  return Err(Reflect<FontWeight>::input().error(v));
}

Value IntoValue<FontWeight>::into_value(FontWeight weight) {
  std::string_view name = weight.name();
  // A weight with an empty name goes out as a plain integer. from_value takes both forms.
  if (!name.empty()) return Value::str(name);
  return Value(int64_t{weight.value});
}

HintedResult<FontStretch> FromValue<FontStretch>::from_value(Value v) {
  if (v.kind() != ValueKind::Ratio) return Err(Reflect<FontStretch>::input().error(v));
  return FontStretch::from_ratio(v.as<Ratio>().get());
}

// Resolves the inner size against the outer one: the inner em factor scales both outer parts, and
// the inner absolute part is added unscaled. In raw units, an inner 0.5em + 1 inside an outer 2em
// + 3 gives abs 1 + 0.5 * 3 = 2.5 and em 0.5 * 2 = 1.
TextSize TextSize::fold(TextSize inner, TextSize outer) {
  // Replaces NaN only, for instance from zero times infinity; an infinite result passes through
  // unchanged.
  auto finite = [](double x) { return std::isnan(x) ? 0.0 : x; };
  double em = inner.length.em.get();
  double abs = inner.length.abs.to_raw() + finite(em * outer.length.abs.to_raw());
  return TextSize{Length(Abs::raw(finite(abs)), Em(finite(em * outer.length.em.get())))};
}

HintedResult<TextSize> FromValue<TextSize>::from_value(Value v) {
  if (v.kind() != ValueKind::Length) return Err(Reflect<TextSize>::input().error(v));
  return TextSize{v.as<Length>()};
}

HintedResult<Alternates> FromValue<Alternates>::from_value(Value v) {
  if (v.kind() == ValueKind::Bool) return Alternates{v.as<bool>() ? 1u : 0u};
  // An integer must also pass the uint32_t conversion, whose own error is returned if it fails.
  if (v.kind() == ValueKind::Int) return Alternates{RUNEL_TRY(runel::from_value<uint32_t>(std::move(v)))};
  return Err(Reflect<Alternates>::input().error(v));
}

std::vector<int> StylisticSets::sets() const {
  std::vector<int> out;
  for (int set = 1; set <= 20; set++) {
    if (has(set)) out.push_back(set);
  }
  return out;
}

CastInfo Reflect<StylisticSets>::input() {
  return CastInfo::type(types::none) + CastInfo::type(types::int_) + CastInfo::type(types::array);
}

// Looks at the kind alone, so true does not promise success: the integer 25 is castable here, yet
// from_value rejects it as out of range.
bool Reflect<StylisticSets>::castable(const Value& v) {
  return v.is_none() || v.kind() == ValueKind::Int || v.kind() == ValueKind::Array;
}

HintedResult<StylisticSets> FromValue<StylisticSets>::from_value(Value v) {
  // Set n occupies bit n, so bit 0 stays clear and set 20 needs bit 20, well inside 32 bits. The
  // range check must come before the shift, because shifting by a negative amount or by 32 or more
  // is undefined.
  auto bit = [](int64_t set) -> HintedResult<uint32_t> {
    if (set < 1 || set > 20) return Err(out_of_range_set());
    return uint32_t{1} << set;
  };
  if (v.is_none()) return StylisticSets{};
  if (v.kind() == ValueKind::Int) return StylisticSets{RUNEL_TRY(bit(v.as<int64_t>()))};
  if (v.kind() == ValueKind::Array) {
    // Items are joined with OR, so order and duplicates vanish: (5, 2, 5) gives 32 | 4 = 36. An
    // empty array gives no sets, as none does, and the first bad item ends the conversion.
    StylisticSets sets;
    for (const Value& item : v.as<Array>().as_slice()) {
      int64_t set = RUNEL_TRY(runel::from_value<int64_t>(item));
      sets.bits |= RUNEL_TRY(bit(set));
    }
    return sets;
  }
  return Err(Reflect<StylisticSets>::input().error(v));
}

// The result is an array even for one set or none, in ascending order because sets() counts
// upwards.
Value IntoValue<StylisticSets>::into_value(StylisticSets sets) {
  Array array;
  for (int set : sets.sets()) array.push(Value(int64_t{set}));
  return Value(std::move(array));
}

// Checks characters first, then length, then padding. The order matters: once all bytes are known
// to be ASCII, the byte count is also the character count that the length error reports.
HintedResult<FontTag> parse_font_tag(std::string_view text) {
  for (size_t i = 0; i < text.size(); i++) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte <= 0x7e) continue;
    // Name the whole character: a non-ASCII byte starts or continues a multi-byte sequence.
    size_t start = i;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xc0) == 0x80) start--;
    size_t end = start + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) end++;
    // The slice spans a whole character, so the hint can show it. For "aé" the scan stops at index
    // 1, the end moves past the continuation byte to 3, and "é" is shown.
    return Err(HintedString::new_(SharedString("tag may contain only printable ASCII characters"))
                   .and_hint(SharedString("found invalid cluster `" +
                                          repr::repr_str(text.substr(start, end - start)).str() + "`")));
  }
  if (text.empty() || text.size() > 4) {
    return Err(HintedString::new_(SharedString("tag must be one to four characters in length"))
                   .and_hint(SharedString("found " + std::to_string(text.size()) + " characters")));
  }
  // Set once a space has been seen; from then on only spaces may follow. "ab " passes, while " ab"
  // fails at its first character and "a b" fails at the "b".
  bool padding = false;
  for (size_t i = 0; i < text.size(); i++) {
    bool space = text[i] == ' ';
    if ((space && i == 0) || (!space && padding)) {
      return Err(HintedString::new_(SharedString("spaces may only appear as padding following a tag")));
    }
    padding = padding || space;
  }
  FontTag tag;
  // Only the first text.size() bytes are overwritten. For a shorter tag the remaining bytes keep
  // the value that FontTag initialises them with.
  std::copy(text.begin(), text.end(), tag.bytes.begin());
  return tag;
}

HintedResult<FontTag> FromValue<FontTag>::from_value(Value v) {
  Str text = RUNEL_TRY(runel::from_value<Str>(std::move(v)));
  return parse_font_tag(text.view());
}

// Outer features come first and inner ones after them. Duplicate tags are kept, so the position in
// the list is what tells an inner setting from an outer one.
FontFeatures FontFeatures::fold(FontFeatures inner, FontFeatures outer) {
  outer.items.insert(outer.items.end(), inner.items.begin(), inner.items.end());
  return outer;
}

void FontFeatures::hash(StableHasher& h) const {
  // The count goes in first, so the end of this list cannot blur into whatever is hashed next.
  // Entries are hashed in list order, so reordering them changes the input to the hash.
  h.write_length_prefix(items.size());
  for (const auto& [tag, value] : items) {
    tag.hash(h);
    h.write_u32(value);
  }
}

std::string FontFeatures::debug() const {
  std::string out = "FontFeatures([";
  for (size_t i = 0; i < items.size(); i++) {
    if (i > 0) out += ", ";
    out += "(" + items[i].first.debug() + ", " + std::to_string(items[i].second) + ")";
  }
  return out + "])";
}

// An array lists tags to switch on, each with value 1; a dictionary gives each tag its own number.
// Either way the first failing entry ends the conversion, and its error names the entry's index.
HintedResult<FontFeatures> FromValue<FontFeatures>::from_value(Value v) {
  FontFeatures features;
  if (v.kind() == ValueKind::Array) {
    const Array& array = v.as<Array>();
    for (size_t i = 0; i < array.size(); i++) {
      const Value& item = array.as_slice()[i];
      auto tag = runel::from_value<FontTag>(item);
      if (tag.is_err()) {
        HintedString error = at_index(tag.release_error(), i, item.repr().view());
        const SharedString* text = item.try_as<SharedString>();
        // Catches attempts to give a value inside the list, either with an item that is no string
        // or with text such as "liga=0", and points to the dictionary form.
        if (!text || text->view().find('=') != std::string_view::npos) {
          error = std::move(error).and_hint_str("to set features with custom values, consider supplying a dictionary");
        }
        return Err(std::move(error));
      }
      features.items.emplace_back(tag.release_value(), 1);
    }
    return features;
  }
  if (v.kind() == ValueKind::Dict) {
    size_t i = 0;
    for (const auto& [key, value] : v.as<Dict>()) {
      std::string shown = repr::repr_str(key.view()).str();
      auto tag = runel::from_value<FontTag>(Value(key));
      // The index is the entry's position in the dictionary's iteration order, counted by hand
      // because the loop has no index of its own.
      if (tag.is_err()) return Err(at_index(tag.release_error(), i, shown));
      auto number = runel::from_value<uint32_t>(value);
      if (number.is_err()) return Err(at_index(number.release_error(), i, shown));
      features.items.emplace_back(tag.release_value(), number.release_value());
      i++;
    }
    return features;
  }
  return Err(Reflect<FontFeatures>::input().error(v));
}

// The result is a dictionary even if the features came from an array, so ("liga",) comes back as
// liga with value 1.
Value IntoValue<FontFeatures>::into_value(FontFeatures features) {
  Dict dict;
  for (const auto& [tag, value] : features.items) dict.insert(Str(tag.view()), Value(int64_t{value}));
  return Value(std::move(dict));
}

HintedResult<FontVariations> FromValue<FontVariations>::from_value(Value v) {
  if (v.kind() != ValueKind::Dict) return Err(Reflect<FontVariations>::input().error(v));
  FontVariations variations;
  size_t i = 0;
  for (const auto& [key, value] : v.as<Dict>()) {
    std::string shown = repr::repr_str(key.view()).str();
    auto tag = runel::from_value<FontTag>(Value(key));
    if (tag.is_err()) return Err(at_index(tag.release_error(), i, shown));
    auto number = runel::from_value<double>(value);
    if (number.is_err()) return Err(at_index(number.release_error(), i, shown));
    // The number is narrowed to float here and widened again by into_value, so 0.1 comes back as
    // roughly 0.1000000015.
    variations.items.emplace_back(tag.release_value(), static_cast<float>(number.release_value()));
    i++;
  }
  return variations;
}

Value IntoValue<FontVariations>::into_value(FontVariations variations) {
  Dict dict;
  for (const auto& [tag, value] : variations.items) dict.insert(Str(tag.view()), Value(double{value}));
  return Value(std::move(dict));
}

// Each cost is chosen on its own: an inner value wins even if it is zero, and only an unset one
// lets the outer value through.
Costs Costs::fold(Costs inner, Costs outer) {
  auto pick = [](std::optional<Ratio> in, std::optional<Ratio> out) { return in ? in : out; };
  return Costs{pick(inner.hyphenation, outer.hyphenation), pick(inner.runt, outer.runt),
               pick(inner.widow, outer.widow), pick(inner.orphan, outer.orphan)};
}

void Costs::hash(StableHasher& h) const {
  stable_hash(h, hyphenation);
  stable_hash(h, runt);
  stable_hash(h, widow);
  stable_hash(h, orphan);
}

std::string Costs::debug() const {
  return "Costs { hyphenation: " + debug_of(hyphenation) + ", runt: " + debug_of(runt) + ", widow: " +
         debug_of(widow) + ", orphan: " + debug_of(orphan) + " }";
}

HintedResult<Costs> FromValue<Costs>::from_value(Value v) {
  if (v.kind() != ValueKind::Dict) return Err(Reflect<Costs>::input().error(v));
  static constexpr std::string_view kKeys[] = {"hyphenation", "runt", "widow", "orphan"};
  // The four takes work on this local dictionary, and finish must follow them, since it judges
  // what they leave behind against the accepted keys.
  Dict dict = v.as<Dict>();
  Costs costs;
  costs.hyphenation = RUNEL_TRY(take_optional<Ratio>(dict, "hyphenation"));
  costs.runt = RUNEL_TRY(take_optional<Ratio>(dict, "runt"));
  costs.widow = RUNEL_TRY(take_optional<Ratio>(dict, "widow"));
  costs.orphan = RUNEL_TRY(take_optional<Ratio>(dict, "orphan"));
  RUNEL_TRY(dict.finish(kKeys));
  return costs;
}

// Unset costs are written as one. Reading the result back therefore gives four set costs, which no
// longer let outer values through in fold.
Value IntoValue<Costs>::into_value(Costs costs) {
  Dict dict;
  dict.insert(Str("hyphenation"), Value(costs.hyphenation.value_or(Ratio::one())));
  dict.insert(Str("runt"), Value(costs.runt.value_or(Ratio::one())));
  dict.insert(Str("widow"), Value(costs.widow.value_or(Ratio::one())));
  dict.insert(Str("orphan"), Value(costs.orphan.value_or(Ratio::one())));
  return Value(std::move(dict));
}

HintedResult<TextDir> FromValue<TextDir>::from_value(Value v) {
  Smart<Dir> dir = RUNEL_TRY(runel::from_value<Smart<Dir>>(std::move(v)));
  // The automatic direction passes unchecked; only an explicit one has to be horizontal.
  if (dir.is_custom() && !dir.custom_value().is_horizontal()) {
    return Err(HintedString::new_(SharedString("text direction must be horizontal")));
  }
  return TextDir{dir};
}

}  // namespace runel
