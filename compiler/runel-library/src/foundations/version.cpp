/*
 * Builds, reads, compares, prints and hashes versions, which are held as a flat list of unsigned
 * 32-bit components. Script values enter through the `FromValue` cast, which accepts an integer or
 * an array of integers, and `construct` joins the results into one list. Components are read by
 * position through `at` or by name through `component`, and the two treat a missing component
 * differently. Comparison reads missing components as zero too, while printing and hashing use
 * just the stored ones.
 */
#include "runel/library/foundations/version.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <span>

#include <fmt/format.h>

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/repr.h"
#include "runel/library/gen/foundations/version.gen.h"

namespace runel {

namespace {

// The unsigned 32-bit cast of one component.
HintedResult<uint32_t> component_from_value(const Value& v) {
  if (v.kind() != ValueKind::Int) return Err(CastInfo::type(types::int_).error(v));
  int64_t n = v.as<int64_t>();
  if (n < 0) return Err(HintedString(SharedString("number must be at least zero")));
  // The range is checked before the narrowing cast, which would otherwise wrap: 4294967295 passes,
  // while 4294967296 would become 0.
  if (n > int64_t{std::numeric_limits<uint32_t>::max()}) return Err(HintedString(SharedString("number too large")));
  return static_cast<uint32_t>(n);
}

}  // namespace

// Flattens integers and lists in argument order: 1 followed by the list 2, 3 gives 1.2.3. No
// arguments give a version without components.
Version Version::construct(const std::vector<VersionComponents>& args) {
  Version version;
  for (const VersionComponents& arg : args) {
    if (const uint32_t* single = std::get_if<uint32_t>(&arg.parts)) {
      version.push(*single);
      continue;
    }
    for (uint32_t c : std::get<std::vector<uint32_t>>(arg.parts)) version.push(c);
  }
  return version;
}

// Negative indices count from the end. For 1.2.3, -1 becomes 2 and reads 3, while -4 becomes -1
// and fails with the index as the caller gave it. An index past the end is no error here; it goes
// on to `get`.
MessageResult<uint32_t> Version::at(int64_t index) const {
  auto len = static_cast<int64_t>(m_components.size());
  int64_t adjusted = index;
  if (index < 0) {
    // The sum cannot overflow: `index` is negative and `len` not.
    adjusted = index + len;
    if (adjusted < 0) {
      return Err(SharedString(fmt::format("component index out of bounds (index: {}, len: {})", index, len)));
    }
  }
  return get(static_cast<uint64_t>(adjusted));
}

MessageResult<int64_t> Version::component(std::string_view name) const {
  size_t index = 0;
  if (name == "major") {
    index = 0;
  } else if (name == "minor") {
    index = 1;
  } else if (name == "patch") {
    index = 2;
  } else {
    return Err(SharedString("unknown version component"));
  }
  // Only explicit components answer: version(1).minor fails although version(1).at(1) is 0.
  if (index >= m_components.size()) return Err(SharedString("unknown version component"));
  return int64_t{m_components[index]};
}

// Compares number by number up to the longer length, so 1.2 equals 1.2.0 and 1.2 sorts before
// 1.10.
std::strong_ordering Version::cmp(const Version& other) const {
  size_t n = std::max(m_components.size(), other.m_components.size());
  for (size_t i = 0; i < n; i++) {
    if (auto order = get(i) <=> other.get(i); order != 0) return order;
  }
  return std::strong_ordering::equal;
}

std::string Version::display() const {
  std::string out;
  for (size_t i = 0; i < m_components.size(); i++) {
    if (i > 0) out += '.';
    out += std::to_string(m_components[i]);
  }
  return out;
}

SharedString Version::repr() const {
  std::vector<SharedString> parts;
  parts.reserve(m_components.size());
  for (uint32_t c : m_components) parts.emplace_back(std::to_string(c));
  return SharedString("version") + repr::repr_paren_list(parts, false).view();
}

// The count, then the components' little-endian bytes in one write.
template <class H>
void Version::hash(H& h) const {
  // The components are hashed as they lie in memory, so a big-endian target would give other
  // hashes; the build stops there instead.
  static_assert(std::endian::native == std::endian::little);
  std::span<const uint32_t> components = m_components.as_slice();
  h.write_length_prefix(components.size());
  h.write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(components.data()), components.size_bytes()));
}
// The template's body is in this source file, so a further hasher type needs its own instantiation
// here to link.
template void Version::hash(StableHasher&) const;
template void Version::hash(DynHasher&) const;

HintedResult<Value> version_field(const Version& version, std::string_view field) {
  MessageResult<int64_t> component = version.component(field);
  if (component.is_err()) return Err(HintedString(component.release_error()));
  return Value(component.release_value());
}

CastInfo Reflect<VersionComponents>::input() { return CastInfo::type(types::int_) + CastInfo::type(types::array); }

HintedResult<VersionComponents> FromValue<VersionComponents>::from_value(Value v) {
  if (v.kind() == ValueKind::Int) {
    uint32_t single = RUNEL_TRY(component_from_value(v));
    return VersionComponents{single};
  }
  if (v.kind() == ValueKind::Array) {
    std::vector<uint32_t> list;
    const Array& array = v.as<Array>();
    list.reserve(array.size());
    // The first item that does not fit ends the cast with its error. Items must be integers, so a
    // nested array is refused.
    for (const Value& item : array) list.push_back(RUNEL_TRY(component_from_value(item)));
    return VersionComponents{std::move(list)};
  }
  return Err(Reflect<VersionComponents>::input().error(v));
}

namespace version_value {

Version construct(std::vector<VersionComponents> components) { return Version::construct(components); }

// Widens the component to the signed 64-bit type that integer values use; any 32-bit unsigned
// number fits.
MessageResult<int64_t> at(Version self_, int64_t index) {
  uint32_t component = RUNEL_TRY(self_.at(index));
  return int64_t{component};
}

}  // namespace version_value

}  // namespace runel
