/*
 * Holds an element's attributes as a list in insertion order, merges two such lists and converts
 * them from and to dictionaries. Order counts: equality and hashing both go through the entries in
 * sequence.
 */
#include "runel/library/html/html_attrs.h"

#include <absl/container/flat_hash_set.h>

#include "runel/library/foundations/dict.h"
#include "runel/utils/debug_str.h"
#include "runel/utils/hash.h"

namespace runel {

namespace {

// Beyond this many entries the fold looks names up in a set instead of scanning.
constexpr size_t kLinearFoldLimit = 16;

}  // namespace

std::optional<SharedString> HtmlAttrs::get(HtmlAttr attr) const {
  for (const Entry& entry : m_list) {
    if (entry.first == attr) return entry.second;
  }
  return std::nullopt;
}

// Inner entries win and keep their place; outer ones are appended only for names not yet there.
// Inner `class=a` with outer `class=b, id=c` gives `class=a, id=c`.
HtmlAttrs HtmlAttrs::fold(HtmlAttrs inner, HtmlAttrs outer) {
  if (outer.empty()) return inner;
  if (inner.empty()) return outer;
  HtmlAttrs result = std::move(inner);
  result.m_list.reserve(result.size() + outer.size());
  // The sizes are added before merging: 16 entries in total are scanned, 17 go through the set.
  // Both ways must give the same list.
  if (result.size() + outer.size() <= kLinearFoldLimit) {
    for (const Entry& entry : outer) {
      // The lookup also sees outer entries appended earlier, so a name repeated in `outer` is
      // added once, with its first value.
      if (!result.get(entry.first)) result.m_list.push(entry);
    }
    return result;
  }
  absl::flat_hash_set<uint64_t> seen;
  seen.reserve(result.size() + outer.size());
  for (const Entry& entry : result) seen.insert(entry.first.id());
  for (const Entry& entry : outer) {
    // Inserting tests and marks the name in one step; `second` is true only for an id not seen
    // before.
    if (seen.insert(entry.first.id()).second) result.m_list.push(entry);
  }
  return result;
}

std::string HtmlAttrs::debug() const {
  std::string out = "HtmlAttrs [";
  for (size_t i = 0; i < m_list.size(); i++) {
    if (i > 0) out += ", ";
    out += "(" + m_list[i].first.debug() + ", " + debug_str(m_list[i].second.view()) + ")";
  }
  return out + "]";
}

void HtmlAttrs::hash(StableHasher& h) const {
  // The type's identity first, so that an empty list differs from other empty values.
  h.write_str("HtmlAttrs");
  h.write_usize(m_list.size());
  for (const Entry& entry : m_list) {
    h.write_u64(entry.first.id());
    h.write_str(entry.second.view());
  }
}

bool operator==(const HtmlAttrs& a, const HtmlAttrs& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    if (a[i].first != b[i].first || a[i].second.view() != b[i].second.view()) return false;
  }
  return true;
}

CastInfo Reflect<HtmlAttrs>::input() { return CastInfo::type(types::dictionary); }

bool Reflect<HtmlAttrs>::castable(const Value& v) { return v.kind() == ValueKind::Dict; }

// Stops at the first key that is no valid attribute name or the first value that does not convert
// to a string, and returns that error; no partial list comes out.
HintedResult<HtmlAttrs> FromValue<HtmlAttrs>::from_value(Value v) {
  if (v.kind() != ValueKind::Dict) return Err(Reflect<HtmlAttrs>::input().error(v));
  Dict dict = std::move(v).take<Dict>();
  HtmlAttrs attrs;
  for (const auto& [key, value] : dict) {
    MessageResult<HtmlAttr> attr = HtmlAttr::intern(key.view());
    if (attr.is_err()) return Err(HintedString(attr.release_error()));
    Str text = RUNEL_TRY(runel::from_value<Str>(value));
    attrs.push(attr.value(), std::move(text));
  }
  return attrs;
}

Value IntoValue<HtmlAttrs>::into_value(HtmlAttrs attrs) {
  Dict dict;
  for (const auto& [attr, value] : attrs) dict.insert(Str(attr.resolve().as_str()), Value(value));
  return Value(std::move(dict));
}

}  // namespace runel
