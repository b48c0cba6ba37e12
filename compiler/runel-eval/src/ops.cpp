#include <utility>

#include "code.h"
#include "runel/library/foundations/compare.h"
#include "runel/library/foundations/logic.h"
#include "runel/library/foundations/ops.h"

namespace runel {

namespace {

SourceResult<Value> at(HintedResult<Value> result, Span span) {
  if (result.is_err()) return Err(result.error().into_diagnostics(span));
  return result.release_value();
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

// TODO: the comparisons, membership and the assignment operators.
SourceResult<Value> eval_binary(Vm& vm, ast::Binary binary) {
  using Op = ast::BinaryOp;
  Op op = binary.op();
  Value lhs = RUNEL_TRY(eval_expr(vm, binary.lhs()));
  // `and` and `or` skip the right operand when the left one decides.
  if (op == Op::And && lhs == Value(false)) return Value(false);
  if (op == Op::Or && lhs == Value(true)) return Value(true);
  Value rhs = RUNEL_TRY(eval_expr(vm, binary.rhs()));
  switch (op) {
    case Op::Add:
      return at(ops::add(std::move(lhs), std::move(rhs)), binary.span());
    case Op::Sub:
      return at(ops::sub(std::move(lhs), std::move(rhs)), binary.span());
    case Op::Mul:
      return at(ops::mul(std::move(lhs), std::move(rhs)), binary.span());
    case Op::Div:
      return at(ops::div(std::move(lhs), std::move(rhs)), binary.span());
    case Op::And:
      return at(ops::and_(std::move(lhs), std::move(rhs)), binary.span());
    case Op::Or:
      return at(ops::or_(std::move(lhs), std::move(rhs)), binary.span());
    case Op::In:
      return at(ops::in_(std::move(lhs), std::move(rhs)), binary.span());
    case Op::NotIn:
      return at(ops::not_in(std::move(lhs), std::move(rhs)), binary.span());
    default:
      return Err(not_evaluated_yet(binary.span(), "these operators"));
  }
}

}  // namespace runel
