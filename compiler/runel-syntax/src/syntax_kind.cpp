/*
 * Holds the per-kind data table and the character rules for identifiers. The kind's numeric value
 * indexes the table directly, while identifier checks decode UTF-8 and apply one rule to the first
 * character and a wider one to the rest.
 */
#include "runel/syntax/syntax_kind.h"

#include <ostream>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "runel/utils/hash.h"

namespace runel {

namespace {

struct KindInfo {
  std::string_view debug;
  std::string_view name;
  uint8_t mode_after;
};

constexpr KindInfo kKinds[] = {
#define RUNEL_SYNTAX_KIND(variant, name, mode_after) {#variant, name, mode_after},
#include "runel/syntax/syntax_kind.def"
};
// Checks the number of rows only; their order in the .def file must also follow the kinds' numeric
// values.
static_assert(std::size(kKinds) == SyntaxKind::kCount);

}  // namespace

std::string_view SyntaxKind::name() const { return kKinds[m_value].name; }
std::string_view SyntaxKind::debug_name() const { return kKinds[m_value].debug; }
uint8_t SyntaxKind::mode_after_class() const { return kKinds[m_value].mode_after; }

void SyntaxKind::hash(StableHasher& hasher) const { hasher.write_u8(m_value); }

std::ostream& operator<<(std::ostream& out, SyntaxKind kind) { return out << kind.debug_name(); }

bool is_id_start(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_XID_START);
}

bool is_id_continue(char32_t c) {
  // A hyphen may continue an identifier but not start one: "a-b" passes, "-a" does not.
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_XID_CONTINUE);
}

bool is_identifier(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  int32_t n = static_cast<int32_t>(text.size());
  int32_t i = 0;
  bool first = true;
  while (i < n) {
    UChar32 c;
    // Advances i past the character and sets c negative on malformed UTF-8.
    U8_NEXT(bytes, i, n, c);
    if (c < 0) return false;
    if (first ? !is_id_start(static_cast<char32_t>(c)) : !is_id_continue(static_cast<char32_t>(c))) return false;
    first = false;
  }
  // Still true only for empty text, which is no identifier.
  return !first;
}

}  // namespace runel
