/*
 * Parses semantic versions strictly from left to right and exposes the compiler's own version.
 * SemVer::parse drives a Parser, a cursor over the text whose methods either advance past what
 * they accept or return an error naming the version part at fault. SemVerError turns that into a
 * message, and version() parses the built-in text once and ends the process if it is malformed.
 */
#include "runel/utils/version.h"

#include <fmt/format.h>

#include "runel/utils/debug_str.h"
#include "runel/utils/fatal.h"
#include "version_internal.h"

namespace runel {

namespace {

constexpr std::string_view kVersionText = "0.15.0";

std::string_view part_name(SemVerPart part) {
  switch (part) {
    case SemVerPart::Major: return "major version number";
    case SemVerPart::Minor: return "minor version number";
    case SemVerPart::Patch: return "patch version number";
    case SemVerPart::Pre: return "pre-release identifier";
    case SemVerPart::Build: return "build metadata";
  }
  return "version";
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ident_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Holds a view of the input, so the text must outlive the parser. The position never passes the
// end of the text, and peek() may be called only when at_end() is false.
class Parser {
 public:
  explicit Parser(std::string_view text) : m_text(text) {}

  bool at_end() const { return m_pos == m_text.size(); }
  char peek() const { return m_text[m_pos]; }
  bool eat(char c) {
    if (at_end() || peek() != c) return false;
    m_pos++;
    return true;
  }

  // Describes the current position: running out of text and meeting a wrong character are
  // different kinds, and the character is carried along for the message.
  SemVerError error(SemVerPart part) const {
    if (at_end()) return {SemVerError::Kind::UnexpectedEnd, part, 0};
    return {SemVerError::Kind::UnexpectedChar, part, peek()};
  }

  Result<uint32_t, SemVerError> number(SemVerPart part) {
    if (at_end() || !is_digit(peek())) return Err(error(part));
    // A lone "0" is a valid number, while "01" is refused at its first digit.
    if (peek() == '0' && m_pos + 1 < m_text.size() && is_digit(m_text[m_pos + 1])) {
      return Err(SemVerError{SemVerError::Kind::LeadingZero, part, 0});
    }
    uint64_t value = 0;
    while (!at_end() && is_digit(peek())) {
      value = value * 10 + static_cast<uint64_t>(peek() - '0');
      // Checked after each digit, so the value before the multiplication is at most UINT32_MAX and
      // the 64-bit arithmetic cannot wrap. 4294967295 passes; 4294967296 is an overflow.
      if (value > UINT32_MAX) return Err(SemVerError{SemVerError::Kind::Overflow, part, 0});
      m_pos++;
    }
    return static_cast<uint32_t>(value);
  }

  // Dot-separated identifiers up to the first character that cannot be part of one.
  Result<std::string, SemVerError> identifiers(SemVerPart part) {
    size_t start = m_pos;
    for (;;) {
      size_t ident = m_pos;
      bool numeric = true;
      while (!at_end() && is_ident_char(peek())) {
        numeric = numeric && is_digit(peek());
        m_pos++;
      }
      size_t len = m_pos - ident;
      // "1.0.0-" and "1.0.0-a..b" contain an empty identifier, whereas "1.0.0-_" is reported as an
      // unexpected character.
      if (len == 0) {
        if (at_end() || peek() == '.' || peek() == '+') {
          return Err(SemVerError{SemVerError::Kind::EmptyIdentifier, part, 0});
        }
        return Err(error(part));
      }
      // Build metadata may keep leading zeros; pre-release numbers order numerically and may not.
      if (part == SemVerPart::Pre && numeric && len > 1 && m_text[ident] == '0') {
        // "rc.01" fails here, but "rc.0" and "rc.0a" pass: a single zero is fine, and a letter or
        // hyphen makes the identifier non-numeric.
        return Err(SemVerError{SemVerError::Kind::LeadingZero, part, 0});
      }
      if (!eat('.')) break;
    }
    // Success implies at least one character, which lets SemVer::parse treat an empty string as an
    // absent part.
    return std::string(m_text.substr(start, m_pos - start));
  }

 private:
  std::string_view m_text;
  size_t m_pos = 0;
};

}  // namespace

std::string SemVerError::message() const {
  std::string_view where = part_name(part);
  switch (kind) {
    case Kind::Empty: return "empty string, expected a semantic version";
    case Kind::UnexpectedEnd: return fmt::format("unexpected end of input while parsing {}", where);
    case Kind::UnexpectedChar: {
      // char may be signed, so the range test and the hex output need the unsigned value. Bytes
      // outside printable ASCII are shown in hex, such as 0xc3.
      auto byte = static_cast<unsigned char>(ch);
      if (byte >= 0x20 && byte < 0x7F) {
        return fmt::format("unexpected character '{}' while parsing {}", ch, where);
      }
      return fmt::format("unexpected byte 0x{:02x} while parsing {}", byte, where);
    }
    case Kind::LeadingZero: return fmt::format("invalid leading zero in {}", where);
    case Kind::Overflow: return fmt::format("value of {} exceeds {}", where, UINT32_MAX);
    case Kind::EmptyIdentifier: return fmt::format("empty identifier segment in {}", where);
  }
  return "invalid semantic version";
}

std::string SemVerError::debug() const { return "Error(" + debug_str(message()) + ")"; }

Result<SemVer, SemVerError> SemVer::parse(std::string_view text) {
  if (text.empty()) return Err(SemVerError{SemVerError::Kind::Empty, SemVerPart::Major, 0});
  Parser p(text);
  SemVer out;
  out.major = RUNEL_TRY(p.number(SemVerPart::Major));
  // The part blamed depends on what is there: "1" ends before a minor version, while "1x" has a
  // stray character within the major version. The second dot follows the same rule.
  if (!p.eat('.')) return Err(p.at_end() ? p.error(SemVerPart::Minor) : p.error(SemVerPart::Major));
  out.minor = RUNEL_TRY(p.number(SemVerPart::Minor));
  if (!p.eat('.')) return Err(p.at_end() ? p.error(SemVerPart::Patch) : p.error(SemVerPart::Minor));
  out.patch = RUNEL_TRY(p.number(SemVerPart::Patch));
  if (p.eat('-')) out.pre = RUNEL_TRY(p.identifiers(SemVerPart::Pre));
  if (p.eat('+')) out.build = RUNEL_TRY(p.identifiers(SemVerPart::Build));
  // Leftover text is charged to the last part that was read: "1.2.3-rc_1" reports '_' in the
  // pre-release identifier, and "1.2.3x" reports 'x' in the patch version.
  if (!p.at_end()) {
    SemVerPart last = !out.build.empty() ? SemVerPart::Build
                      : !out.pre.empty() ? SemVerPart::Pre
                                         : SemVerPart::Patch;
    return Err(p.error(last));
  }
  return out;
}

namespace version {

namespace detail {

CompilerVersion parse_compiler_version(std::string_view text) {
  auto parsed = SemVer::parse(text);
  if (parsed.is_err()) {
    fatal("failed to parse " + debug_str(text) +
          " as semantic version number: " + parsed.error().debug());
  }
  const SemVer& v = parsed.value();
  return CompilerVersion{text, v.major, v.minor, v.patch};
}

}  // namespace detail

// The function-local static is initialised on the first call, even when threads race for it, and
// later calls return the same object.
const CompilerVersion& version() {
  static const CompilerVersion parsed = detail::parse_compiler_version(kVersionText);
  return parsed;
}

}  // namespace version

}  // namespace runel
