// The document's metadata lists (authors, keywords) and the rule that keeps `document(..)` calls to
// the bundle target.
#pragma once

#include <string>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/datetime.h"
#include "runel/library/foundations/str.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/foundations/value.h"
#include "runel/utils/hash.h"

namespace runel {

struct Engine;

// A list of strings that may be written as one string, as a document's authors or keywords are.
// Copying costs one atomic increment per entry.
class StrList {
 public:
  StrList() = default;
  explicit StrList(std::vector<Str> items) : m_items(std::move(items)) {}

  const std::vector<Str>& items() const { return m_items; }

  void hash(StableHasher& h) const { stable_hash(h, m_items); }
  std::string debug() const;

  friend bool operator==(const StrList&, const StrList&) = default;

 private:
  std::vector<Str> m_items;
};

// A string (a one-entry list) or an array whose entries are all strings; an entry that is not
// fails with the string cast's message, any other value with the mismatch naming string and array.
template <>
struct Reflect<StrList> {
  static CastInfo input() { return Reflect<Str>::input() + Reflect<Array>::input(); }
  static CastInfo output() { return Reflect<Array>::input(); }
  static bool castable(const Value& v) { return Reflect<Str>::castable(v) || v.kind() == ValueKind::Array; }
};
template <>
struct FromValue<StrList> {
  static HintedResult<StrList> from_value(Value v);
};
// Always an array of strings, also for a list given as one string.
template <>
struct IntoValue<StrList> {
  static Value into_value(StrList v);
};

namespace document {

// A document element shown outside the bundle target: a document makes an output file of its own,
// which only a bundle can hold, so this fails at the element with a hint towards metadata rules.
SourceResult<Content> reject_outside_bundle(const Content& content, Engine& engine, StyleChain styles);

}  // namespace document

}  // namespace runel
