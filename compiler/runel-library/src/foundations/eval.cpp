/*
 * Evaluates a string as source in one of three syntax modes, and converts those modes to and from
 * the strings that name them. The casts share one table, so the names accepted, the names offered
 * in errors and the names written back stay in step. The entry point turns the given dictionary
 * into a scope and leaves parsing and evaluation to an engine routine.
 */
#include "runel/library/foundations/eval.h"

#include <array>
#include <string_view>

#include "runel/library/engine/string_span.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/gen/foundations/eval.gen.h"
#include "runel/library/introspection/introspector.h"

namespace runel {

namespace {

struct NamedMode {
  std::string_view name;
  std::string_view docs;
  SyntaxMode mode;
};

constexpr std::array<NamedMode, 3> kModes{{
    {"markup", "Evaluate as markup, as in a Runel file.", SyntaxMode::Markup},
    {"math", "Evaluate as math, as in an equation.", SyntaxMode::Math},
    {"code", "Evaluate as code, as after a hash.", SyntaxMode::Code},
}};

const NamedMode* find_mode(const Value& v) {
  // The kind is tested before the value is read as a string. Names match exactly, so "Math" is not
  // found.
  if (v.kind() != ValueKind::Str) return nullptr;
  for (const NamedMode& mode : kModes) {
    if (v.as<Str>().view() == mode.name) return &mode;
  }
  return nullptr;
}

}  // namespace

CastInfo Reflect<SyntaxMode>::input() {
  // Row 0 starts the description and the loop adds the rest, so a new table row shows up here by
  // itself.
  CastInfo info = CastInfo::value(Value::str(kModes[0].name), kModes[0].docs);
  for (size_t i = 1; i < kModes.size(); i++) info = std::move(info) + CastInfo::value(Value::str(kModes[i].name), kModes[i].docs);
  return info;
}

bool Reflect<SyntaxMode>::castable(const Value& v) { return find_mode(v) != nullptr; }

HintedResult<SyntaxMode> FromValue<SyntaxMode>::from_value(Value v) {
  if (const NamedMode* mode = find_mode(v)) return mode->mode;
  return Err(Reflect<SyntaxMode>::input().error(v));
}

Value IntoValue<SyntaxMode>::into_value(SyntaxMode mode) {
  for (const NamedMode& named : kModes) {
    if (named.mode == mode) return Value::str(named.name);
  }
  return Value();
}

namespace eval_func {

SourceResult<Value> eval(Engine& engine, Spanned<Str> source, SyntaxMode mode, Dict scope) {
  // Checked first because the library pointer is dereferenced in the call below.
  if (!engine.library) {
    return Err(diag::internal_error("strings cannot be evaluated without a library").into_diagnostics(source.span));
  }
  Scope definitions = Scope::new_();
  for (Dict::Entry& entry : std::move(scope).into_iter()) {
    // Each binding carries the span of the evaluated string, as dictionary entries have none of
    // their own here.
    definitions.bind(std::move(entry.first), Binding::new_(std::move(entry.second), source.span));
  }
  // A fresh context: the caller's is not passed on to the evaluated code.
  Context context;
  return engine.routines.eval_string(engine.world, *engine.library, engine.sink, &EmptyIntrospector::shared(),
                                      context, source.v.view(), StringSpan(source.span), mode, definitions);
}

}  // namespace eval_func

}  // namespace runel
