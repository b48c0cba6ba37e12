// The `eval` function's inputs: the syntax mode as the language writes it ("markup", "math",
// "code"), and the body that hands the text to the evaluator through the engine's routines.
#pragma once

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/dict.h"
#include "runel/syntax/linked_node.h"
#include "runel/syntax/spanned.h"

namespace runel {

struct Engine;

template <>
struct Reflect<SyntaxMode> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<SyntaxMode> {
  static HintedResult<SyntaxMode> from_value(Value v);
};
template <>
struct IntoValue<SyntaxMode> {
  static Value into_value(SyntaxMode mode);
};

namespace eval_func {

// Evaluates `source` in `mode` with the definitions of `scope`, each spanned at the source string.
// The text sees no document: its introspector is empty, its context knows neither location nor styles.
SourceResult<Value> eval(Engine& engine, Spanned<Str> source, SyntaxMode mode, Dict scope);

}  // namespace eval_func

}  // namespace runel
