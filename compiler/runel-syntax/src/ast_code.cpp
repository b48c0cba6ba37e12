/*
 * Turns raw syntax nodes into the values and parts of code expressions. The accessors work on
 * demand from the node behind `m_node`: literal accessors parse the leaf text on each call, and
 * structural ones pick children by kind and position. Malformed input mostly yields a neutral
 * result instead of an error, such as 0, an empty placeholder node or a default operator, so
 * callers can walk a tree that holds syntax errors. The number and escape helpers at the top serve
 * the literal accessors, while the operator tables further down also give the binding strength and
 * grouping of operators.
 */
#include "runel/syntax/ast_code.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

#include "ast_util.h"
#include "runel/syntax/ast_pattern.h"
#include "runel/utils/fatal.h"

namespace runel::ast {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The value of a run of at most 15 decimal digits, which no integer or double conversion can get
// wrong, or none for any other text. Most literals are such runs, and the general conversions cost
// several times more.
std::optional<int64_t> short_decimal(std::string_view text) {
  // Fifteen digits reach at most 999,999,999,999,999, which is below 2^53 (9,007,199,254,740,992),
  // so the sum cannot overflow and converts to double exactly. Sixteen digits could pass that
  // bound.
  if (text.empty() || text.size() > 15) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (!is_digit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// A from_chars overflow leaves no value; the literal still means the nearest double, which is an
// infinity when the number is large and zero when it is tiny. The decimal exponent tells which.
double out_of_range(std::string_view text) {
  // `magnitude` ends up as the power of ten for which the number reads 0.d... times 10^magnitude,
  // with d its first nonzero digit. "1e400" counts one integer digit and adds 400, giving 401 and
  // infinity; "0.001e-400" counts two leading fraction zeros as -2, giving -402 and zero.
  bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  int64_t magnitude = 0;
  bool seen_nonzero = false;
  bool in_fraction = false;
  size_t i = 0;
  for (; i < text.size(); i++) {
    char c = text[i];
    if (c == '.') {
      in_fraction = true;
    } else if (is_digit(c)) {
      if (c != '0') seen_nonzero = true;
      // Leading integer zeros do not count, so "007" has magnitude 1. Fraction zeros lower it only
      // until the first nonzero digit on either side of the point.
      if (!in_fraction && seen_nonzero) magnitude++;
      if (in_fraction && !seen_nonzero) magnitude--;
    } else {
      break;
    }
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    i++;
    bool exp_negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) i++;
    int64_t exp = 0;
    // The cap keeps the accumulation far from int64 overflow however many exponent digits follow,
    // and 1,000,000,000 is already far outside the range of a double.
    for (; i < text.size() && is_digit(text[i]); i++) exp = std::min<int64_t>(exp * 10 + (text[i] - '0'), 1'000'000'000);
    magnitude += exp_negative ? -exp : exp;
  }
  // The sign of `magnitude` is enough here because the conversion has already failed: finite
  // doubles span roughly 10^-324 to 10^308, so a failing number lies far to one side of 1.
  double value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  // Negating zero gives -0.0, so a tiny negative number keeps its sign.
  return negative ? -value : value;
}

// Returns none unless the whole text is a number. Overflow and underflow are not failures: they
// become infinity or zero through `out_of_range`.
std::optional<double> parse_float(std::string_view text) {
  if (std::optional<int64_t> whole = short_decimal(text)) return static_cast<double>(*whole);
  // from_chars takes no plus sign; the standard conversion does.
  std::string_view digits = text;
  if (digits.starts_with('+')) {
    digits.remove_prefix(1);
    // After the plus is dropped, from_chars would accept a minus, so "+-1" would be read as -1
    // without this test.
    if (digits.starts_with('-') || digits.starts_with('+')) return std::nullopt;
  }
  double value = 0.0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Checked before the range error, because from_chars reports the end of the matched text even
  // when the value does not fit. "1e400x" is therefore rejected, while "1e400" goes on to become
  // infinity.
  if (end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) return out_of_range(digits);
  if (ec != std::errc()) return std::nullopt;
  return value;
}

// Expects a base prefix such as "0x" to be stripped already. Unlike `parse_float`, a value beyond
// int64 gives none: 9223372036854775807 parses, 9223372036854775808 does not.
std::optional<int64_t> parse_int(std::string_view text, int base) {
  if (base == 10) {
    if (std::optional<int64_t> whole = short_decimal(text)) return whole;
  }
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-') || text.starts_with('+')) return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Appends the escape that starts at `text[i]` (a backslash) and returns the index after it.
size_t resolve_escape(std::string_view text, size_t i, SharedString& out) {
  // `start` stays on the backslash so that an escape that cannot be resolved can be copied as
  // written; `i` moves on to the character that selects the escape.
  size_t start = i++;
  // A backslash that ends the text stands for itself. This must be tested before `text[i]` is read
  // below.
  if (i == text.size()) {
    out.push('\\');
    return i;
  }
  switch (text[i]) {
    case '\\': out.push('\\'); return i + 1;
    case '"': out.push('"'); return i + 1;
    case 'n': out.push('\n'); return i + 1;
    case 'r': out.push('\r'); return i + 1;
    case 't': out.push('\t'); return i + 1;
    default: break;
  }
  if (text[i] == 'u' && i + 1 < text.size() && text[i + 1] == '{') {
    size_t digits_start = i + 2;
    size_t digits_end = digits_start + detail::hex_run(text.substr(digits_start));
    // A missing closing brace is tolerated: the escape still yields its character.
    size_t end = digits_end < text.size() && text[digits_end] == '}' ? digits_end + 1 : digits_end;
    // When the digits name no character, the escape is kept verbatim, from the backslash through
    // the closing brace if there is one.
    if (auto c = detail::hex_scalar(text.substr(digits_start, digits_end - digits_start)))
      detail::push_char(out, *c);
    else
      out.push_str(text.substr(start, end - start));
    return end;
  }
  // An unknown escape stays as written, with the whole character after the backslash.
  size_t end = i;
  detail::next_char(text, end);
  out.push_str(text.substr(start, end - start));
  return end;
}

std::optional<Expr> first_expr_child(const SyntaxNode& node) { return detail::first_cast<Expr>(node); }

}  // namespace

// The static node is built once, even when threads race to the first call, and lives until the
// process ends, so a handle that points at it never dangles. Its text is empty and its span
// detached.
const SyntaxNode& Ident::placeholder() {
  static const SyntaxNode node = SyntaxNode::leaf(SyntaxKind::Ident, SharedString());
  return node;
}

const SharedString& Ident::get() const { return m_node->leaf_text(); }

const SyntaxNode& None::placeholder() {
  static const SyntaxNode node = SyntaxNode::leaf(SyntaxKind::None, SharedString());
  return node;
}

bool Bool::get() const { return m_node->leaf_text() == "true"; }

// "0x1F" selects base 16, loses its prefix and gives 31; "007" has no base letter and stays
// decimal, giving 7. Text that does not parse, or a value too large for int64, gives 0.
int64_t Int::get() const {
  std::string_view text = m_node->leaf_text();
  int base = 10;
  if (text.size() >= 2 && text[0] == '0') {
    if (text[1] == 'x') base = 16;
    if (text[1] == 'o') base = 8;
    if (text[1] == 'b') base = 2;
  }
  if (base != 10) text.remove_prefix(2);
  return parse_int(text, base).value_or(0);
}

double Float::get() const { return parse_float(m_node->leaf_text()).value_or(0.0); }

std::pair<double, NumericUnit> Numeric::get() const {
  std::string_view text = m_node->leaf_text();
  // Scanning from the back keeps an exponent with the number: "1e3pt" stops at the 3 and splits
  // into 1000 and "pt". A scan from the front would stop at the "e".
  size_t split = text.size();
  while (split > 0 && ((text[split - 1] >= 'a' && text[split - 1] <= 'z') || text[split - 1] == '%')) split--;
  std::string_view suffix = text.substr(split);
  double value = parse_float(text.substr(0, split)).value_or(0.0);

  struct Entry {
    std::string_view suffix;
    NumericUnit unit;
  };
  static constexpr Entry kUnits[] = {
      {"pt", NumericUnit::Pt},   {"mm", NumericUnit::Mm},   {"cm", NumericUnit::Cm}, {"in", NumericUnit::In},
      {"rad", NumericUnit::Rad}, {"deg", NumericUnit::Deg}, {"em", NumericUnit::Em}, {"fr", NumericUnit::Fr},
  };
  for (const Entry& entry : kUnits)
    if (entry.suffix == suffix) return {value, entry.unit};
  // Reached for "%" and also for a suffix missing from the table. The value is not scaled: "50%"
  // gives 50, not 0.5.
  return {value, NumericUnit::Percent};
}

SharedString Str::get() const {
  std::string_view text = m_node->leaf_text();
  auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
  // Two bytes are the least that can hold both delimiters. The ASCII tests ensure that cutting one
  // byte from each end does not split a multi-byte UTF-8 character.
  if (text.size() < 2 || !ascii(text.front()) || !ascii(text.back())) fatal("string literal must be quoted");
  std::string_view inner = text.substr(1, text.size() - 2);
  if (inner.find('\\') == std::string_view::npos) return SharedString(inner);

  SharedString out;
  size_t i = 0;
  // Copies the plain run before each backslash in one piece, then resumes where the escape ended.
  // For a\nb as written in the source, it pushes "a", resolves the escape, returns index 3 and
  // pushes "b".
  while (i < inner.size()) {
    size_t next = inner.find('\\', i);
    if (next == std::string_view::npos) next = inner.size();
    out.push_str(inner.substr(i, next - i));
    if (next == inner.size()) break;
    i = resolve_escape(inner, next, out);
  }
  return out;
}

const SyntaxNode& Code::placeholder() {
  static const SyntaxNode node = SyntaxNode::leaf(SyntaxKind::Code, SharedString());
  return node;
}

AstChildren<Expr> Code::exprs() const { return AstChildren<Expr>(m_node->children(), detail::cast_child<Expr>); }

Code CodeBlock::body() const { return detail::first_or_placeholder<Code>(*m_node); }

Expr Parenthesized::expr() const { return detail::first_expr(*m_node); }

Pattern Parenthesized::pattern() const { return detail::or_default(detail::first_cast<Pattern>(*m_node)); }

Ident Named::name() const { return detail::first_or_placeholder<Ident>(*m_node); }

Expr Named::expr() const { return detail::last_expr(*m_node); }

Pattern Named::pattern() const { return detail::or_default(detail::last_cast<Pattern>(*m_node)); }

Expr Keyed::key() const { return detail::first_expr(*m_node); }

Expr Keyed::expr() const { return detail::last_expr(*m_node); }

Expr Spread::expr() const { return detail::first_expr(*m_node); }

// Both sink accessors return none when the operand is absent, a case that `expr` cannot express
// because it must return some expression.
std::optional<Ident> Spread::sink_ident() const { return detail::first_cast<Ident>(*m_node); }

std::optional<Expr> Spread::sink_expr() const { return first_expr_child(*m_node); }

// Children that are neither a spread nor an expression give none, which is how separators are told
// apart from items.
std::optional<ArrayItem> ArrayItem::from_untyped(const SyntaxNode& node) {
  if (node.kind() == SyntaxKind::Spread) return ArrayItem(Kind::Spread, node);
  if (Expr::from_untyped(node)) return ArrayItem(Kind::Pos, node);
  return std::nullopt;
}

std::optional<Expr> ArrayItem::pos() const {
  if (m_kind != Kind::Pos) return std::nullopt;
  return Expr::from_untyped(*m_node);
}

std::optional<Spread> ArrayItem::spread() const { return Spread::from_untyped(*m_node); }

AstChildren<ArrayItem> Array::items() const {
  return AstChildren<ArrayItem>(m_node->children(), detail::cast_child<ArrayItem>);
}

// A bare expression is no dictionary item, unlike in `ArrayItem::from_untyped`; only the three
// kinds here are accepted.
std::optional<DictItem> DictItem::from_untyped(const SyntaxNode& node) {
  switch (node.kind()) {
    case SyntaxKind::Named: return DictItem(Kind::Named, node);
    case SyntaxKind::Keyed: return DictItem(Kind::Keyed, node);
    case SyntaxKind::Spread: return DictItem(Kind::Spread, node);
    default: return std::nullopt;
  }
}

std::optional<Named> DictItem::named() const { return Named::from_untyped(*m_node); }

std::optional<Keyed> DictItem::keyed() const { return Keyed::from_untyped(*m_node); }

std::optional<Spread> DictItem::spread() const { return Spread::from_untyped(*m_node); }

AstChildren<DictItem> Dict::items() const {
  return AstChildren<DictItem>(m_node->children(), detail::cast_child<DictItem>);
}

std::optional<UnaryOp> unary_op_from_kind(SyntaxKind kind) {
  switch (kind) {
    case SyntaxKind::Plus: return UnaryOp::Pos;
    case SyntaxKind::Minus: return UnaryOp::Neg;
    case SyntaxKind::Not: return UnaryOp::Not;
    default: return std::nullopt;
  }
}

// `NotIn` has no entry because it is written as two tokens; `Binary::op` puts it together. Plus
// and Minus also appear in `unary_op_from_kind`, so the caller must know which position it is in.
std::optional<BinaryOp> binary_op_from_kind(SyntaxKind kind) {
  switch (kind) {
    case SyntaxKind::Plus: return BinaryOp::Add;
    case SyntaxKind::Minus: return BinaryOp::Sub;
    case SyntaxKind::Star: return BinaryOp::Mul;
    case SyntaxKind::Slash: return BinaryOp::Div;
    case SyntaxKind::And: return BinaryOp::And;
    case SyntaxKind::Or: return BinaryOp::Or;
    case SyntaxKind::EqEq: return BinaryOp::Eq;
    case SyntaxKind::ExclEq: return BinaryOp::Neq;
    case SyntaxKind::Lt: return BinaryOp::Lt;
    case SyntaxKind::LtEq: return BinaryOp::Leq;
    case SyntaxKind::Gt: return BinaryOp::Gt;
    case SyntaxKind::GtEq: return BinaryOp::Geq;
    case SyntaxKind::Eq: return BinaryOp::Assign;
    case SyntaxKind::In: return BinaryOp::In;
    case SyntaxKind::PlusEq: return BinaryOp::AddAssign;
    case SyntaxKind::HyphEq: return BinaryOp::SubAssign;
    case SyntaxKind::StarEq: return BinaryOp::MulAssign;
    case SyntaxKind::SlashEq: return BinaryOp::DivAssign;
    default: return std::nullopt;
  }
}

// Higher numbers bind tighter. Signs at 7 sit above multiplication, so -a * b groups as (-a) * b;
// `not` at 4 sits below arithmetic but above `and`, so not a and b groups as (not a) and b.
uint8_t precedence(UnaryOp op) { return op == UnaryOp::Not ? 4 : 7; }

uint8_t precedence(BinaryOp op) {
  switch (op) {
    case BinaryOp::Mul:
    case BinaryOp::Div: return 6;
    case BinaryOp::Add:
    case BinaryOp::Sub: return 5;
    case BinaryOp::Eq:
    case BinaryOp::Neq:
    case BinaryOp::Lt:
    case BinaryOp::Leq:
    case BinaryOp::Gt:
    case BinaryOp::Geq:
    case BinaryOp::In:
    case BinaryOp::NotIn: return 4;
    case BinaryOp::And: return 3;
    case BinaryOp::Or: return 2;
    case BinaryOp::Assign:
    case BinaryOp::AddAssign:
    case BinaryOp::SubAssign:
    case BinaryOp::MulAssign:
    case BinaryOp::DivAssign: return 1;
  }
  fatal("unknown binary operator");
}

// Level 1 holds only the assignments, so a = b = c groups as a = (b = c). An operator added at
// that level would become right-associative too.
Assoc assoc(BinaryOp op) { return precedence(op) == 1 ? Assoc::Right : Assoc::Left; }

UnaryOp Unary::op() const {
  for (const SyntaxNode& child : m_node->children())
    if (auto op = unary_op_from_kind(child.kind())) return *op;
  return UnaryOp::Pos;
}

Expr Unary::expr() const { return detail::last_expr(*m_node); }

// In "a not in b" the `not` child only sets the flag, and the later `in` child turns it into
// `NotIn`. The flag has no effect on other operators, and a node without an operator child reads
// as `Add`.
BinaryOp Binary::op() const {
  bool not_seen = false;
  for (const SyntaxNode& child : m_node->children()) {
    if (child.kind() == SyntaxKind::Not) {
      not_seen = true;
      continue;
    }
    auto op = binary_op_from_kind(child.kind());
    if (!op) continue;
    return *op == BinaryOp::In && not_seen ? BinaryOp::NotIn : *op;
  }
  return BinaryOp::Add;
}

Expr Binary::lhs() const { return detail::first_expr(*m_node); }

Expr Binary::rhs() const { return detail::last_expr(*m_node); }

Expr FieldAccess::target() const { return detail::first_expr(*m_node); }

// Takes the last identifier because the target may be one itself: in a.b the first is a, the field
// is b.
Ident FieldAccess::field() const { return detail::last_or_placeholder<Ident>(*m_node); }

// The kind is fixed here, and `pos` relies on it to refuse named and spread arguments.
std::optional<Arg> Arg::from_untyped(const SyntaxNode& node) {
  if (node.kind() == SyntaxKind::Named) return Arg(Kind::Named, node);
  if (node.kind() == SyntaxKind::Spread) return Arg(Kind::Spread, node);
  if (Expr::from_untyped(node)) return Arg(Kind::Pos, node);
  return std::nullopt;
}

std::optional<Expr> Arg::pos() const {
  if (m_kind != Kind::Pos) return std::nullopt;
  return Expr::from_untyped(*m_node);
}

std::optional<Named> Arg::named() const { return Named::from_untyped(*m_node); }

std::optional<Spread> Arg::spread() const { return Spread::from_untyped(*m_node); }

// As a leaf it has no children, so `items` on a call without an argument list is simply empty.
const SyntaxNode& Args::placeholder() {
  static const SyntaxNode node = SyntaxNode::leaf(SyntaxKind::Args, SharedString());
  return node;
}

AstChildren<Arg> Args::items() const { return AstChildren<Arg>(m_node->children(), detail::cast_child<Arg>); }

Expr FuncCall::callee() const { return detail::first_expr(*m_node); }

Args FuncCall::args() const { return detail::last_or_placeholder<Args>(*m_node); }

}  // namespace runel::ast
