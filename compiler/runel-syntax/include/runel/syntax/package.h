// PackageVersion and PackageSpec: the identity of a package, as it roots the paths of package files.
//
// Plain values. A version is three numbers; a specifier adds two SharedStrings, so a copy costs at
// most two atomic increments. Nothing here changes after construction; any thread may read them.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "runel/utils/result.h"
#include "runel/utils/shared_string.h"

namespace runel {

class StableHasher;

struct PackageVersion {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t patch = 0;

  // Three "."-separated numbers, each an optional "+" and decimal digits within 32 bits. The error
  // message names the part that is missing or malformed.
  static Result<PackageVersion, SharedString> from_str(std::string_view text);

  // "1.2.3".
  SharedString fmt() const;
  // The three numbers as u32 each.
  void hash(StableHasher& h) const;

  friend bool operator==(const PackageVersion&, const PackageVersion&) = default;
  friend auto operator<=>(const PackageVersion&, const PackageVersion&) = default;
};

struct PackageSpec {
  SharedString namespace_;
  SharedString name;
  PackageVersion version;

  // "@" namespace "/" name ":" version, nothing trimmed; the error message names the first fault.
  static Result<PackageSpec, SharedString> from_str(std::string_view text);

  // "@" namespace "/" name ":" version.
  SharedString fmt() const;
  // Namespace text, name text, then the version.
  void hash(StableHasher& h) const;

  friend bool operator==(const PackageSpec&, const PackageSpec&) = default;
};

}  // namespace runel

template <>
struct std::hash<runel::PackageSpec> {
  size_t operator()(const runel::PackageSpec& spec) const noexcept;
};
