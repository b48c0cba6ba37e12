// The static records of native functions and of their parameters.
//
// A NativeFuncData is an immutable process-wide static: the entry wrapper, the names and docs, and
// three lazily built parts (the function's own scope, its parameter list and its return
// description), each built once on first read under a once-guard and then shared by every thread
// until the process ends. A NativeParamInfo describes one parameter and lives inside such a list.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/scope.h"
#include "runel/utils/lazy.h"

namespace runel {

class Args;
class Context;
struct Engine;

// The static description of one parameter of a native function.
struct NativeParamInfo {
  CastInfo input;
  std::string_view name;
  std::string_view docs;  // empty for `self`
  std::string_view file;
  std::string_view key;  // "Type::method::identifier", "self_" for the receiver
  Value (*default_)() = nullptr;
  bool positional = false;
  bool named = false;
  bool variadic = false;
  bool required = false;
  bool settable = false;
};

// The scope initialiser of functions and elements without definitions of their own.
Scope empty_scope_init();

struct NativeFuncData {
  using Entry = SourceResult<Value> (*)(Engine& engine, Context& context, Args& args);

  Entry function;
  std::string_view name;  // lower case with hyphens: "div-euclid"
  std::string_view title;
  std::string_view docs;
  std::span<const std::string_view> keywords;
  std::string_view file;
  std::string_view ident;  // the prefix of the parameters' keys: "Func::with"
  // Definitions reached as fields of the function; empty for most functions.
  Lazy<Scope> scope{empty_scope_init};
  Lazy<std::vector<NativeParamInfo>> params;
  Lazy<CastInfo> returns;
  bool contextual = false;
};

}  // namespace runel
