/*
 * Turns the syntax of an equation into content by walking it depth first: a math body becomes the
 * sequence of its displayed expressions, and fractions, roots, attachments and delimited groups
 * fill an element from parts evaluated the same way. Names resolve through the math lookup of the
 * scopes, and field accesses start from such a name. The arguments of a math call keep their
 * values rather than becoming content at once, and semicolons fold them into arrays. The first
 * error ends the walk and is handed up unchanged.
 */
#include "math.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "runel/eval/field.h"
#include "runel/library/foundations/content_value.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/foundations/symbol.gen.h"
#include "runel/library/gen/math/attach.gen.h"
#include "runel/library/gen/math/frac.gen.h"
#include "runel/library/gen/math/lr.gen.h"
#include "runel/library/gen/math/mod.gen.h"
#include "runel/library/gen/math/root.gen.h"
#include "runel/library/math/equation.h"
#include "runel/library/text/text_elem.h"

namespace runel {

namespace {

// Only a math sequence can have lost its parentheses; an expression of another kind gives false.
bool deparenthesized(ast::Expr expr) {
  std::optional<ast::Math> math = expr.cast<ast::Math>();
  return math && math->was_deparenthesized();
}

// Appends what a spread argument stands for, named items to `named` and the rest to `pos`.
SourceResult<void> spread_math_arg(Value value, Span span, std::vector<Arg>& named, std::vector<Arg>& pos) {
  // Items of an array or dictionary have no place of their own in the source, so each gets the
  // span of the whole spread. Items of an arguments value keep their own names and spans.
  // Spreading none adds nothing.
  switch (value.kind()) {
    case ValueKind::None:
      return {};
    case ValueKind::Array:
      for (Value& item : std::move(value).take<Array>().into_values()) {
        pos.push_back(Arg{std::nullopt, Spanned<Value>{std::move(item), span}, span});
      }
      return {};
    case ValueKind::Dict:
      for (auto& [key, item] : std::move(value).take<Dict>().into_iter()) {
        named.push_back(Arg{std::move(key), Spanned<Value>{std::move(item), span}, span});
      }
      return {};
    case ValueKind::Args:
      for (const Arg& item : value.as<Args>().items()) (item.name ? named : pos).push_back(item);
      return {};
    default:
      return Err(error_at(span, SharedString("cannot spread " + std::string(value.ty().long_name()))));
  }
}

// Replaces the positional items from `start` on by one array of their values.
void close_row(std::vector<Arg>& pos, size_t start, Span span) {
  // With `pos` holding a, b, c and `start` 1, the result is a, (b, c). The items' own spans are
  // dropped, and the row gets `span`. When `start` equals the size, an empty array is appended.
  Array row;
  for (size_t i = start; i < pos.size(); i++) row.push(std::move(pos[i].value.v));
  pos.erase(pos.begin() + static_cast<std::ptrdiff_t>(start), pos.end());
  pos.push_back(Arg{std::nullopt, Spanned<Value>{Value(std::move(row)), span}, span});
}

// Whether a semicolon comes before the next argument (spaces, commas and parentheses are passed
// over). A semicolon right after an embedded code expression only ends that expression.
bool closes_row(ast::MathArgItems ahead, bool embedded) {
  // `ahead` is a copy, so the caller's position stays where it is. Just one semicolon is passed
  // over here: in `#x;;` the first ends the expression and the second still closes the row.
  if (embedded) {
    std::optional<ast::MathArgItem> next = ahead.peek();
    if (next && next->kind() == SyntaxKind::Semicolon) ahead.next();
  }
  while (std::optional<ast::MathArgItem> item = ahead.next()) {
    if (item->kind() == SyntaxKind::Semicolon) return true;
    // Another argument comes first, so a later semicolon is for that one to find.
    if (item->arg()) return false;
  }
  return false;
}

// The parts into which semicolons after embedded code divide a math argument: in `f(#x; y)` the
// semicolon ends the code expression and starts a new argument, closing no row. Spaces before a part
// separate it from the last one. Empty when the argument is not divided.
std::vector<std::vector<ast::Expr>> embedded_parts(ast::Expr expr) {
  std::vector<std::vector<ast::Expr>> parts;
  if (expr.kind() != ast::Expr::Kind::Math) return parts;
  auto children = expr.to_untyped().children();
  bool divided = std::any_of(children.begin(), children.end(),
                             [](const SyntaxNode& child) { return child.kind() == SyntaxKind::Semicolon; });
  if (!divided) return parts;
  parts.emplace_back();
  for (const SyntaxNode& child : children) {
    if (child.kind() == SyntaxKind::Semicolon) {
      // Two semicolons with nothing between them leave an empty part in the middle, which the
      // caller turns into an empty sequence.
      parts.emplace_back();
      continue;
    }
    std::optional<ast::Expr> part = ast::Expr::cast_with_space(child);
    // Tokens that are no expression are dropped. A space is kept only inside a part: `#x; y` gives
    // x and y, without the space before y.
    if (!part || (part->kind() == ast::Expr::Kind::Space && parts.back().empty())) continue;
    parts.back().push_back(*part);
  }
  // A semicolon at the end, as in `#x;`, opens a part that nothing fills. Without it one part is
  // left, which is no division, so the caller evaluates the argument whole.
  if (parts.back().empty()) parts.pop_back();
  if (parts.size() < 2) parts.clear();
  return parts;
}

}  // namespace

SourceResult<Content> eval_display(Vm& vm, ast::Expr expr) {
  Value value = RUNEL_TRY(eval_expr(vm, expr));
  Content content = display(std::move(value));
  // Content that already carries a span keeps it; only content without one is placed at the
  // expression.
  if (content.span().is_detached()) content = std::move(content).spanned(expr.span());
  return content;
}

SourceResult<std::vector<Content>> eval_math_children(Vm& vm, ast::Math math) {
  std::vector<Content> items;
  for (ast::Expr expr : math.exprs()) items.push_back(RUNEL_TRY(eval_display(vm, expr)));
  return items;
}

SourceResult<Content> eval_math(Vm& vm, ast::Math math) {
  return Content::sequence(RUNEL_TRY(eval_math_children(vm, math)));
}

SourceResult<Content> eval_equation(Vm& vm, ast::Equation equation) {
  return eval_equation_of(vm, equation.body(), equation.block());
}

// Takes the body and the block flag apart from the node, for a caller that has them separately.
SourceResult<Content> eval_equation_of(Vm& vm, ast::Math body, bool block) {
  EquationElem elem;
  elem.body = RUNEL_TRY(eval_math(vm, body));
  elem.block = block;
  return pack(std::move(elem));
}

Content eval_math_text(ast::MathText text) {
  ast::MathTextKind kind = text.get();
  if (kind.kind == ast::MathTextKind::Kind::Number) return TextElem::packed(std::move(kind.text));
  return SymbolElem::packed(std::move(kind.text));
}

SourceResult<Value> eval_math_ident(Vm& vm, ast::MathIdent ident) {
  HintedResult<const Binding*> found = vm.scopes.get_in_math(ident.as_str());
  if (found.is_err()) return Err(found.error().into_diagnostics(ident.span()));
  EngineWarningSink warnings(vm.engine, ident.span());
  return found.value()->value_with_warning(warnings);
}

// Calls itself through `eval_math_field_access` for the target, so `a.b.c` traces the values of
// `a`, `a.b` and `a.b.c`, each at its own span. An access that is no identifier must be a field
// access, as the result is dereferenced unchecked.
SourceResult<Value> eval_math_access(Vm& vm, ast::MathAccess access) {
  Value value;
  if (std::optional<ast::MathIdent> ident = access.ident()) {
    value = RUNEL_TRY(eval_math_ident(vm, *ident));
  } else {
    value = RUNEL_TRY(eval_math_field_access(vm, *access.field_access()));
  }
  vm.trace_at(access.span(), value);
  return value;
}

SourceResult<Value> eval_math_field_access(Vm& vm, ast::MathFieldAccess access) {
  Value target = RUNEL_TRY(eval_math_access(vm, access.target()));
  ast::MathIdent field = access.field();
  return access_field_impl(vm.engine, vm.context, std::move(target), field.as_str(), field.span());
}

Content eval_math_align_point() { return AlignPointElem::shared(); }

SourceResult<Content> eval_math_delimited(Vm& vm, ast::MathDelimited delimited) {
  Content open = RUNEL_TRY(eval_display(vm, delimited.open()));
  Content body = RUNEL_TRY(eval_math(vm, delimited.body()));
  Content close = RUNEL_TRY(eval_display(vm, delimited.close()));
  LrElem lr;
  lr.body = std::move(open) + body + close;
  return pack(std::move(lr));
}

// Primes go to the top right and leave the top free, so a base can have both primes and a
// superscript. A part the syntax lacks leaves its field unset.
SourceResult<Content> eval_math_attach(Vm& vm, ast::MathAttach attach) {
  AttachElem elem;
  elem.base = RUNEL_TRY(eval_display(vm, attach.base()));
  if (std::optional<ast::Expr> top = attach.top()) elem.t = std::optional<Content>(RUNEL_TRY(eval_display(vm, *top)));
  if (std::optional<ast::MathPrimes> primes = attach.primes()) {
    elem.tr = std::optional<Content>(eval_math_primes(*primes));
  }
  if (std::optional<ast::Expr> bottom = attach.bottom()) {
    elem.b = std::optional<Content>(RUNEL_TRY(eval_display(vm, *bottom)));
  }
  return pack(std::move(elem));
}

Content eval_math_primes(ast::MathPrimes primes) { return pack(PrimesElem{primes.count()}).spanned(primes.span()); }

SourceResult<Content> eval_math_frac(Vm& vm, ast::MathFrac frac) {
  FracElem elem;
  elem.num = RUNEL_TRY(eval_display(vm, frac.num()));
  elem.denom = RUNEL_TRY(eval_display(vm, frac.denom()));
  // Read from the syntax, since the flag belongs to the math node and not to the value evaluated
  // from it.
  elem.num_deparenthesized = deparenthesized(frac.num());
  elem.denom_deparenthesized = deparenthesized(frac.denom());
  return pack(std::move(elem));
}

SourceResult<Content> eval_math_root(Vm& vm, ast::MathRoot root) {
  RootElem elem;
  if (std::optional<uint8_t> index = root.index()) {
    elem = RootElem::with_index(std::move(elem), TextElem::packed(SharedString(std::to_string(*index))));
  }
  elem.radicand = RUNEL_TRY(eval_display(vm, root.radicand()));
  return pack(std::move(elem));
}

// In `f(a, b; c, d)` the semicolon makes a row of a and b, and the end of the list makes one of c
// and d, giving (a, b), (c, d).
SourceResult<std::vector<Arg>> eval_math_args(Vm& vm, ast::MathArgs node) {
  Span span = node.span();
  std::vector<Arg> named;
  std::vector<Arg> pos;
  // Everything in `pos` before this index is a finished row; what follows belongs to the row still
  // open.
  size_t row_start = 0;
  bool any_row = false;
  bool after_hash = false;
  // Whether the last separator was a semicolon with no argument after it yet.
  bool after_semicolon = false;

  ast::MathArgItems items = node.arg_items();
  while (std::optional<ast::MathArgItem> item = items.next()) {
    std::optional<ast::Arg> arg = item->arg();
    if (!arg) {
      // Any other token clears this again, so it holds only for a hash directly before the
      // argument.
      after_hash = item->kind() == SyntaxKind::Hash;
      if (item->kind() == SyntaxKind::Semicolon) after_semicolon = true;
      if (item->kind() == SyntaxKind::Comma) after_semicolon = false;
      continue;
    }
    bool row = closes_row(items, after_hash);
    after_hash = false;
    // The parser keeps the gap between two semicolons as an empty argument; consecutive
    // semicolons make no empty row.
    bool gap = item->kind() == SyntaxKind::Math && item->node().children().empty();
    // In `a;;b` the gap follows one semicolon and precedes another, so it is dropped. A gap after
    // a comma stays, as an empty argument of its row.
    bool skip = gap && row && after_semicolon;
    after_semicolon = false;
    if (skip) continue;

    if (std::optional<ast::Expr> expr = arg->pos()) {
      std::vector<std::vector<ast::Expr>> parts = embedded_parts(*expr);
      if (parts.empty()) {
        Value value = RUNEL_TRY(eval_expr(vm, *expr));
        pos.push_back(Arg{std::nullopt, Spanned<Value>{std::move(value), expr->span()}, arg->span()});
      }
      for (const std::vector<ast::Expr>& part : parts) {
        // A part of one expression keeps its value, so an integer stays an integer; several
        // expressions can only be joined as content.
        if (part.size() == 1) {
          Value value = RUNEL_TRY(eval_expr(vm, part.front()));
          pos.push_back(Arg{std::nullopt, Spanned<Value>{std::move(value), part.front().span()}, arg->span()});
          continue;
        }
        std::vector<Content> items;
        for (ast::Expr item : part) items.push_back(RUNEL_TRY(eval_display(vm, item)));
        Value value(Content::sequence(std::move(items)));
        pos.push_back(Arg{std::nullopt, Spanned<Value>{std::move(value), arg->span()}, arg->span()});
      }
    } else if (std::optional<ast::Named> named_arg = arg->named()) {
      ast::Expr expr = named_arg->expr();
      Value value = RUNEL_TRY(eval_expr(vm, expr));
      named.push_back(Arg{Str(named_arg->name().get()), Spanned<Value>{std::move(value), expr.span()}, arg->span()});
    } else if (std::optional<ast::Spread> spread = arg->spread()) {
      Value value = RUNEL_TRY(eval_expr(vm, spread->expr()));
      RUNEL_TRY(spread_math_arg(std::move(value), arg->span(), named, pos));
    }

    // Checked after an argument of any form, so a named one before the semicolon closes the row of
    // the positional ones before it, while staying out of the array itself.
    if (row) {
      close_row(pos, row_start, span);
      row_start = pos.size();
      any_row = true;
    }
  }
  // The last row needs no semicolon after it, but it becomes an array only if an earlier one did:
  // `f(a, b)` stays flat.
  if (any_row && pos.size() > row_start) close_row(pos, row_start, span);

  // Named arguments come first in the result, then the positional ones, whatever their order in
  // the source.
  for (Arg& item : pos) named.push_back(std::move(item));
  return named;
}

}  // namespace runel
