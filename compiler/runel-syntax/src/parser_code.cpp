// Code expressions: statement runs, precedence climbing, calls, field accesses, closures, code
// blocks and the parenthesized forms with their backtracking.
#include <optional>
#include <string>

#include "parser_internal.h"
#include "runel/syntax/ast_code.h"

namespace runel::parser {

namespace {

// Turns code tokens into syntax nodes by appending leaves to the parser's flat list and folding
// runs of it from a mark into inner nodes. `statement_run` calls `code_expression` for each
// statement; that parses a first operand through `primary`, then keeps folding calls, field
// accesses and binary operators around it from the same mark. Brackets, keywords and closures lead
// back into `code_expression`, whose depth check bounds the recursion. A parenthesis is first read
// as a collection or group, and read again from a snapshot if `=` or `=>` follows; the paren memo
// keeps the second result by offset.
struct BinaryInfo {
  uint8_t precedence;
  bool right_assoc;
};

// A higher number binds tighter. Only the assignments, at level 1, group to the right. `not in`
// has two tokens and is handled in `code_expression` at the level of `in`, 4.
std::optional<BinaryInfo> binary_op(SyntaxKind kind) {
  switch (kind) {
    case SyntaxKind::Star:
    case SyntaxKind::Slash: return BinaryInfo{6, false};
    case SyntaxKind::Plus:
    case SyntaxKind::Minus: return BinaryInfo{5, false};
    case SyntaxKind::EqEq:
    case SyntaxKind::ExclEq:
    case SyntaxKind::Lt:
    case SyntaxKind::LtEq:
    case SyntaxKind::Gt:
    case SyntaxKind::GtEq:
    case SyntaxKind::In: return BinaryInfo{4, false};
    case SyntaxKind::And: return BinaryInfo{3, false};
    case SyntaxKind::Or: return BinaryInfo{2, false};
    case SyntaxKind::Eq:
    case SyntaxKind::PlusEq:
    case SyntaxKind::HyphEq:
    case SyntaxKind::StarEq:
    case SyntaxKind::SlashEq: return BinaryInfo{1, true};
    default: return std::nullopt;
  }
}

// The result is the minimum for the operand. `-a * b` stops the operand before `*` (6 < 7) and
// gives `(-a) * b`, while `not a == b` takes in `==` (4 >= 4) and gives `not (a == b)`.
uint8_t unary_precedence(SyntaxKind kind) { return kind == SyntaxKind::Not ? 4 : 7; }

void paren_expression(Parser& p, bool atomic);
SyntaxKind collection_or_group(Parser& p);

void content_block(Parser& p) {
  const size_t m = p.mark();
  bracket_block(p, m);
  p.enclose(m, SyntaxKind::ContentBlock);
}

// The parts of an expression that start with a token other than a prefix operator.
void primary(Parser& p, bool atomic, size_t m) {
  switch (p.current_kind()) {
    case SyntaxKind::Raw:
    case SyntaxKind::Label:
    case SyntaxKind::None:
    case SyntaxKind::Auto:
    case SyntaxKind::Bool:
    case SyntaxKind::Int:
    case SyntaxKind::Float:
    case SyntaxKind::Numeric:
    case SyntaxKind::Str: p.advance(); return;
    case SyntaxKind::Ident:
      p.advance();
      if (!atomic && p.at(SyntaxKind::Arrow)) {
        // The identifier is folded into Params before the arrow is consumed, so that the later
        // Closure, folded from the same mark, holds Params, arrow and body in this order. The body
        // is parsed with minimum 0 and so takes in even assignments.
        p.enclose(m, SyntaxKind::Params);
        p.advance();
        code_expression(p, false, 0);
        p.enclose(m, SyntaxKind::Closure);
      }
      return;
    case SyntaxKind::Underscore:
      if (atomic) {
        p.reject();
        return;
      }
      p.advance();
      if (p.at(SyntaxKind::Eq)) {
        p.advance();
        code_expression(p, false, 0);
        p.enclose(m, SyntaxKind::DestructAssignment);
      } else if (p.at(SyntaxKind::Arrow)) {
        p.enclose(m, SyntaxKind::Params);
        p.advance();
        code_expression(p, false, 0);
        p.enclose(m, SyntaxKind::Closure);
      } else {
        // A lone `_` is no value. It has just been consumed, so it is the last node in front of
        // the trivia, and the error lands on it.
        p.last_node().expected("expression");
      }
      return;
    case SyntaxKind::LeftBrace: brace_block(p); return;
    case SyntaxKind::LeftBracket:
      bracket_block(p, m);
      p.enclose(m, SyntaxKind::ContentBlock);
      return;
    case SyntaxKind::LeftParen: paren_expression(p, atomic); return;
    case SyntaxKind::Dollar:
      dollar_math(p, m);
      p.enclose(m, SyntaxKind::Equation);
      return;
    case SyntaxKind::Let: let_statement(p); return;
    case SyntaxKind::Set: set_statement(p); return;
    case SyntaxKind::Show: show_statement(p); return;
    case SyntaxKind::Context: context_expression(p, atomic); return;
    case SyntaxKind::If: if_expression(p); return;
    case SyntaxKind::While: while_expression(p); return;
    case SyntaxKind::For: for_expression(p); return;
    case SyntaxKind::Import: import_statement(p); return;
    case SyntaxKind::Include: include_statement(p); return;
    case SyntaxKind::Break: break_statement(p); return;
    case SyntaxKind::Continue: continue_statement(p); return;
    case SyntaxKind::Return: return_statement(p); return;
    // Outside atomic expressions the token stays where it is: in `(1 + )` the missing operand is
    // reported and `list_turn` still finds the `)`.
    default:
      // Rejecting the end would push an empty End leaf; there the expression is missing instead.
      if (atomic && !p.at_end()) p.reject();
      else p.report_missing("expression");
      return;
  }
}

// Whether the token after the current one (a dot) is an identifier, without moving the parser.
bool dot_followed_by_ident(Parser& p) {
  // The lexer already stands behind the dot, so the first token of a copy is the one that follows
  // it.
  Lexer probe = p.lexer();
  return probe.next().first == SyntaxKind::Ident;
}

// The copied run starts at the "(" and goes to the end of the list, including the trivia in front
// of the current token. `entry.after` counts those trivia, so a replay has to put them back too.
// Entries hold arena indices, which stay valid when the arena grows.
void memoize(Parser& p, size_t key, const Snapshot& first) {
  ParenMemo& memo = p.memo();
  ParenMemo::Entry entry;
  entry.start = memo.arena.size();
  const NodeList& nodes = p.nodes();
  for (size_t i = first.nodes_len; i < nodes.size(); i++) memo.arena.push_back(nodes[i]);
  entry.end = memo.arena.size();
  entry.after = p.snapshot();
  memo.table.insert_or_assign(key, std::move(entry));
}

void paren_expression(Parser& p, bool atomic) {
  if (atomic) {
    collection_or_group(p);
    return;
  }
  // Without the memo, each level of nested closures or destructurings would parse its content
  // twice, so three levels would parse the innermost one eight times. A hit appends the stored
  // nodes and then moves the parser behind them.
  const size_t key = p.current().start;
  if (auto it = p.memo().table.find(key); it != p.memo().table.end()) {
    const ParenMemo::Entry& entry = it->second;
    for (size_t i = entry.start; i < entry.end; i++) p.nodes().push_back(p.memo().arena[i]);
    p.resume(entry.after);
    return;
  }

  const Snapshot first = p.snapshot();
  const SyntaxKind kind = collection_or_group(p);

  if (p.at(SyntaxKind::Eq)) {
    // «(a) = 1» is an ordinary assignment that the binary loop completes.
    if (kind == SyntaxKind::Parenthesized) return;
    // The nodes of the first reading are dropped, and the same tokens are read again as a pattern:
    // `(a, b) = c` needs a Destructuring shape that the collection reader does not build.
    p.rewind(first);
    const size_t m = p.mark();
    NameSet bindings;
    GroupState state;
    state.reassignment = true;
    state.bindings = &bindings;
    state.mark = m;
    pattern_group_items(p, state);
    p.enclose(m, group_kind(state));
    // The second reading follows other rules and may stop elsewhere, so the operator is checked
    // again. Only a completed assignment is memoized.
    if (p.at(SyntaxKind::Eq)) {
      p.advance();
      code_expression(p, false, 0);
      p.enclose(m, SyntaxKind::DestructAssignment);
      memoize(p, key, first);
    } else {
      p.report_missing(SyntaxKind(SyntaxKind::Eq).name());
    }
    return;
  }

  // Unlike `=`, the arrow forces a second reading for a plain `(a)` too, since a parameter list is
  // needed in either case.
  if (p.at(SyntaxKind::Arrow)) {
    p.rewind(first);
    const size_t m = p.mark();
    closure_parameters(p, m);
    p.enclose(m, SyntaxKind::Params);
    if (p.at(SyntaxKind::Arrow)) {
      p.advance();
      code_expression(p, false, 0);
      p.enclose(m, SyntaxKind::Closure);
      memoize(p, key, first);
    } else {
      p.report_missing(SyntaxKind(SyntaxKind::Arrow).name());
    }
  }
}

// The key of a pair: the text of an identifier or the value of a string literal.
std::optional<SharedString> pair_key(const SyntaxNode& node) {
  // Both forms share one key space, so `("a": 1, a: 2)` has a duplicate key. Other key expressions
  // give nullopt and are not compared.
  if (node.kind() == SyntaxKind::Ident) return node.leaf_text();
  if (auto str = ast::Str::from_untyped(node)) return str->get();
  return std::nullopt;
}

// The separator after an item of a parenthesized list.
void list_separator(Parser& p, bool& single) {
  if (p.at_any(LIST_ENDS)) return;
  if (p.at(SyntaxKind::Comma)) {
    p.advance();
    single = false;
    return;
  }
  // Nothing is consumed here, so after the report in `(1 2)` the loop goes on with `2` as the next
  // item.
  p.report_missing(SyntaxKind(SyntaxKind::Comma).name());
}

SyntaxKind collection_or_group(Parser& p) {
  NameSet keys;
  size_t count = 0;
  std::optional<SyntaxKind> kind;
  bool single = true;
  const size_t m = p.mark();
  // Line breaks do not end anything inside the parentheses. The closing variant is needed because
  // `list_turn` eats the ")" with `advance_last`, which judges the next token under the outer
  // rule.
  p.under_closing_rule(StopRule::Never(), [&] {
    p.advance();
    if (p.at(SyntaxKind::Colon)) {
      p.advance();
      kind = SyntaxKind::Dict;
    }
    for (;;) {
      const ListTurn turn = list_turn(p, m, ITEM_STARTERS);
      if (turn == ListTurn::Done) break;
      if (turn == ListTurn::Skipped) continue;
      const size_t i = p.mark();
      if (p.at(SyntaxKind::Dots)) {
        p.advance();
        code_expression(p, false, 0);
        p.enclose(i, SyntaxKind::Spread);
        single = false;
      } else {
        code_expression(p, false, 0);
        if (p.at(SyntaxKind::Colon)) {
          p.advance();
          code_expression(p, false, 0);
          SyntaxNode& key_node = p.nodes()[i];
          // Read before the duplicate check, which may turn the key into an error node and so
          // change its kind. The reference to the key must not be used after `enclose`, which
          // folds that slot.
          const bool named = key_node.kind() == SyntaxKind::Ident;
          if (std::optional<SharedString> key = pair_key(key_node)) {
            if (keys.contains(*key)) key_node.convert_to_error(SharedString("duplicate key: ") + key->view());
            else keys.insert(*key);
          }
          p.enclose(i, named ? SyntaxKind::Named : SyntaxKind::Keyed);
          single = false;
          // The first plain item or pair settles the kind, and later items of the other sort get
          // an error: in `(1, a: 2)` the pair is wrong, in `(a: 1, 2)` the `2` is.
          if (kind == SyntaxKind::Array) p.nodes()[i].expected("expression");
          else kind = SyntaxKind::Dict;
        } else if (kind == SyntaxKind::Dict) {
          p.nodes()[i].expected("named or keyed pair");
        } else {
          kind = SyntaxKind::Array;
        }
      }
      count++;
      list_separator(p, single);
    }
  });
  SyntaxKind built = SyntaxKind::Parenthesized;
  // `(1)` has one item and no comma, so it stays Parenthesized. `(1,)` clears `single` and becomes
  // an Array, `()` has count 0 and is an Array, and `(:)` is a Dict because the colon set the
  // kind.
  if (count != 1 || !single) built = kind.value_or(SyntaxKind::Array);
  p.enclose(m, built);
  return built;
}

}  // namespace

void statement_run(Parser& p, KindSet stop) {
  if (p.skipped_too_deep(SkipHow::up_to_set(stop))) return;
  for (;;) {
    if (p.at_any(stop)) return;
    // The rule is installed without judging the current token again, so a line break in front of a
    // statement does not end it. A break after it shows up as End; leaving the scope judges that
    // token again, and the loop sees its real kind.
    p.under_stop_rule(StopRule::AtLineBreakExceptContinuation(), [&] {
      if (!p.at_any(CODE_STARTERS)) {
        p.reject();
        return;
      }
      code_expression(p, false, 0);
      if (p.at_any(stop)) return;
      if (p.at(SyntaxKind::Semicolon)) {
        p.advance();
        return;
      }
      // The token is left in place, so in `a b` the error is recorded and `b` is parsed as the
      // next statement.
      p.report_missing("semicolon or line break");
      if (p.at(SyntaxKind::Label)) {
        p.hint_last("labels can only be applied in markup mode");
        p.hint_last("try wrapping your code in a markup block (`[ ]`)");
      }
    });
  }
}

void code_expression(Parser& p, bool atomic, uint8_t minimum) {
  if (p.skipped_too_deep(SkipHow::one_group())) return;
  DepthGuard guard(p);
  const size_t m = p.mark();

  // Kept in a local because `advance` replaces the current token before the operator's precedence
  // is looked up.
  const SyntaxKind first = p.current_kind();
  if (first == SyntaxKind::Plus || first == SyntaxKind::Minus || first == SyntaxKind::Not) {
    if (atomic) {
      p.reject();
      p.hint_last("to use a unary operator here, wrap the entire expression in parentheses");
    } else {
      p.advance();
      code_expression(p, false, unary_precedence(first));
      p.enclose(m, SyntaxKind::Unary);
    }
  } else {
    primary(p, atomic, m);
  }

  for (;;) {
    // Calls and field accesses are not compared with `minimum`, so they bind tighter than any
    // operator: `-f(x)` negates the result of the call. A space before the bracket prevents the
    // call.
    if (p.at_attached(SyntaxKind::LeftParen) || p.at_attached(SyntaxKind::LeftBracket)) {
      call_arguments(p);
      p.enclose(m, SyntaxKind::FuncCall);
      continue;
    }
    if (p.at_attached(SyntaxKind::Dot)) {
      // An atomic expression continues only through attached calls and dots that lead to an
      // identifier; any other dot is left to the caller.
      if (atomic && !dot_followed_by_ident(p)) break;
    } else if (atomic) {
      break;
    }
    if (p.at(SyntaxKind::Dot)) {
      p.advance();
      p.require(SyntaxKind::Ident);
      p.enclose(m, SyntaxKind::FieldAccess);
      continue;
    }
    if (std::optional<BinaryInfo> op = binary_op(p.current_kind())) {
      if (op->precedence < minimum) break;
      p.advance();
      // One level more makes equal operators group to the left: in `a - b - c` the operand `b` is
      // parsed with minimum 6, stops at the second `-` (5), and `a - b` is folded first.
      // Assignments pass their own level 1, so `a = b = c` becomes `a = (b = c)`.
      code_expression(p, false, op->right_assoc ? op->precedence : static_cast<uint8_t>(op->precedence + 1));
      p.enclose(m, SyntaxKind::Binary);
      continue;
    }
    if (p.at(SyntaxKind::Not) && minimum <= 4) {
      p.advance();
      if (p.at(SyntaxKind::In)) {
        p.advance();
        code_expression(p, false, 5);
        p.enclose(m, SyntaxKind::Binary);
        continue;
      }
      p.report_missing("keyword `in`");
      break;
    }
    break;
  }
}

void brace_block(Parser& p) {
  const size_t m = p.mark();
  p.in_lex_mode(LexMode::Code, [&] {
    p.under_closing_rule(StopRule::Never(), [&] {
      p.advance();
      const size_t body = p.mark();
      statement_run(p, BLOCK_ENDS);
      // For `{ }` the mark lies behind the space, but `enclose` clamps it to the position before
      // the trivia, so an empty Code node still appears, in front of the space.
      p.enclose(body, SyntaxKind::Code);
      // If another token ended the body, the opening brace at `m` carries the error and that token
      // is left to the enclosing construct.
      if (p.at(SyntaxKind::RightBrace)) p.advance_closing();
      else p.nodes()[m].convert_to_error("unclosed delimiter");
    });
  });
  p.enclose(m, SyntaxKind::CodeBlock);
}

ListTurn list_turn(Parser& p, size_t m, const KindSet& starters) {
  const SyntaxKind cur = p.current_kind();
  if (cur == SyntaxKind::End || cur == SyntaxKind::RightBrace || cur == SyntaxKind::RightBracket ||
      cur == SyntaxKind::Semicolon) {
    // The closing token is not consumed, so an outer block can still end at it; the error goes on
    // the opening parenthesis.
    p.nodes()[m].convert_to_error("unclosed delimiter");
    return ListTurn::Done;
  }
  if (cur == SyntaxKind::RightParen) {
    p.advance_last();
    return ListTurn::Done;
  }
  if (!p.at_any(starters)) {
    p.reject();
    return ListTurn::Skipped;
  }
  return ListTurn::Item;
}

void call_arguments(Parser& p) {
  if (!p.at_attached(SyntaxKind::LeftParen) && !p.at_attached(SyntaxKind::LeftBracket)) {
    p.report_missing("argument list");
    if (p.at(SyntaxKind::LeftParen) || p.at(SyntaxKind::LeftBracket))
      p.hint_last("there may not be any spaces before the argument list");
  }
  // Taken after the report above, which may add nodes to the list, so that `m` is the index of the
  // opening bracket.
  const size_t m = p.mark();
  if (p.at(SyntaxKind::LeftParen)) {
    p.under_closing_rule(StopRule::Never(), [&] {
      p.advance();
      NameSet names;
      bool single = true;
      for (;;) {
        const ListTurn turn = list_turn(p, m, ITEM_STARTERS);
        if (turn == ListTurn::Done) break;
        if (turn == ListTurn::Skipped) continue;
        const size_t i = p.mark();
        if (p.at(SyntaxKind::Dots)) {
          p.advance();
          code_expression(p, false, 0);
          p.enclose(i, SyntaxKind::Spread);
        } else {
          code_expression(p, false, 0);
          if (p.at(SyntaxKind::Colon)) {
            p.advance();
            // This reference is used only before the value is parsed, since parsing appends nodes
            // and may reallocate the list.
            SyntaxNode& name_node = p.nodes()[i];
            if (name_node.kind() == SyntaxKind::Ident) {
              // The name is the identifier's own text, read only for a named argument.
              const SharedString name = name_node.leaf_text();
              if (names.contains(name)) name_node.convert_to_error(SharedString("duplicate argument: ") + name.view());
              else names.insert(name);
            } else {
              name_node.expected("identifier");
            }
            code_expression(p, false, 0);
            p.enclose(i, SyntaxKind::Named);
          }
        }
        list_separator(p, single);
      }
    });
  }
  while (p.at_attached(SyntaxKind::LeftBracket)) content_block(p);
  // Trailing content blocks join the same Args node: `f(x)[a][b]` is one call with three argument
  // groups.
  p.enclose(m, SyntaxKind::Args);
}

}  // namespace runel::parser
