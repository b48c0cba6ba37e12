// The expression dispatcher, and the evaluation of identifiers, literals, blocks, collections,
// field accesses and operators, with the code run that blocks and code strings evaluate.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "runel/eval/vm.h"
#include "runel/library/diag.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/value.h"
#include "runel/syntax/ast.h"

namespace runel {

// A cursor over the expressions of a code or markup node.
using ExprIter = ast::AstChildren<ast::Expr>::Iterator;

// Evaluates any expression: hands it to its kind, gives content and functions the expression's span
// and traces the value when the expression is the inspected one.
SourceResult<Value> eval_expr(Vm& vm, ast::Expr expr);

// The markup items that always evaluate to content (text, spaces, breaks, strong and emphasized
// text, headings and list items): appends the content to `items` as eval_expr and display would
// make it, but without the detour through a value. Nullopt for other expressions and while a value
// is being inspected; otherwise whether the item evaluated. `keeping` is whether the markup reuse
// store keeps contents in this evaluation, asked once by the caller for all of its items.
std::optional<SourceResult<void>> push_markup_item(Vm& vm, ast::Expr expr, std::vector<Content>& items,
                                                   bool keeping);
// The same for a markup of this item alone, in an evaluation that keeps nothing: the content goes
// to `out`.
std::optional<SourceResult<void>> markup_item_alone(Vm& vm, ast::Expr expr, std::optional<Content>& out);

// While it lives, the digests that tell whether a kept equation or table call still stands for the
// same values look each name of `vm`'s top level up once, for as long as its top scope neither
// grows nor moves and no scope is entered: every equation and table call of a main file's markup
// asks the same few names again. A binding's value is read each time, so a name bound again in
// place is seen.
class TopNames {
 public:
  explicit TopNames(const Vm& vm);
  ~TopNames();
  TopNames(const TopNames&) = delete;
  TopNames& operator=(const TopNames&) = delete;

  struct Names;

 private:
  std::unique_ptr<Names> m_names;
  Names* m_outer;
};

// One error with this message at `span`.
Diagnostics error_at(Span span, SharedString message);
// The two joined (`ops::join`); a failure is reported at `span`, the expression being joined.
SourceResult<Value> join_at(Value lhs, Value rhs, Span span);

// "set is only allowed directly in code and content blocks", at the rule.
Diagnostics misplaced_rule_error(std::string_view keyword, Span span);
// The failure of a kind whose evaluation does not exist yet.
Diagnostics not_evaluated_yet(Span span, std::string_view what);

SourceResult<Value> eval_ident(Vm& vm, ast::Ident ident);
Value eval_numeric(ast::Numeric numeric);
SourceResult<Value> eval_code_block(Vm& vm, ast::CodeBlock block);
SourceResult<Content> eval_content_block(Vm& vm, ast::ContentBlock block);
SourceResult<Array> eval_array(Vm& vm, ast::Array array);
SourceResult<Dict> eval_dict(Vm& vm, ast::Dict dict);
SourceResult<Value> eval_field_access(Vm& vm, ast::FieldAccess access);
SourceResult<Value> eval_unary(Vm& vm, ast::Unary unary);
SourceResult<Value> eval_binary(Vm& vm, ast::Binary binary);

// The expressions from `begin` to `end` in order, their values joined; a set or show rule styles
// the rest of the run.
SourceResult<Value> eval_code_run(Vm& vm, ExprIter begin, ExprIter end);

}  // namespace runel
