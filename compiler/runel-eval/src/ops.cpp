#include <utility>
#include <vector>

#include "binding.h"
#include "code.h"
#include "runel/library/foundations/compare.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/logic.h"
#include "runel/library/foundations/ops.h"

namespace runel {

namespace {

using Op = ast::BinaryOp;

SourceResult<Value> at(HintedResult<Value> result, Span span) {
  if (result.is_err()) return Err(result.error().into_diagnostics(span));
  return result.release_value();
}

bool is_assignment(Op op) {
  return op == Op::Assign || op == Op::AddAssign || op == Op::SubAssign || op == Op::MulAssign || op == Op::DivAssign;
}

HintedResult<Value> apply(Op op, Value lhs, Value rhs) {
  switch (op) {
    case Op::Add:
    case Op::AddAssign:
      return ops::add(std::move(lhs), std::move(rhs));
    case Op::Sub:
    case Op::SubAssign:
      return ops::sub(std::move(lhs), std::move(rhs));
    case Op::Mul:
    case Op::MulAssign:
      return ops::mul(std::move(lhs), std::move(rhs));
    case Op::Div:
    case Op::DivAssign:
      return ops::div(std::move(lhs), std::move(rhs));
    case Op::And:
      return ops::and_(std::move(lhs), std::move(rhs));
    case Op::Or:
      return ops::or_(std::move(lhs), std::move(rhs));
    case Op::Eq:
      return ops::eq(std::move(lhs), std::move(rhs));
    case Op::Neq:
      return ops::neq(std::move(lhs), std::move(rhs));
    case Op::Lt:
      return ops::lt(std::move(lhs), std::move(rhs));
    case Op::Leq:
      return ops::leq(std::move(lhs), std::move(rhs));
    case Op::Gt:
      return ops::gt(std::move(lhs), std::move(rhs));
    case Op::Geq:
      return ops::geq(std::move(lhs), std::move(rhs));
    case Op::In:
      return ops::in_(std::move(lhs), std::move(rhs));
    case Op::NotIn:
      return ops::not_in(std::move(lhs), std::move(rhs));
    case Op::Assign:
      break;
  }
  return rhs;
}

// One operator of a chain, its left operand already evaluated; `op` is the binary's operator.
SourceResult<Value> eval_operator(Vm& vm, ast::Binary binary, Op op, Value lhs) {
  // `and` and `or` skip the right operand when the left one decides; a non-boolean never does.
  if (op == Op::And && lhs == Value(false)) return lhs;
  if (op == Op::Or && lhs == Value(true)) return lhs;
  Value rhs = RUNEL_TRY(eval_expr(vm, binary.rhs()));
  return at(apply(op, std::move(lhs), std::move(rhs)), binary.span());
}

// Additions that extend their left operand and cannot fail. Only these move the old value out of
// its place, so that a uniquely held string, array or dictionary grows in place; every other
// operator works on a copy, and a failure leaves the place as it was.
bool extends_in_place(Op op, const Value& old, const Value& rhs) {
  if (op != Op::AddAssign) return false;
  using K = ValueKind;
  const K a = old.kind(), b = rhs.kind();
  switch (a) {
    case K::Str:
    case K::Content: return b == K::Str || b == K::Symbol || (a == K::Content && b == K::Content);
    case K::Array:
    case K::Dict:
    case K::Bytes:
    case K::Args: return b == a;
    default: return false;
  }
}

SourceResult<Value> eval_assignment(Vm& vm, ast::Binary binary, Op op) {
  Value rhs = RUNEL_TRY(eval_expr(vm, binary.rhs()));
  ast::Expr lhs = binary.lhs();
  // A plain assignment to a field may create it; every other path needs an existing place.
  if (std::optional<ast::FieldAccess> field = lhs.cast<ast::FieldAccess>(); field && op == Op::Assign) {
    Dict* dict = RUNEL_TRY(target_dict_mut(vm, *field));
    dict->insert(Str(field->field().get()), std::move(rhs));
    return Value();
  }
  Value* place = RUNEL_TRY(access(vm, lhs));
  // A plain assignment cannot fail once the place is found: the old value is not even copied.
  if (op == Op::Assign) {
    *place = std::move(rhs);
    return Value();
  }
  Value old = extends_in_place(op, *place, rhs) ? std::move(*place) : *place;
  *place = RUNEL_TRY(at(apply(op, std::move(old), std::move(rhs)), binary.span()));
  return Value();
}

// A binary with its operator, which takes a walk over the node's children to find.
struct OpNode {
  ast::Binary binary;
  Op op;
};

// The binary that is the left operand `lhs` of a chain, when it is evaluated as a value.
std::optional<OpNode> left_chain(ast::Expr lhs) {
  std::optional<ast::Binary> inner = lhs.cast<ast::Binary>();
  if (!inner) return std::nullopt;
  Op op = inner->op();
  if (is_assignment(op)) return std::nullopt;
  return OpNode{*inner, op};
}

}  // namespace

SourceResult<Value> eval_unary(Vm& vm, ast::Unary unary) {
  Value value = RUNEL_TRY(eval_expr(vm, unary.expr()));
  switch (unary.op()) {
    case ast::UnaryOp::Pos:
      return at(ops::pos(std::move(value)), unary.span());
    case ast::UnaryOp::Neg:
      return at(ops::neg(std::move(value)), unary.span());
    case ast::UnaryOp::Not:
      break;
  }
  return at(ops::not_(std::move(value)), unary.span());
}

SourceResult<Value> eval_binary(Vm& vm, ast::Binary binary) {
  Op op = binary.op();
  if (is_assignment(op)) return eval_assignment(vm, binary, op);
  // Each left operand is found once: finding it walks the node's children.
  ast::Expr lhs = binary.lhs();
  std::optional<OpNode> inner = left_chain(lhs);
  if (!inner) {
    Value value = RUNEL_TRY(eval_expr(vm, lhs));
    return eval_operator(vm, binary, op, std::move(value));
  }
  // A long chain such as `a + b + ... + z` nests on the left as deep as it is long: walk down its
  // left side first and fold upwards, so that the depth of the stack stays flat.
  std::vector<OpNode> chain{OpNode{binary, op}};
  for (; inner; inner = left_chain(lhs)) {
    chain.push_back(*inner);
    lhs = inner->binary.lhs();
  }
  Value value = RUNEL_TRY(eval_expr(vm, lhs));
  for (size_t i = chain.size(); i-- > 0;) {
    value = RUNEL_TRY(eval_operator(vm, chain[i].binary, chain[i].op, std::move(value)));
    // What the dispatcher does for every expression but the outermost one, which is its own.
    if (i > 0) {
      Span span = chain[i].binary.span();
      value = std::move(value).spanned(span);
      vm.trace_at(span, value);
    }
  }
  return value;
}

}  // namespace runel
