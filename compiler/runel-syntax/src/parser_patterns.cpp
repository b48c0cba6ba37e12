// Bindings: let statements, closure parameter lists, patterns with destructuring, and the checks
// on the names they bind.
#include <string>

#include "parser_internal.h"

namespace runel::parser {

namespace {

void binding_leaf(Parser& p, bool reassignment, NameSet& bindings, std::string_view what) {
  if (p.current_kind().is_keyword()) {
    // The keyword is consumed and marked as the error, whereas another unsuitable token below is
    // left in place.
    p.advance();
    p.last_node().expected("pattern");
    return;
  }
  if (!p.at_any(BINDING_STARTERS)) {
    p.report_missing("pattern");
    return;
  }
  const size_t i = p.mark();
  // The leaf is read as an atomic expression and judged afterwards. A reassignment accepts
  // whatever was read; a new binding must turn out to be a plain identifier.
  code_expression(p, true, 0);
  if (reassignment) return;
  SyntaxNode& node = p.nodes()[i];
  if (node.kind() != SyntaxKind::Ident) {
    node.expected("pattern");
    return;
  }
  const SharedString name = node.leaf_text();
  // The set is shared by nested patterns, so in `(a, (b, a))` the second `a` is caught.
  if (bindings.contains(name)) {
    std::string message = "duplicate ";
    message += what;
    message += ": ";
    message += name.view();
    node.convert_to_error(SharedString(message));
    return;
  }
  bindings.insert(name);
}

// The separator after an item of a parameter list or destructuring pattern.
void item_separator(Parser& p, bool* single) {
  if (p.at_any(LIST_ENDS)) return;
  if (p.at(SyntaxKind::Comma)) {
    p.advance();
    // The comma makes the difference between `(a)`, which stays a parenthesized pattern, and
    // `(a,)`, which destructures. Parameter lists pass null since they need no such distinction.
    if (single) *single = false;
    return;
  }
  // Nothing is consumed, so the caller's loop reads the next item as if the comma were there.
  p.report_missing(SyntaxKind(SyntaxKind::Comma).name());
}

}  // namespace

SyntaxKind group_kind(const GroupState& state) {
  // A sink, an empty group, a comma or a named item rules out plain parentheses: `(..a)` and `()`
  // are both destructuring.
  if (!state.sink && state.count == 1 && state.single) return SyntaxKind::Parenthesized;
  return SyntaxKind::Destructuring;
}

void let_statement(Parser& p) {
  const size_t m = p.mark();
  p.advance();
  const size_t n = p.mark();
  bool closure = false;
  // An identifier is handled apart because an attached parenthesis makes it a closure's name. `let
  // x` may also stand without a value, while a pattern requires the equals sign.
  if (p.at(SyntaxKind::Ident)) {
    p.advance();
    if (p.at_attached(SyntaxKind::LeftParen)) {
      const size_t params = p.mark();
      closure_parameters(p, params);
      p.enclose(params, SyntaxKind::Params);
      closure = true;
      if (p.require(SyntaxKind::Eq)) code_expression(p, false, 0);
    } else if (p.advance_if(SyntaxKind::Eq)) {
      code_expression(p, false, 0);
    }
  } else {
    NameSet bindings;
    binding_pattern(p, false, bindings, "binding");
    if (p.require(SyntaxKind::Eq)) code_expression(p, false, 0);
  }
  // `n` marks the name, so the closure covers name, parameters and body. It must be enclosed
  // before the let binding around it.
  if (closure) p.enclose(n, SyntaxKind::Closure);
  p.enclose(m, SyntaxKind::LetBinding);
}

// `m` must mark the opening parenthesis. The nodes stay loose for the caller to enclose as Params.
void closure_parameters(Parser& p, size_t m) {
  p.under_closing_rule(StopRule::Never(), [&] {
    p.advance();
    NameSet names;
    bool sink = false;
    for (;;) {
      const ListTurn turn = list_turn(p, m, PARAM_STARTERS);
      if (turn == ListTurn::Done) break;
      if (turn == ListTurn::Skipped) continue;
      const size_t i = p.mark();
      if (p.at(SyntaxKind::Dots)) {
        p.advance();
        // The name behind the dots is optional, so a bare `..` is a sink that binds nothing.
        if (p.at_any(BINDING_STARTERS)) binding_leaf(p, false, names, "parameter");
        p.enclose(i, SyntaxKind::Spread);
        if (sink) p.nodes()[i].convert_to_error("only one argument sink is allowed");
        sink = true;
      } else {
        binding_pattern(p, false, names, "parameter");
        if (p.at(SyntaxKind::Colon)) {
          p.advance();
          // Only a plain name can carry a default; for `(a, b): 1` the pattern is flagged and the
          // default is still parsed.
          if (p.nodes()[i].kind() != SyntaxKind::Ident) p.nodes()[i].expected("identifier");
          code_expression(p, false, 0);
          p.enclose(i, SyntaxKind::Named);
        }
      }
      item_separator(p, nullptr);
    }
  });
}

void binding_pattern(Parser& p, bool reassignment, NameSet& bindings, std::string_view what) {
  if (p.skipped_too_deep(SkipHow::one_group())) return;
  DepthGuard guard(p);
  if (p.at(SyntaxKind::LeftParen)) {
    GroupState state;
    state.reassignment = reassignment;
    state.bindings = &bindings;
    // The mark is taken at the opening parenthesis and doubles as the place of the
    // unclosed-delimiter error, so the group is enclosed only after its items are done.
    state.mark = p.mark();
    pattern_group_items(p, state);
    p.enclose(state.mark, group_kind(state));
    return;
  }
  if (p.at(SyntaxKind::Underscore)) {
    // An underscore is not entered in the set, so it may occur repeatedly, as in `(_, _)`.
    p.advance();
    return;
  }
  binding_leaf(p, reassignment, bindings, what);
}

void pattern_group_items(Parser& p, GroupState& state) {
  NameSet& bindings = *state.bindings;
  p.under_stop_rule(StopRule::Never(), [&] {
    p.advance();
    for (;;) {
      if (p.at_any(LIST_ENDS)) break;
      if (!p.at_any(PARAM_STARTERS)) {
        p.reject();
        continue;
      }
      const size_t i = p.mark();
      if (p.at(SyntaxKind::Dots)) {
        p.advance();
        if (p.at_any(BINDING_STARTERS)) binding_leaf(p, state.reassignment, bindings, "binding");
        p.enclose(i, SyntaxKind::Spread);
        if (state.sink) p.nodes()[i].convert_to_error("only one destructuring sink is allowed");
        state.sink = true;
      } else {
        bool named = false;
        // A name directly before a colon must not be bound: `(x: a)` binds `a` alone. One token is
        // tried, and without a colon the parser goes back and reads the item as a full pattern.
        const Snapshot s = p.snapshot();
        if (p.at(SyntaxKind::Ident)) {
          p.advance();
          named = p.at(SyntaxKind::Colon);
          if (!named) p.rewind(s);
        }
        if (!named) {
          binding_pattern(p, state.reassignment, bindings, "binding");
          // A colon can still follow a pattern that was no single identifier. It is parsed as a
          // named item too, with its key reported as an error.
          named = p.at(SyntaxKind::Colon);
        }
        if (named) {
          // The name before the colon is a field name, not a binding.
          p.advance();
          if (p.nodes()[i].kind() != SyntaxKind::Ident) p.nodes()[i].expected("identifier");
          binding_pattern(p, state.reassignment, bindings, "binding");
          p.enclose(i, SyntaxKind::Named);
          // A named item is never mere grouping, so `(x: a)` stays destructuring even without a
          // comma.
          state.single = false;
        }
      }
      state.count++;
      item_separator(p, &state.single);
    }
    if (p.at(SyntaxKind::RightParen)) p.advance();
    else p.nodes()[state.mark].convert_to_error("unclosed delimiter");
  });
}

}  // namespace runel::parser
