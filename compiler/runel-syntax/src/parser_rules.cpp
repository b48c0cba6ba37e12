// Keyword constructs: set and show rules, context, conditionals, loops, imports, includes, break,
// continue and return. Each is called at its keyword.
#include <vector>

#include "parser_internal.h"

namespace runel::parser {

namespace {

void block(Parser& p) {
  if (p.at(SyntaxKind::LeftBrace)) {
    brace_block(p);
  } else if (p.at(SyntaxKind::LeftBracket)) {
    const size_t m = p.mark();
    // bracket_block leaves its nodes loose, so the content block is enclosed here; brace_block is
    // called without a mark.
    bracket_block(p, m);
    p.enclose(m, SyntaxKind::ContentBlock);
  } else {
    // No token is consumed, so the calling construct closes its node and parsing resumes at the
    // same place.
    p.report_missing("block");
  }
}

// Parentheses are the caller's business; the list ends at any kind in LIST_ENDS, a trailing comma
// is accepted and an empty list still yields an ImportItems node.
void import_list(Parser& p) {
  const size_t m = p.mark();
  while (!p.at_any(LIST_ENDS)) {
    const size_t i = p.mark();
    if (p.at(SyntaxKind::Ident)) p.advance();
    else p.reject();
    while (p.at(SyntaxKind::Dot)) {
      p.advance();
      p.require(SyntaxKind::Ident);
    }
    // Path and renaming are enclosed from the same mark, inner first: `a.b as c` becomes a renamed
    // item holding the path `a.b`, the keyword and `c`.
    p.enclose(i, SyntaxKind::ImportItemPath);
    if (p.at(SyntaxKind::As)) {
      p.advance();
      p.require(SyntaxKind::Ident);
      p.enclose(i, SyntaxKind::RenamedImportItem);
    }
    if (p.at_any(LIST_ENDS)) break;
    if (p.at(SyntaxKind::Comma)) p.advance();
    else p.report_missing(SyntaxKind(SyntaxKind::Comma).name());
  }
  p.enclose(m, SyntaxKind::ImportItems);
}

}  // namespace

void set_statement(Parser& p) {
  const size_t m = p.mark();
  p.advance();
  const size_t t = p.mark();
  p.require(SyntaxKind::Ident);
  while (p.at(SyntaxKind::Dot)) {
    p.advance();
    p.require(SyntaxKind::Ident);
    // Enclosing after each name from the same mark nests to the left, so `a.b.c` is an access to
    // `c` on the access `a.b`.
    p.enclose(t, SyntaxKind::FieldAccess);
  }
  call_arguments(p);
  // The condition is optional and is read after the arguments, inside the rule's node.
  if (p.at(SyntaxKind::If)) {
    p.advance();
    code_expression(p, false, 0);
  }
  p.enclose(m, SyntaxKind::SetRule);
}

void show_statement(Parser& p) {
  const size_t m = p.mark();
  p.advance();
  if (p.at(SyntaxKind::Colon)) {
    p.advance();
    code_expression(p, false, 0);
  } else {
    // A missing colon is reported where a show rule without selector has it: behind the keyword.
    const size_t at = p.mark_before_trivia();
    code_expression(p, false, 0);
    if (p.at(SyntaxKind::Colon)) {
      p.advance();
      code_expression(p, false, 0);
    } else {
      p.report_missing_at(at, "colon");
    }
  }
  p.enclose(m, SyntaxKind::ShowRule);
}

void context_expression(Parser& p, bool atomic) {
  const size_t m = p.mark();
  p.advance();
  // The caller's `atomic` is handed on, so the body is read under the same restriction as the
  // context expression itself.
  code_expression(p, atomic, 0);
  p.enclose(m, SyntaxKind::Contextual);
}

void if_expression(Parser& p) {
  // An else-if chain nests conditionals without passing through a depth-checked function, so it
  // is walked in a loop and the nested conditionals are folded from the innermost outwards.
  std::vector<size_t> marks;
  for (;;) {
    marks.push_back(p.mark());
    p.advance();
    code_expression(p, false, 0);
    block(p);
    if (!p.at(SyntaxKind::Else)) break;
    p.advance();
    if (p.at(SyntaxKind::LeftBrace) || p.at(SyntaxKind::LeftBracket)) {
      block(p);
      break;
    }
    // An `if` here goes round the loop again with a new mark; anything else lacks its block and
    // ends the chain.
    if (!p.at(SyntaxKind::If)) {
      p.report_missing("block");
      break;
    }
  }
  // For `if a {} else if b {} else {}` there are two marks. The later one is enclosed first:
  // folding the outer conditional first would swallow the nodes the inner mark points at.
  for (auto it = marks.rbegin(); it != marks.rend(); ++it) p.enclose(*it, SyntaxKind::Conditional);
}

void while_expression(Parser& p) {
  const size_t m = p.mark();
  p.advance();
  code_expression(p, false, 0);
  block(p);
  p.enclose(m, SyntaxKind::WhileLoop);
}

void for_expression(Parser& p) {
  const size_t m = p.mark();
  p.advance();
  NameSet bindings;
  binding_pattern(p, false, bindings, "binding");
  // `for a, b in c` lacks parentheses. The comma becomes the error, and the second pattern is
  // still read so that the loop can go on to its `in`. Both patterns share one set, so a repeated
  // name is reported as well.
  if (p.at(SyntaxKind::Comma)) {
    p.advance();
    SyntaxNode& comma = p.last_node();
    comma.unexpected();
    comma.hint("destructuring patterns must be wrapped in parentheses");
    if (p.at_any(PATTERN_STARTERS)) binding_pattern(p, false, bindings, "binding");
  }
  if (p.at(SyntaxKind::In)) p.advance();
  else p.report_missing(SyntaxKind(SyntaxKind::In).name());
  // The iterable is read even if `in` was missing, which keeps its tokens and the block in the
  // loop node.
  code_expression(p, false, 0);
  block(p);
  p.enclose(m, SyntaxKind::ForLoop);
}

void import_statement(Parser& p) {
  const size_t m = p.mark();
  p.advance();
  code_expression(p, false, 0);
  // Renaming the module comes before the item list, and both may be present.
  if (p.at(SyntaxKind::As)) {
    p.advance();
    p.require(SyntaxKind::Ident);
  }
  if (p.at(SyntaxKind::Colon)) {
    p.advance();
    if (p.at(SyntaxKind::Star)) {
      p.advance();
    } else if (p.at(SyntaxKind::LeftParen)) {
      // Inside parentheses the list may run over several lines. Without them it stays under the
      // stop rule already in force.
      p.under_stop_rule(StopRule::Never(), [&] {
        const size_t paren = p.mark();
        p.advance();
        import_list(p);
        if (p.at(SyntaxKind::RightParen)) p.advance();
        else p.nodes()[paren].convert_to_error("unclosed delimiter");
      });
    } else {
      import_list(p);
    }
  }
  p.enclose(m, SyntaxKind::ModuleImport);
}

void include_statement(Parser& p) {
  const size_t m = p.mark();
  p.advance();
  code_expression(p, false, 0);
  p.enclose(m, SyntaxKind::ModuleInclude);
}

void break_statement(Parser& p) {
  const size_t m = p.mark();
  p.advance();
  p.enclose(m, SyntaxKind::LoopBreak);
}

void continue_statement(Parser& p) {
  const size_t m = p.mark();
  p.advance();
  p.enclose(m, SyntaxKind::LoopContinue);
}

void return_statement(Parser& p) {
  const size_t m = p.mark();
  p.advance();
  // The value is optional: when the current token cannot start an expression, the node holds the
  // keyword alone and the token is left untouched.
  if (p.at_any(CODE_STARTERS)) code_expression(p, false, 0);
  p.enclose(m, SyntaxKind::FuncReturn);
}

}  // namespace runel::parser
