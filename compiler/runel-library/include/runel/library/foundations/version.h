// Version: a list of unsigned 32-bit components, followed in thought by infinitely many zeros.
//
// One SharedVec of the explicit components, trailing zeros included: copying costs one atomic
// increment. Equality and ordering read 0 past the end, so version(1) equals version(1, 0);
// hashing, the text forms and negative indices see only the explicit components. A version is never
// changed once shared, so any thread may read it.
#pragma once

#include <compare>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/value.h"
#include "runel/utils/hash.h"
#include "runel/utils/relocatable.h"
#include "runel/utils/shared_string.h"
#include "runel/utils/shared_vec.h"

namespace runel {

// One argument of the constructor: a single component (from an integer) or the components of an
// array, in order.
struct VersionComponents {
  std::variant<uint32_t, std::vector<uint32_t>> parts;
};

class Version {
 public:
  Version() = default;
  Version(std::initializer_list<uint32_t> components) : m_components(components) {}
  explicit Version(SharedVec<uint32_t> components) : m_components(std::move(components)) {}

  // The arguments' components in order, lists flattened one level; no arguments give the empty
  // version.
  static Version construct(const std::vector<VersionComponents>& args);

  const SharedVec<uint32_t>& components() const { return m_components; }
  // The component at `index`, 0 past the explicit ones.
  uint32_t get(size_t index) const { return index < m_components.size() ? m_components[index] : 0; }
  void push(uint32_t component) { m_components.push(component); }

  // The component at a position, 0 past the explicit ones. A negative index counts back from the
  // last explicit component and fails with "component index out of bounds (index: -3, len: 2)" when
  // it reaches before the first.
  MessageResult<uint32_t> at(int64_t index) const;
  // `major`, `minor` or `patch` when the version gives that component explicitly; every other
  // name fails with "unknown version component".
  MessageResult<int64_t> component(std::string_view name) const;

  // The explicit components in decimal, joined by ".".
  std::string display() const;
  // The source-code form: version(1, 2, 3), version().
  SharedString repr() const;

  template <class H>
  void hash(H& h) const;

  friend bool operator==(const Version& a, const Version& b) { return a.cmp(b) == 0; }
  friend std::strong_ordering operator<=>(const Version& a, const Version& b) { return a.cmp(b); }

 private:
  std::strong_ordering cmp(const Version& other) const;

  SharedVec<uint32_t> m_components;
};

template <>
inline constexpr bool kTriviallyRelocatable<Version> = true;

static_assert(sizeof(Version) == 8);

// A field of a version value: `Version::component` as an integer value.
HintedResult<Value> version_field(const Version& version, std::string_view field);

// An integer is one component, an array gives one component per item; both fail for a negative
// number ("number must be at least zero") or one above 4294967295 ("number too large"), an array
// at its first item that fails. Any other value fails with the mismatch naming integer and array.
template <>
struct Reflect<VersionComponents> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return v.kind() == ValueKind::Int || v.kind() == ValueKind::Array; }
};
template <>
struct FromValue<VersionComponents> {
  static HintedResult<VersionComponents> from_value(Value v);
};

}  // namespace runel
