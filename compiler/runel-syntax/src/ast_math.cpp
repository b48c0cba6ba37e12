/*
 * Implements the typed views over math syntax nodes: calls and their arguments, attachments,
 * fractions, roots, delimiters and single tokens. Most accessors find their part by its position
 * among the node's children, counting only children of a fitting kind, and fall back to a
 * placeholder or nullopt when there is none. Argument lists are the exception, being walked by
 * small stateful iterators, one of which can look one item ahead.
 */
#include "runel/syntax/ast_math.h"

#include <unicode/uchar.h>

#include "ast_util.h"

namespace runel::ast {

namespace {

// Beyond ASCII the Unicode category decides: decimal digits, letter numbers and other numbers all
// count, so both U+2163 (a Roman numeral) and U+00BD (one half) are numeric.
bool is_numeric(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  int8_t category = u_charType(static_cast<UChar32>(c));
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

MathAccess access_or_placeholder(const SyntaxNode& node) {
  for (const SyntaxNode& child : node.children())
    if (auto access = MathAccess::from_untyped(child)) return *access;
  // The dereference holds because the placeholder has kind MathIdent, which from_untyped accepts.
  return *MathAccess::from_untyped(MathIdent::placeholder());
}

}  // namespace

const SyntaxNode& Math::placeholder() {
  static const SyntaxNode node = SyntaxNode::leaf(SyntaxKind::Math, SharedString());
  return node;
}

AstChildren<Expr> Math::exprs() const {
  // Spaces are kept here through cast_with_space, unlike in lookups built on Expr::from_untyped,
  // which skip them.
  return AstChildren<Expr>(m_node->children(),
                           [](const SyntaxNode*, const SyntaxNode* child) { return Expr::cast_with_space(*child); });
}

bool Math::was_deparenthesized() const {
  auto children = m_node->children();
  // The size test must come first, as front() and back() need a child to refer to.
  return children.size() >= 2 && children.front().kind() == SyntaxKind::LeftParen &&
         children.back().kind() == SyntaxKind::RightParen;
}

Math Equation::body() const { return detail::first_or_placeholder<Math>(*m_node); }

// An equation is a block when a space sits just inside each delimiter, as in "$ x $". With three
// children, index 1 and size - 2 name the same child, so a lone space between the delimiters
// passes too.
bool Equation::block() const {
  auto children = m_node->children();
  return children.size() >= 2 && children[1].kind() == SyntaxKind::Space &&
         children[children.size() - 2].kind() == SyntaxKind::Space;
}

MathTextKind MathText::get() const {
  const SharedString& text = m_node->leaf_text();
  size_t pos = 0;
  // The first character alone decides, so "3.14" is a Number. Empty text is a Character and must
  // not reach next_char, which needs a byte to read.
  if (!text.empty() && is_numeric(detail::next_char(text, pos))) return {MathTextKind::Kind::Number, text};
  return {MathTextKind::Kind::Character, text};
}

const SyntaxNode& MathIdent::placeholder() {
  static const SyntaxNode node = SyntaxNode::leaf(SyntaxKind::MathIdent, SharedString());
  return node;
}

const SharedString& MathIdent::get() const { return m_node->leaf_text(); }

std::optional<MathAccess> MathAccess::from_untyped(const SyntaxNode& node) {
  if (node.kind() == SyntaxKind::MathIdent) return MathAccess(Kind::Ident, node);
  if (node.kind() == SyntaxKind::MathFieldAccess) return MathAccess(Kind::FieldAccess, node);
  return std::nullopt;
}

std::optional<MathIdent> MathAccess::ident() const { return MathIdent::from_untyped(*m_node); }

std::optional<MathFieldAccess> MathAccess::field_access() const { return MathFieldAccess::from_untyped(*m_node); }

// Takes the first identifier or field access among the children, while field() takes the last
// identifier. When a.b.c is nested as an access on a.b, the target is a.b and the field is c.
MathAccess MathFieldAccess::target() const { return access_or_placeholder(*m_node); }

MathIdent MathFieldAccess::field() const { return detail::last_or_placeholder<MathIdent>(*m_node); }

char32_t MathShorthand::get() const {
  struct Entry {
    std::string_view text;
    char32_t c;
  };
  // The match is on the whole leaf text, so "<=" and "<=>" cannot be confused and the order of
  // entries is free.
  static constexpr Entry kTable[] = {
      {"...", U'\u2026'},  {"-", U'\u2212'},    {"*", U'\u2217'},    {"~", U'\u223C'},    {"!=", U'\u2260'},
      {":=", U'\u2254'},   {"::=", U'\u2A74'},  {"=:", U'\u2255'},   {"<<", U'\u226A'},   {"<<<", U'\u22D8'},
      {">>", U'\u226B'},   {">>>", U'\u22D9'},  {"<=", U'\u2264'},   {">=", U'\u2265'},   {"->", U'\u2192'},
      {"-->", U'\u27F6'},  {"|->", U'\u21A6'},  {">->", U'\u21A3'},  {"->>", U'\u21A0'},  {"<-", U'\u2190'},
      {"<--", U'\u27F5'},  {"<-<", U'\u21A2'},  {"<<-", U'\u219E'},  {"<->", U'\u2194'},  {"<-->", U'\u27F7'},
      {"~>", U'\u21DD'},   {"~~>", U'\u27FF'},  {"<~", U'\u21DC'},   {"<~~", U'\u2B33'},  {"=>", U'\u21D2'},
      {"|=>", U'\u2907'},  {"==>", U'\u27F9'},  {"<==", U'\u27F8'},  {"<=>", U'\u21D4'},  {"<==>", U'\u27FA'},
      {"[|", U'\u27E6'},   {"|]", U'\u27E7'},   {"||", U'\u2016'},
  };
  // Adding or removing an entry stops the build until this count is changed with it.
  static_assert(std::size(kTable) == 38);
  std::string_view text = m_node->leaf_text();
  for (const Entry& entry : kTable)
    if (entry.text == text) return entry.c;
  return U'\0';
}

std::optional<Arg> MathArgItem::arg() const { return Arg::from_untyped(*m_node); }

std::optional<MathArgItem> MathContentItems::next() {
  if (m_pos >= m_children.size()) return std::nullopt;
  // Every child is wrapped, whether or not it is an argument; MathArgItem::arg() tells the two
  // apart.
  return MathArgItem(m_children[m_pos++]);
}

std::optional<MathArgItem> MathArgItems::next() {
  // m_peeked is an optional inside an optional: the outer one says whether a look-ahead is held,
  // the inner one holds the item or the end of the list. A held item must go out before the walk
  // moves on, or it would be lost.
  if (m_peeked) {
    // The item is copied out first, because reset() destroys it.
    auto item = *m_peeked;
    m_peeked.reset();
    return item;
  }
  return m_walk.next();
}

std::optional<MathArgItem> MathArgItems::peek() {
  // The walk advances on the first peek only, so repeated peeks return the same item. Reaching the
  // end is remembered as well.
  if (!m_peeked) m_peeked = m_walk.next();
  return *m_peeked;
}

const SyntaxNode& MathArgs::placeholder() {
  static const SyntaxNode node = SyntaxNode::leaf(SyntaxKind::MathArgs, SharedString());
  return node;
}

MathContentItems MathArgs::content_items() const { return MathContentItems(m_node->children()); }

MathArgItems MathArgs::arg_items() const { return MathArgItems(m_node->children()); }

MathAccess MathCall::callee() const { return access_or_placeholder(*m_node); }

MathArgs MathCall::args() const { return detail::last_or_placeholder<MathArgs>(*m_node); }

Expr MathDelimited::open() const { return detail::first_expr(*m_node); }

Math MathDelimited::body() const { return detail::first_or_placeholder<Math>(*m_node); }

// With a single expression child, open() and close() return the same node.
Expr MathDelimited::close() const { return detail::last_expr(*m_node); }

// This is a length in bytes, so three ASCII primes give 3.
size_t MathPrimes::count() const { return m_node->leaf_text().size(); }

Expr MathAttach::base() const { return detail::first_expr(*m_node); }

std::optional<Expr> MathAttach::bottom() const { return detail::cast_after<Expr>(*m_node, SyntaxKind::Underscore); }

std::optional<Expr> MathAttach::top() const { return detail::cast_after<Expr>(*m_node, SyntaxKind::Hat); }

// Only the child directly after the base, the first expression, is examined. For f'' the base is
// at index 0 and the primes at 1; with anything else in between the result is nullopt.
std::optional<MathPrimes> MathAttach::primes() const {
  auto children = m_node->children();
  for (size_t i = 0; i < children.size(); i++) {
    if (!Expr::from_untyped(children[i])) continue;
    if (i + 1 < children.size()) return MathPrimes::from_untyped(children[i + 1]);
    return std::nullopt;
  }
  return std::nullopt;
}

Expr MathFrac::num() const { return detail::first_expr(*m_node); }

Expr MathFrac::denom() const { return detail::last_expr(*m_node); }

std::optional<uint8_t> MathRoot::index() const {
  auto children = m_node->children();
  if (children.empty()) return std::nullopt;
  std::string_view text = children.front().leaf_text();
  // Only the cube and fourth root signs carry an index of their own; a plain square root sign
  // gives nullopt.
  if (text == "\u221B") return 3;
  if (text == "\u221C") return 4;
  return std::nullopt;
}

Expr MathRoot::radicand() const { return detail::first_expr(*m_node); }

}  // namespace runel::ast
