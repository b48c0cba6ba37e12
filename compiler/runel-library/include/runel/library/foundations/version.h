// Version: a list of unsigned 32-bit components, followed in thought by infinitely many zeros.
//
// One SharedVec of the explicit components, trailing zeros included: copying costs one atomic
// increment. Equality and ordering read 0 past the end, so version(1) equals version(1, 0);
// hashing and the text forms see only the explicit components.
#pragma once

#include <compare>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "runel/utils/hash.h"
#include "runel/utils/shared_vec.h"

namespace runel {

class Version {
 public:
  Version() = default;
  Version(std::initializer_list<uint32_t> components) : m_components(components) {}
  explicit Version(SharedVec<uint32_t> components) : m_components(std::move(components)) {}

  const SharedVec<uint32_t>& components() const { return m_components; }
  // The component at `index`, 0 past the explicit ones.
  uint32_t get(size_t index) const { return index < m_components.size() ? m_components[index] : 0; }
  void push(uint32_t component) { m_components.push(component); }

  // The explicit components in decimal, joined by ".".
  std::string display() const;

  void hash(StableHasher& h) const;

  friend bool operator==(const Version& a, const Version& b) { return a.cmp(b) == 0; }
  friend std::strong_ordering operator<=>(const Version& a, const Version& b) { return a.cmp(b); }

 private:
  std::strong_ordering cmp(const Version& other) const;

  SharedVec<uint32_t> m_components;
};

static_assert(sizeof(Version) == 8);

}  // namespace runel
