// PackageVersion and PackageSpec: the identity of a package, as it roots the paths of package files.
// VersionBound: the lowest version a package accepts, as its manifest writes it.
//
// Plain values. A version is three numbers; a specifier adds two SharedStrings, so a copy costs at
// most two atomic increments. Nothing here changes after construction; any thread may read them.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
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

// A version with its trailing components left open: "0.15" stands for every 0.15.x. A bound read
// from text never has a patch without a minor.
struct VersionBound {
  uint32_t major = 0;
  std::optional<uint32_t> minor;
  std::optional<uint32_t> patch;

  // One to three "."-separated numbers, written as in PackageVersion. An empty piece is malformed,
  // not absent: "1." fails on its minor.
  static Result<VersionBound, SharedString> from_str(std::string_view text);

  // Only the components present: "0", "0.15", "0.15.2".
  SharedString fmt() const;
  // The major, then minor and patch as optionals.
  void hash(StableHasher& h) const;

  friend bool operator==(const VersionBound&, const VersionBound&) = default;
};

// Whether `version` is `bound` or newer, looking only at the components the bound has: "0.15" is
// met by 0.15.0 and 0.16.0, not by 0.14.9.
bool meets_minimum(const PackageVersion& version, const VersionBound& bound);

// A package's namespace and name without its version: what stays the same across its releases.
struct VersionlessPackageSpec {
  SharedString namespace_;
  SharedString name;

  // "@" namespace "/" name.
  SharedString fmt() const;
  // Namespace text, then name text.
  void hash(StableHasher& h) const;

  friend bool operator==(const VersionlessPackageSpec&, const VersionlessPackageSpec&) = default;
};

struct PackageSpec {
  SharedString namespace_;
  SharedString name;
  PackageVersion version;

  // "@" namespace "/" name ":" version, nothing trimmed; the error message names the first fault.
  static Result<PackageSpec, SharedString> from_str(std::string_view text);

  // The same namespace and name, sharing their texts.
  VersionlessPackageSpec versionless() const { return {namespace_, name}; }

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
