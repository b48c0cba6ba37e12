// The compiler's own version, and the small semantic-version parser that reads it.
//
// `version::version()` parses the built-in text once, on first use (thread-safe), and hands out a
// reference to a process-wide record that never changes. `SemVer` is a plain value owning its
// pre-release and build texts; copying it copies them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runel/utils/result.h"

namespace runel {

struct CompilerVersion {
  std::string_view text;
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t patch = 0;
};

// Where in a version text a parse failed.
enum class SemVerPart : uint8_t { Major, Minor, Patch, Pre, Build };

struct SemVerError {
  enum class Kind : uint8_t {
    Empty,            // the whole text is empty
    UnexpectedEnd,    // the text stops before `part` is complete
    UnexpectedChar,   // `ch` cannot appear where `part` was being read
    LeadingZero,      // a number (or numeric pre-release identifier) starts with 0
    Overflow,         // a version number does not fit 32 bits
    EmptyIdentifier,  // a pre-release or build identifier between dots is empty
  };

  Kind kind = Kind::Empty;
  SemVerPart part = SemVerPart::Major;
  char ch = 0;

  // A lower-case phrase such as "invalid leading zero in minor version number".
  std::string message() const;
  // The message wrapped as `Error("...")`.
  std::string debug() const;

  friend bool operator==(const SemVerError&, const SemVerError&) = default;
};

// MAJOR.MINOR.PATCH with an optional -pre.release and +build.metadata; dot-separated identifiers of
// ASCII letters, digits and '-'. Numbers have no leading zeros and fit 32 bits.
struct SemVer {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t patch = 0;
  std::string pre;
  std::string build;

  static Result<SemVer, SemVerError> parse(std::string_view text);

  friend bool operator==(const SemVer&, const SemVer&) = default;
};

namespace version {

// The running compiler's version, "0.15.0".
const CompilerVersion& version();

}  // namespace version

}  // namespace runel
