#include "runel/syntax/package.h"

#include <string>

#include "runel/utils/hash.h"

namespace runel {

SharedString PackageVersion::fmt() const {
  SharedString out(std::to_string(major));
  out.push('.');
  out.push_str(std::to_string(minor));
  out.push('.');
  out.push_str(std::to_string(patch));
  return out;
}

void PackageVersion::hash(StableHasher& h) const {
  h.write_u32(major);
  h.write_u32(minor);
  h.write_u32(patch);
}

SharedString PackageSpec::fmt() const {
  SharedString out("@");
  out.push_str(namespace_);
  out.push('/');
  out.push_str(name);
  out.push(':');
  out.push_str(version.fmt());
  return out;
}

void PackageSpec::hash(StableHasher& h) const {
  h.write_str(namespace_);
  h.write_str(name);
  version.hash(h);
}

}  // namespace runel

size_t std::hash<runel::PackageSpec>::operator()(const runel::PackageSpec& spec) const noexcept {
  size_t seed = std::hash<std::string_view>()(spec.namespace_);
  auto mix = [&seed](size_t v) { seed ^= v + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
  mix(std::hash<std::string_view>()(spec.name));
  mix(spec.version.major);
  mix(spec.version.minor);
  mix(spec.version.patch);
  return seed;
}
