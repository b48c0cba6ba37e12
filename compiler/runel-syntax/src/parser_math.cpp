// Math: sequences of elements with attachments, fractions, roots, factorials, delimited groups,
// function calls with math arguments, and embedded code.
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <optional>

#include "lexer_internal.h"
#include "parser_internal.h"
#include "runel/utils/math_class.h"

namespace runel::parser {

namespace {

// Closers are taken out of the contents because elsewhere in math a lone closer is an element of
// its own. Comma and semicolon stay in, so they are ordinary text in a group while they separate
// arguments in a call.
const KindSet GROUP_CONTENTS = MATH_STARTERS.without({K::RightBrace, K::RightParen});
const KindSet ARGUMENT_CONTENTS = MATH_STARTERS.without({K::RightParen, K::Comma, K::Semicolon});
// The dollar is among the ends here and for arguments, so an unclosed group cannot swallow the end
// of its equation.
const KindSet GROUP_ENDS{K::End, K::RightBrace, K::RightParen, K::Dollar};
const KindSet ARGUMENT_ENDS{K::End, K::RightParen, K::Comma, K::Semicolon, K::Dollar};

// How an operator binds: a higher precedence binds tighter, so fractions (1) are looser than
// attachments (2), and factorials (3) are tightest.
struct MathOp {
  SyntaxKind node_kind;
  uint8_t precedence;
  bool right_operand;
  // Decides the minimum for the right operand: the same precedence when true, one more when false.
  // Hence `a^b^c` groups as a^(b^c) and `a/b/c` as (a/b)/c.
  bool right_assoc;
};

[[gnu::always_inline]] inline std::optional<MathOp> math_op(Parser& p) {
  switch (p.current_kind()) {
    case SyntaxKind::Underscore:
    case SyntaxKind::Hat: return MathOp{SyntaxKind::MathAttach, 2, true, true};
    case SyntaxKind::MathPrimes:
      // Primes, like the factorial sign below, are operators only when they touch what precedes
      // them. After a blank they begin a new element in math_primary.
      if (p.current().trivia != 0) return std::nullopt;
      return MathOp{SyntaxKind::MathAttach, 2, false, false};
    case SyntaxKind::Slash: return MathOp{SyntaxKind::MathFrac, 1, true, false};
    case SyntaxKind::Bang:
      if (p.current().trivia != 0) return std::nullopt;
      return MathOp{SyntaxKind::Math, 3, false, false};
    default: return std::nullopt;
  }
}

// Every character is Alphabetic, or the text is one character of the alphabetic math class.
bool letter_like_decoded(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto len = static_cast<int32_t>(text.size());
  int32_t i = 0;
  int32_t chars = 0;
  bool all_alphabetic = true;
  UChar32 first = 0;
  while (i < len) {
    UChar32 c;
    // Malformed UTF-8 yields a negative value. It still counts as a character but can never be
    // alphabetic, and the last test also excludes it.
    U8_NEXT(bytes, i, len, c);
    if (chars == 0) first = c;
    chars++;
    // ASCII is alphabetic exactly for the letters: most math text is answered without ICU.
    if (c >= 0 && c < 0x80) {
      if (!lexer_detail::is_ascii_alpha(static_cast<char32_t>(c))) all_alphabetic = false;
    } else if (c < 0 || !u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) {
      all_alphabetic = false;
    }
  }
  if (chars == 0) return false;
  if (all_alphabetic) return true;
  // The math class is consulted for a single character; a longer text passes only if every
  // character is alphabetic, so `ab` does and `a1` does not.
  return chars == 1 && first >= 0 && default_math_class(static_cast<char32_t>(first)) == MathClass::Alphabetic;
}

// The same, inline for what nearly all math text is: one ASCII character.
[[gnu::always_inline]] inline bool letter_like(std::string_view text) {
  // The cast matters where plain char is signed: a byte of 0x80 or more would otherwise be
  // negative and pass as ASCII.
  if (text.size() != 1 || static_cast<unsigned char>(text[0]) >= 0x80) return letter_like_decoded(text);
  if (lexer_detail::is_ascii_alpha(static_cast<char32_t>(text[0]))) return true;
  return default_math_class(static_cast<char32_t>(text[0])) == MathClass::Alphabetic;
}

// A closing delimiter that closes nothing here, or the closer of a group.
void convert_closing(Parser& p) {
  // Changes the kind of the current token without consuming it; callers advance afterwards.
  p.convert_current(p.current_text() == "|]" ? SyntaxKind::MathShorthand : SyntaxKind::MathText);
}

void math_group(Parser& p);
void math_arguments(Parser& p);
void math_element(Parser& p, uint8_t minimum, KindSet stop);
inline void element(Parser& p, uint8_t minimum, KindSet stop);

// Marks the parentheses of an operand as mere grouping: in `(a+b)/c` they become paren tokens and
// the numerator turns from MathDelimited into Math. Groups with other delimiters, or with a
// mismatched pair, keep theirs.
void strip_group_parens(Parser& p, size_t i) {
  NodeList& nodes = p.nodes();
  // An operand may have left no node behind the mark, so the index is checked first.
  if (i >= nodes.size()) return;
  SyntaxNode& node = nodes[i];
  if (node.kind() != SyntaxKind::MathDelimited || !node.is_inner()) return;
  std::span<const SyntaxNode> children = node.children();
  if (children.size() < 2 || children.front().leaf_text() != "(" || children.back().leaf_text() != ")") return;
  std::span<SyntaxNode> mut = node.children_mut();
  SyntaxNodeAccess::set_kind(mut.front(), SyntaxKind::LeftParen);
  SyntaxNodeAccess::set_kind(mut.back(), SyntaxKind::RightParen);
  SyntaxNodeAccess::set_kind(node, SyntaxKind::Math);
}

// A delimited group follows directly: the element before it and the group become one node.
void maybe_group(Parser& p, uint8_t minimum, size_t m) {
  // A group binds like an attachment, at level 2. In `a_f(x)` the subscript is read with minimum 2
  // and therefore takes all of `f(x)`.
  if (minimum > 2) return;
  if (!p.at_attached(SyntaxKind::LeftBrace) && !p.at_attached(SyntaxKind::LeftParen)) return;
  math_group(p);
  p.enclose(m, SyntaxKind::Math);
}

// `m` marks the element's start, so what follows the first token can be enclosed together with it.
// The operators behind the primary are left to math_postfix.
void math_primary(Parser& p, uint8_t minimum, size_t m) {
  switch (p.current_kind()) {
    case SyntaxKind::RightParen:
    case SyntaxKind::Comma:
    case SyntaxKind::Semicolon:
    case SyntaxKind::Dot:
    // A factorial sign that arrives here had nothing attached before it to apply to, so it is
    // plain text.
    case SyntaxKind::Bang:
      p.convert_current(SyntaxKind::MathText);
      p.advance();
      return;
    case SyntaxKind::RightBrace:
      convert_closing(p);
      p.advance();
      return;
    case SyntaxKind::Linebreak:
    case SyntaxKind::MathShorthand:
    case SyntaxKind::MathAlignPoint: p.advance(); return;
    case SyntaxKind::Escape:
    case SyntaxKind::MathPrimes:
    case SyntaxKind::Str:
      p.advance();
      maybe_group(p, minimum, m);
      return;
    case SyntaxKind::LeftBrace:
    case SyntaxKind::LeftParen: math_group(p); return;
    case SyntaxKind::MathIdent:
    case SyntaxKind::MathFieldAccess:
      p.advance();
      // An identifier followed directly by a parenthesis is a call with parsed arguments. A single
      // letter in the MathText case below only forms a group, so `sin(x)` and `f(x)` give
      // different trees.
      if (minimum <= 2 && p.at_attached(SyntaxKind::LeftParen)) {
        math_arguments(p);
        p.enclose(m, SyntaxKind::MathCall);
      } else {
        maybe_group(p, minimum, m);
      }
      return;
    case SyntaxKind::MathText: {
      // Has to be tested before advancing, while the text is still the current token.
      const bool letter = letter_like(p.current_text());
      p.advance();
      if (letter) maybe_group(p, minimum, m);
      return;
    }
    case SyntaxKind::Root: {
      p.advance();
      const size_t r = p.mark();
      // Minimum 2 lets the root cover attachments but not fractions: `√x^2` takes `x^2` under the
      // root, while in `√x/2` the root alone becomes the numerator.
      element(p, 2, KindSet{});
      strip_group_parens(p, r);
      p.enclose(m, SyntaxKind::MathRoot);
      return;
    }
    case SyntaxKind::Hash: hash_expression(p); return;
    // Nothing is consumed here. The loops over elements check the starters first so that they
    // always move on; an operand with nothing to read, as in `a^` before the closing dollar, ends
    // up here.
    default: p.report_missing("expression"); return;
  }
}

void math_group(Parser& p) {
  const size_t m = p.mark();
  p.convert_current(p.current_text() == "[|" ? SyntaxKind::MathShorthand : SyntaxKind::MathText);
  p.advance();
  const size_t body = p.mark();
  if (p.too_deep()) {
    p.skip_too_deep(SkipHow::up_to_set(GROUP_ENDS));
  } else {
    while (!p.at_any(GROUP_ENDS)) {
      if (p.at_any(GROUP_CONTENTS)) element(p, 0, KindSet{});
      else p.reject();
    }
  }
  // The closer need not match the opener, so a parenthesis may be closed by a brace token. The
  // body is enclosed before the closer is consumed, which keeps the closer outside it. Without a
  // closer, opener and contents share one flat Math node.
  if (p.at(SyntaxKind::RightBrace) || p.at(SyntaxKind::RightParen)) {
    p.enclose(body, SyntaxKind::Math);
    convert_closing(p);
    p.advance();
    p.enclose(m, SyntaxKind::MathDelimited);
    return;
  }
  // An unclosed group is no error in math.
  p.enclose(m, SyntaxKind::Math);
}

void math_arguments(Parser& p) {
  const size_t m = p.mark();
  p.advance();
  NameSet names;
  for (;;) {
    if (p.at_end() || p.at(SyntaxKind::RightParen) || p.at(SyntaxKind::Dollar)) break;
    const size_t arg = p.mark();
    std::optional<SyntaxKind> wrapper;
    bool named = false;
    const size_t start = p.current().start;
    // The lexer looks ahead from the token's start for a spread or a name with a colon. If it
    // finds one, its node replaces the current token before the advance, so the special reading is
    // what enters the tree.
    if (std::optional<SyntaxNode> dots = p.lexer().peek_math_spread_arg(start)) {
      p.current_node() = std::move(*dots);
      p.advance();
      wrapper = SyntaxKind::Spread;
    } else if (std::optional<SyntaxNode> ident = p.lexer().peek_math_named_arg(start)) {
      const SharedString name(p.current_text());
      p.current_node() = std::move(*ident);
      p.advance();
      // The name has been passed, so the current token is the colon, which still has its math
      // kind.
      p.convert_current(SyntaxKind::Colon);
      p.advance();
      if (names.contains(name)) {
        // The error replaces the name; the value is still parsed and wrapped as a named argument.
        p.nodes()[arg].convert_to_error(SharedString("duplicate argument: ") + name.view());
      } else {
        names.insert(name);
      }
      wrapper = SyntaxKind::Named;
      named = true;
    }
    if (p.too_deep()) {
      p.skip_too_deep(SkipHow::up_to_set(ARGUMENT_ENDS));
    } else {
      const size_t body = p.mark();
      size_t count = 0;
      while (!p.at_any(ARGUMENT_ENDS)) {
        if (p.at_any(ARGUMENT_CONTENTS)) element(p, 0, KindSet{});
        else p.reject();
        count++;
      }
      if (count == 0 && named) p.report_missing("expression");
      // One element stays bare, while none or several are wrapped to give one node per argument.
      // In `vec(a b, c)` the first argument is a Math node around `a` and `b` and the second is
      // just `c`; an empty positional argument becomes an empty Math node.
      if (count != 1) p.enclose(body, SyntaxKind::Math);
    }
    if (wrapper) p.enclose(arg, *wrapper);
    // After a trailing separator the loop meets the closing parenthesis and ends, so `(a,)` has
    // one argument.
    if (p.at(SyntaxKind::Comma) || p.at(SyntaxKind::Semicolon)) p.advance();
    else if (!p.at_end() && !p.at(SyntaxKind::RightParen) && !p.at(SyntaxKind::Dollar))
      p.report_missing("comma or semicolon");
  }
  if (p.at(SyntaxKind::RightParen)) p.advance();
  else p.nodes()[m].convert_to_error("unclosed delimiter");
  p.enclose(m, SyntaxKind::MathArgs);
}

// The operators behind an element whose primary ends at the current token, from `m`:
// attachments, fractions and factorials. Runs under the element's depth guard.
[[gnu::always_inline]] inline void math_postfix(Parser& p, uint8_t minimum, KindSet stop, size_t m) {
  for (;;) {
    // `stop` holds the script signs an outer attachment still wants for itself, so it is tested
    // before any operator is considered.
    if (p.at_any(stop)) break;
    std::optional<MathOp> op = math_op(p);
    if (!op || op->precedence < minimum) break;
    const SyntaxKind op_kind = p.current_kind();
    KindSet others;
    if (op_kind == SyntaxKind::Underscore || op_kind == SyntaxKind::Hat || op_kind == SyntaxKind::MathPrimes) {
      others = KindSet{SyntaxKind::Underscore, SyntaxKind::Hat};
      // The opposite script may follow on the same base. In `a_1^2` the `1` is read with `^` as
      // stop, and the loop below then adds `^2` to `a`. The same sign is not reserved, so a second
      // `^` nests in the operand. After primes both signs remain open.
      others.remove(op_kind);
    }
    if (op_kind == SyntaxKind::Bang) p.convert_current(SyntaxKind::MathText);
    p.advance();
    if (op_kind == SyntaxKind::Slash) strip_group_parens(p, m);
    if (op->right_operand) {
      const size_t r = p.mark();
      element(p, op->right_assoc ? op->precedence : static_cast<uint8_t>(op->precedence + 1), others);
      strip_group_parens(p, r);
    }
    // In `a_b'^2` the primes belong to `b`, but the outer attachment has reserved `^`. Closing the
    // node here leaves `^2` to `a`; the loop below would have given it to `b`.
    if (op_kind == SyntaxKind::MathPrimes && p.at_any(stop)) {
      p.enclose(m, SyntaxKind::MathAttach);
      continue;
    }
    while (p.at_any(others)) {
      // Each sign is used up before its operand is read, so it joins this base at most once and is
      // no longer a stop for what follows.
      others.remove(p.current_kind());
      p.advance();
      const size_t r = p.mark();
      element(p, op->precedence, others);
      strip_group_parens(p, r);
    }
    // The enclosed node is the left operand of the next round, which makes chained fractions group
    // to the left.
    p.enclose(m, op->node_kind);
  }
}

// The element of a math text at `m` after its primary, one text token now behind: the group that
// follows a letter directly, then the operators.
[[gnu::noinline]] void text_element_rest(Parser& p, uint8_t minimum, KindSet stop, size_t m, bool group) {
  // The bare token made in `element` takes no depth; the guard starts once something nests under
  // it.
  DepthGuard guard(p);
  if (group) {
    math_group(p);
    p.enclose(m, SyntaxKind::Math);
  }
  math_postfix(p, minimum, stop, m);
}

// `math_element`, with the commonest element made here: a text token with no group and no
// operator behind it, which needs no frame of its own.
[[gnu::always_inline]] inline void element(Parser& p, uint8_t minimum, KindSet stop) {
  // At the depth limit even a text token goes to math_element, which does the skipping.
  if (!p.at(SyntaxKind::MathText) || p.too_deep()) {
    math_element(p, minimum, stop);
    return;
  }
  const size_t m = p.mark();
  const bool letter = letter_like(p.current_text());
  p.advance();
  const bool group =
      letter && minimum <= 2 && (p.at_attached(SyntaxKind::LeftBrace) || p.at_attached(SyntaxKind::LeftParen));
  if (group) {
    text_element_rest(p, minimum, stop, m, true);
    return;
  }
  // Same order as in math_postfix: a stop wins over an operator of sufficient precedence.
  if (p.at_any(stop)) return;
  const std::optional<MathOp> op = math_op(p);
  if (op && op->precedence >= minimum) text_element_rest(p, minimum, stop, m, false);
}

// One element with its attachments, fractions and factorials, binding operators of at least
// `minimum` precedence and stopping at `stop`.
void math_element(Parser& p, uint8_t minimum, KindSet stop) {
  if (p.skipped_too_deep(SkipHow::one_group())) return;
  DepthGuard guard(p);
  const size_t m = p.mark();
  math_primary(p, minimum, m);
  math_postfix(p, minimum, stop, m);
}

}  // namespace

// Either branch is meant to consume a token, so `ends` needs to contain the end kind. Depth is the
// caller's concern.
void math_sequence(Parser& p, KindSet ends) {
  while (!p.at_any(ends)) {
    if (p.at_any(MATH_STARTERS)) element(p, 0, KindSet{});
    else p.reject();
  }
}

}  // namespace runel::parser
