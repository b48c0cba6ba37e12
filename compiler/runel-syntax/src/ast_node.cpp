/*
 * Holds the expression cast and the helpers that the other views share. A syntax kind is mapped to
 * an expression kind through a table built at compile time, and the child lookups in detail rest
 * on that cast. The remaining helpers decode and append UTF-8 and parse hexadecimal scalar values.
 */
#include "runel/syntax/ast_node.h"

#include <unicode/utf8.h>

#include <array>
#include <cstdint>

#include "ast_util.h"
#include "runel/syntax/ast_code.h"

namespace runel::ast {

namespace {

// The expression kind of each syntax kind, kNoExpr for none: every walk over a node's
// expressions asks this of each child, so it is one load.
constexpr uint8_t kNoExpr = 0xFF;
// With 256 entries, every value of the one-byte kind is a valid index and the lookup needs no
// range check.
constexpr std::array<uint8_t, 256> kExprKinds = [] {
  std::array<uint8_t, 256> kinds{};
  // Zero would be read as an expression kind, so unused entries must hold kNoExpr.
  kinds.fill(kNoExpr);
// Each variant needs the same name in SyntaxKind and in Expr::Kind, or the table does not compile.
#define RUNEL_AST_EXPR_CASE(Name) \
  kinds[SyntaxKind(SyntaxKind::Name).to_u8()] = static_cast<uint8_t>(Expr::Kind::Name);
  RUNEL_AST_EXPR_VARIANTS(RUNEL_AST_EXPR_CASE)
#undef RUNEL_AST_EXPR_CASE
  return kinds;
}();

std::optional<Expr::Kind> expr_kind(SyntaxKind kind) {
  const uint8_t found = kExprKinds[kind.to_u8()];
  if (found == kNoExpr) return std::nullopt;
  return static_cast<Expr::Kind>(found);
}

}  // namespace

Expr::Expr() : Expr(Kind::None, None::placeholder()) {}

std::optional<Expr> Expr::from_untyped(const SyntaxNode& node) {
  // Space has an expression kind too, but here it would upset callers that count or pick
  // expressions by position.
  if (node.kind() == SyntaxKind::Space) return std::nullopt;
  return cast_with_space(node);
}

std::optional<Expr> Expr::cast_with_space(const SyntaxNode& node) {
  auto kind = expr_kind(node.kind());
  if (!kind) return std::nullopt;
  return Expr(*kind, node);
}

namespace detail {

const SyntaxNode* first_of(const SyntaxNode& node, SyntaxKind kind) {
  for (const SyntaxNode& child : node.children())
    if (child.kind() == kind) return &child;
  return nullptr;
}

const SyntaxNode* last_of(const SyntaxNode& node, SyntaxKind kind) {
  auto children = node.children();
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (it->kind() == kind) return &*it;
  return nullptr;
}

// n counts from zero over expression children alone: for a keyword, a condition and a body, n = 1
// gives the body.
std::optional<Expr> nth_expr(const SyntaxNode& node, size_t n) {
  for (const SyntaxNode& child : node.children()) {
    auto expr = Expr::from_untyped(child);
    if (!expr) continue;
    if (n == 0) return expr;
    n--;
  }
  return std::nullopt;
}

// pos must be below text.size(), since the first byte is read unchecked. It moves past the bytes
// consumed, and malformed UTF-8 gives U+FFFD.
char32_t next_char(std::string_view text, size_t& pos) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  auto i = static_cast<int32_t>(pos);
  UChar32 c;
  U8_NEXT(bytes, i, static_cast<int32_t>(text.size()), c);
  pos = static_cast<size_t>(i);
  return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

void push_char(SharedString& out, char32_t c) {
  char buf[4];
  int32_t len = 0;
  UBool error = false;
  U8_APPEND(reinterpret_cast<uint8_t*>(buf), len, 4, static_cast<UChar32>(c), error);
  // Surrogates and values above 0x10FFFF set error, and then nothing is appended.
  if (!error) out.push_str(std::string_view(buf, static_cast<size_t>(len)));
}

size_t hex_run(std::string_view text) {
  size_t n = 0;
  while (n < text.size()) {
    char c = text[n];
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) break;
    n++;
  }
  return n;
}

// Expects hexadecimal digits only, as measured by hex_run; other characters are not detected.
std::optional<char32_t> hex_scalar(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    // Setting bit 0x20 folds upper case to lower, so "1F" gives 1 * 16 + 15 = 31.
    uint64_t digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    value = value * 16 + digit;
    // Past 32 bits the text is no scalar value, however it goes on.
    if (value > UINT32_MAX) return std::nullopt;
  }
  if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return static_cast<char32_t>(value);
}

}  // namespace detail

}  // namespace runel::ast
