/*
 * Maps stroke and fill-rule options and dash patterns between runtime values and their C++ types.
 * The three option enums each lean on one table, which serves the names, the cast descriptions and
 * the casts alike. A dash pattern arrives as a pattern name, an array or a dictionary and becomes
 * a list of entries plus a phase, where an entry is a length or a marker for the stroke's own
 * thickness. Lengths may still depend on styles at that stage; `resolve` turns them into absolute
 * ones. Printing and hashing are templates, instantiated at the end for the concrete entry types.
 */
#include "runel/library/visualize/dash.h"

#include <array>
#include <iterator>

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/repr.h"
#include "runel/library/foundations/str_options.h"
#include "runel/library/foundations/styles.h"

namespace runel {

namespace {

// The functions below read this table for the name, the debug name, the description and the cast
// of a cap, so a new enumerator needs its row here before any of them can deal with it.
constexpr StrOption<LineCap> kCaps[] = {
    {LineCap::Butt, "butt", "Butt", "Square stroke cap with the edge at the stroke's end point."},
    {LineCap::Round, "round", "Round", "Circular stroke cap centered at the stroke's end point."},
    {LineCap::Square, "square", "Square", "Square stroke cap centered at the stroke's end point."},
};

constexpr StrOption<LineJoin> kJoins[] = {
    {LineJoin::Miter, "miter", "Miter",
     "Segments are joined with sharp edges. Sharp bends exceeding the miter limit are bevelled instead."},
    {LineJoin::Round, "round", "Round", "Segments are joined with circular corners."},
    {LineJoin::Bevel, "bevel", "Bevel",
     "Segments are joined with a bevel (a straight edge connecting the butts of the joined segments)."},
};

constexpr StrOption<FillRule> kFillRules[] = {
    {FillRule::NonZero, "non-zero", "NonZero",
     "Specifies that \"inside\" is computed by a non-zero sum of signed edge crossings."},
    {FillRule::EvenOdd, "even-odd", "EvenOdd",
     "Specifies that \"inside\" is computed by an odd number of edge crossings."},
};

// A named pattern's entries: a length in points, or 0 for the marker.
struct NamedPattern {
  std::string_view name;
  std::string_view docs;
  // Only the first `count` entries belong to the pattern. The unused ones are zero, the same value
  // as the marker, so a reader that ran over the whole array would add dots: "dashed" holds 3, 3,
  // 0, 0 with a count of 2.
  std::array<double, 4> entries;
  size_t count;
};

// Zero can stand for the marker because no named pattern has a segment of zero length. It is
// compared exactly, which works as the table stores this same constant.
constexpr double kDot = 0;

// The second column spells out the same pattern as the numbers, for the cast description, so the
// two have to be changed together. The table must keep at least one row, since the cast
// description starts from the first.
constexpr NamedPattern kNamedPatterns[] = {
    {"solid", "{()}", {}, 0},
    {"dotted", "{(\"dot\", 2pt)}", {kDot, 2}, 2},
    {"densely-dotted", "{(\"dot\", 1pt)}", {kDot, 1}, 2},
    {"loosely-dotted", "{(\"dot\", 4pt)}", {kDot, 4}, 2},
    {"dashed", "{(3pt, 3pt)}", {3, 3}, 2},
    {"densely-dashed", "{(3pt, 2pt)}", {3, 2}, 2},
    {"loosely-dashed", "{(3pt, 6pt)}", {3, 6}, 2},
    {"dash-dotted", "{(3pt, 2pt, \"dot\", 2pt)}", {3, 2, kDot, 2}, 4},
    {"densely-dash-dotted", "{(3pt, 1pt, \"dot\", 1pt)}", {3, 1, kDot, 1}, 4},
    {"loosely-dash-dotted", "{(3pt, 4pt, \"dot\", 4pt)}", {3, 4, kDot, 4}, 4},
};

constexpr std::string_view kDashKeys[] = {"array", "phase"};

// Converts the items in order and returns the error of the first one that is neither a length nor
// "dot", dropping what was read before it. An empty array gives an empty list, the same as
// "solid".
HintedResult<std::vector<DashLength<Length>>> entries_from_array(const Array& array) {
  std::vector<DashLength<Length>> entries;
  entries.reserve(array.size());
  for (const Value& item : array) entries.push_back(RUNEL_TRY(from_value<DashLength<Length>>(item)));
  return entries;
}

// Two overloads, one for wrapped entries and one for bare absolute lengths, let the single `debug`
// template below serve both element types.
template <class T>
std::string debug_entry(const DashLength<T>& entry) {
  return entry.is_line_width() ? "LineWidth" : "Length(" + entry.get().debug() + ")";
}
std::string debug_entry(Abs entry) { return entry.debug(); }

// The tag written first keeps the marker apart from a length, whatever that length hashes to. Bare
// absolute lengths have a single case and so carry no tag.
template <class T>
void hash_entry(StableHasher& h, const DashLength<T>& entry) {
  h.write_usize(entry.is_line_width() ? 0 : 1);
  if (!entry.is_line_width()) entry.get().hash(h);
}
void hash_entry(StableHasher& h, Abs entry) { entry.hash(h); }

}  // namespace

std::string_view name_of(LineCap cap) { return str_option_of(kCaps, cap).name; }
std::string_view name_of(LineJoin join) { return str_option_of(kJoins, join).name; }
std::string_view name_of(FillRule rule) { return str_option_of(kFillRules, rule).name; }
std::string_view debug_name(LineCap cap) { return str_option_of(kCaps, cap).debug; }
std::string_view debug_name(LineJoin join) { return str_option_of(kJoins, join).debug; }
std::string_view debug_name(FillRule rule) { return str_option_of(kFillRules, rule).debug; }

CastInfo Reflect<LineCap>::input() { return str_options_input(kCaps); }
bool Reflect<LineCap>::castable(const Value& v) { return find_str_option(kCaps, v) != nullptr; }
HintedResult<LineCap> FromValue<LineCap>::from_value(Value v) {
  return str_option_from_value(kCaps, v);
}

CastInfo Reflect<LineJoin>::input() { return str_options_input(kJoins); }
bool Reflect<LineJoin>::castable(const Value& v) { return find_str_option(kJoins, v) != nullptr; }
HintedResult<LineJoin> FromValue<LineJoin>::from_value(Value v) {
  return str_option_from_value(kJoins, v);
}

CastInfo Reflect<FillRule>::input() { return str_options_input(kFillRules); }
bool Reflect<FillRule>::castable(const Value& v) { return find_str_option(kFillRules, v) != nullptr; }
HintedResult<FillRule> FromValue<FillRule>::from_value(Value v) {
  return str_option_from_value(kFillRules, v);
}

// Dash lengths

CastInfo Reflect<DashLength<Length>>::input() {
  return CastInfo::value(Value::str("dot"), "The stroke's thickness.") + CastInfo::type(types::length);
}

// Has to accept exactly what `from_value` below accepts: any length, and among strings just "dot".
bool Reflect<DashLength<Length>>::castable(const Value& v) {
  return v.kind() == ValueKind::Length || (v.kind() == ValueKind::Str && v.as<Str>().view() == "dot");
}

HintedResult<DashLength<Length>> FromValue<DashLength<Length>>::from_value(Value v) {
  if (v.kind() == ValueKind::Length) return DashLength<Length>::length(v.as<Length>());
  if (v.kind() == ValueKind::Str && v.as<Str>().view() == "dot") return DashLength<Length>::line_width();
  return Err(Reflect<DashLength<Length>>::input().error(v));
}

Value IntoValue<DashLength<Length>>::into_value(DashLength<Length> entry) {
  if (entry.is_line_width()) return Value::str("dot");
  return Value(entry.get());
}

// Dash patterns

std::optional<DashPattern<>> named_dash_pattern(std::string_view name) {
  // An exact, case-sensitive search. "Dashed" finds nothing, and the caller then reports a cast
  // error.
  for (const NamedPattern& named : kNamedPatterns) {
    if (named.name != name) continue;
    DashPattern<> pattern;
    pattern.array.reserve(named.count);
    for (size_t i = 0; i < named.count; i++) {
      double pt = named.entries[i];
      // For "dash-dotted" the entries 3, 2, 0, 2 become 3pt, 2pt, the line width and 2pt.
      pattern.array.push_back(pt == kDot ? DashLength<Length>::line_width()
                                         : DashLength<Length>::length(Length(Abs::pt(pt))));
    }
    return pattern;
  }
  return std::nullopt;
}

CastInfo Reflect<DashPattern<>>::input() {
  // Seeded with the first row because the description is built by adding to an existing one; the
  // loop therefore starts at 1.
  CastInfo info = CastInfo::value(Value::str(kNamedPatterns[0].name), kNamedPatterns[0].docs);
  for (size_t i = 1; i < std::size(kNamedPatterns); i++) {
    info = std::move(info) + CastInfo::value(Value::str(kNamedPatterns[i].name), kNamedPatterns[i].docs);
  }
  return std::move(info) + CastInfo::type(types::array) + CastInfo::type(types::dictionary);
}

bool Reflect<DashPattern<>>::castable(const Value& v) {
  // Arrays and dictionaries are judged by kind alone, so a value that passes here can still fail
  // in `from_value` on a bad entry or key.
  if (v.kind() == ValueKind::Array || v.kind() == ValueKind::Dict) return true;
  return v.kind() == ValueKind::Str && named_dash_pattern(v.as<Str>().view()).has_value();
}

HintedResult<DashPattern<>> FromValue<DashPattern<>>::from_value(Value v) {
  switch (v.kind()) {
    case ValueKind::Str:
      if (auto named = named_dash_pattern(v.as<Str>().view())) return std::move(*named);
      break;
    case ValueKind::Array: return DashPattern<>{RUNEL_TRY(entries_from_array(v.as<Array>())), Length()};
    case ValueKind::Dict: {
      // The dictionary is taken over by value because reading it removes its keys.
      Dict dict = std::move(v).take<Dict>();
      // "array" is required, while "phase" may be left out and then stays at the zero length given
      // to the pattern below.
      Value array = RUNEL_TRY(dict.take("array"));
      if (array.kind() != ValueKind::Array) return Err(CastInfo::type(types::array).error(array));
      DashPattern<> pattern{RUNEL_TRY(entries_from_array(array.as<Array>())), Length()};
      if (std::optional<Value> phase = dict.remove("phase")) pattern.phase = RUNEL_TRY(runel::from_value<Length>(*phase));
      // Comes after both keys have been removed, so what is left to judge are the keys nobody
      // asked for.
      RUNEL_TRY(dict.finish(kDashKeys));
      return pattern;
    }
    default: break;
  }
  return Err(Reflect<DashPattern<>>::input().error(v));
}

// The result is a dictionary even if the pattern came from a name or an array. "dashed" comes back
// as an array of 3pt and 3pt with a zero phase.
Value IntoValue<DashPattern<>>::into_value(DashPattern<> pattern) {
  Array array;
  for (const DashLength<Length>& entry : pattern.array) array.push(runel::into_value(entry));
  Dict dict;
  dict.insert(Str("array"), Value(std::move(array)));
  dict.insert(Str("phase"), Value(pattern.phase));
  return Value(std::move(dict));
}

// Line-width markers pass through unresolved, as the thickness is not known here; lengths and the
// phase are resolved against the styles. The constraint limits this to patterns whose lengths are
// still unresolved.
template <class T, class DL>
DashPattern<Abs, DashLength<Abs>> DashPattern<T, DL>::resolve(StyleChain styles) const
  requires std::same_as<T, Length>
{
  DashPattern<Abs, DashLength<Abs>> resolved;
  resolved.array.reserve(array.size());
  for (const DashLength<Length>& entry : array) {
    resolved.array.push_back(entry.is_line_width() ? DashLength<Abs>::line_width()
                                                   : DashLength<Abs>::length(entry.get().resolve(styles)));
  }
  resolved.phase = phase.resolve(styles);
  return resolved;
}

template <class T, class DL>
SharedString DashPattern<T, DL>::repr() const
  requires std::same_as<T, Length>
{
  SharedString out("(array: (");
  for (size_t i = 0; i < array.size(); i++) {
    if (i > 0) out.push_str(", ");
    // Both branches give a view into a temporary string. The temporaries live until the end of the
    // full expression, so the text is copied into `out` before they go.
    out.push_str(array[i].is_line_width() ? SharedString("\"dot\"").view() : array[i].get().repr().view());
  }
  out.push_str("), phase: ");
  out.push_str(phase.repr().view());
  out.push_str(")");
  return out;
}

template <class T, class DL>
std::string DashPattern<T, DL>::debug() const {
  std::string out = "DashPattern { array: [";
  for (size_t i = 0; i < array.size(); i++) {
    if (i > 0) out += ", ";
    out += debug_entry(array[i]);
  }
  return out + "], phase: " + phase.debug() + " }";
}

template <class T, class DL>
void DashPattern<T, DL>::hash(StableHasher& h) const {
  // The length prefix marks where the entries end and the phase begins, so patterns with different
  // numbers of entries do not feed the hasher the same sequence.
  h.write_length_prefix(array.size());
  for (const DL& entry : array) hash_entry(h, entry);
  phase.hash(h);
}

// Member by member, not the whole class: some compilers instantiate a class's members whose
// constraints fail too.
template DashPattern<Abs, DashLength<Abs>> DashPattern<Length, DashLength<Length>>::resolve(StyleChain) const;
template SharedString DashPattern<Length, DashLength<Length>>::repr() const;
template std::string DashPattern<Length, DashLength<Length>>::debug() const;
template void DashPattern<Length, DashLength<Length>>::hash(StableHasher&) const;
template std::string DashPattern<Abs, DashLength<Abs>>::debug() const;
template void DashPattern<Abs, DashLength<Abs>>::hash(StableHasher&) const;
template std::string DashPattern<Abs, Abs>::debug() const;
template void DashPattern<Abs, Abs>::hash(StableHasher&) const;

}  // namespace runel
