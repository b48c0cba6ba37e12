// SyntaxKind: what a token or syntax node is, in one byte.
//
// The kinds, their order, their names for messages and their mode-after classes live in
// syntax_kind.def. SyntaxKind wraps the enumeration so that the kind's questions read as members
// (`kind.name()`, `kind.is_trivia()`); `SyntaxKind::Text` and friends convert implicitly, and a
// SyntaxKind switches like the enumeration it holds.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string_view>

namespace runel {

class StableHasher;

class SyntaxKind {
 public:
  enum Value : uint8_t {
#define RUNEL_SYNTAX_KIND(variant, name, mode_after) variant,
#include "runel/syntax/syntax_kind.def"
  };
  static constexpr int kCount = 137;
  // Where an optional kind is stored in one byte, this value means none.
  static constexpr uint8_t kNoneByte = 137;

  constexpr SyntaxKind() : m_value(End) {}
  constexpr SyntaxKind(Value value) : m_value(value) {}  // NOLINT: implicit by design
  static constexpr SyntaxKind from_u8(uint8_t raw) { return SyntaxKind(static_cast<Value>(raw)); }

  constexpr operator Value() const { return m_value; }  // NOLINT: switch on a kind
  constexpr uint8_t to_u8() const { return m_value; }

  // The human-readable name, used verbatim in messages ("opening paren").
  std::string_view name() const;
  // The variant's own name ("LeftParen").
  std::string_view debug_name() const;
  // 0 markup, 1 math, 2 code, 3 ask the parent, 4 none, 5 to 9 the linked nodes' special rules.
  uint8_t mode_after_class() const;

  // A bit test: the parser asks this of every token.
  constexpr bool is_trivia() const { return m_value < 64 && ((kTriviaBits >> m_value) & 1) != 0; }
  constexpr bool is_keyword() const { return m_value >= Not && m_value <= As; }
  constexpr bool is_error() const { return m_value == Error; }
  constexpr bool is_grouping() const { return m_value >= LeftBrace && m_value <= RightParen; }

  // One byte.
  void hash(StableHasher& hasher) const;

 private:
  static constexpr uint64_t kTriviaBits = (uint64_t{1} << Shebang) | (uint64_t{1} << LineComment) |
                                          (uint64_t{1} << BlockComment) | (uint64_t{1} << Space) |
                                          (uint64_t{1} << Parbreak);
  static_assert(Shebang < 64 && LineComment < 64 && BlockComment < 64 && Space < 64 && Parbreak < 64);

  Value m_value;
};

static_assert(sizeof(SyntaxKind) == 1);
static_assert(SyntaxKind::DestructAssignment == SyntaxKind::kCount - 1);

// The debug name.
std::ostream& operator<<(std::ostream& out, SyntaxKind kind);

// Whether a whole text is an identifier: an XID_Start character or "_", then XID_Continue
// characters or "-".
bool is_identifier(std::string_view text);
// The character tests behind `is_identifier`.
bool is_id_start(char32_t c);
bool is_id_continue(char32_t c);

}  // namespace runel
