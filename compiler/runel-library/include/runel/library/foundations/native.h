// What the generated call wrappers of native functions share: finishing the argument record and
// turning a body's outcome into the wrapper's result.
//
// Included by generated code; a body returns its value, or a failure: a plain message or a hinted
// one (placed at the span of the call's arguments) or diagnostics (passed on unchanged).
#pragma once

#include <utility>

#include "runel/library/diag.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/value.h"

namespace runel {

// Moves the items left in `args` out, leaving it empty with its span, and rejects the first.
SourceResult<void> finish_native_args(Args& args);

template <class T>
SourceResult<Value> native_result(Span, T value) {
  return into_value<T>(std::move(value));
}
template <class T>
SourceResult<Value> native_result(Span span, MessageResult<T> result) {
  if (result.is_err()) return Err(Diagnostics{CompilerDiagnostic::error_at(span, result.release_error())});
  return into_value<T>(result.release_value());
}
template <class T>
SourceResult<Value> native_result(Span span, HintedResult<T> result) {
  if (result.is_err()) return Err(result.error().into_diagnostics(span));
  return into_value<T>(result.release_value());
}
template <class T>
SourceResult<Value> native_result(Span, SourceResult<T> result) {
  if (result.is_err()) return Err(result.release_error());
  return into_value<T>(result.release_value());
}

}  // namespace runel
