// Math: equations, math runs, text, identifiers resolved with the math lookup, delimited groups,
// attachments, primes, fractions, roots, and the argument list of a math call.
#pragma once

#include <vector>

#include "code.h"
#include "runel/library/foundations/args.h"

namespace runel {

// The expression's value as content; detached content takes the expression's span.
SourceResult<Content> eval_display(Vm& vm, ast::Expr expr);
// Each expression of the run (spaces included) displayed, in order; the first error ends the walk.
SourceResult<std::vector<Content>> eval_math_children(Vm& vm, ast::Math math);

SourceResult<Content> eval_math(Vm& vm, ast::Math math);
SourceResult<Content> eval_equation(Vm& vm, ast::Equation equation);
// An equation of the math run `body`, as an equation node or a math string builds it.
SourceResult<Content> eval_equation_of(Vm& vm, ast::Math body, bool block);
Content eval_math_text(ast::MathText text);
SourceResult<Value> eval_math_ident(Vm& vm, ast::MathIdent ident);
SourceResult<Value> eval_math_access(Vm& vm, ast::MathAccess access);
SourceResult<Value> eval_math_field_access(Vm& vm, ast::MathFieldAccess access);
Content eval_math_align_point();
SourceResult<Content> eval_math_delimited(Vm& vm, ast::MathDelimited delimited);
SourceResult<Content> eval_math_attach(Vm& vm, ast::MathAttach attach);
Content eval_math_primes(ast::MathPrimes primes);
SourceResult<Content> eval_math_frac(Vm& vm, ast::MathFrac frac);
SourceResult<Content> eval_math_root(Vm& vm, ast::MathRoot root);

// Named arguments first, then the positional ones; with a semicolon, positional arguments are
// grouped into rows, each an array.
SourceResult<std::vector<Arg>> eval_math_args(Vm& vm, ast::MathArgs args);

}  // namespace runel
