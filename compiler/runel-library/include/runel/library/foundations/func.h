// Function values and the static records of native functions.
//
// A NativeFuncData is an immutable process-wide static: the entry wrapper, the names and docs, and
// the lazily built parameter list and return description (built once on first read, then shared by
// every thread). A Func is a small handle: which function, plus the span it was defined at (the
// detached span for library functions); copying it is free.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/syntax/span.h"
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

struct NativeFuncData {
  using Entry = SourceResult<Value> (*)(Engine& engine, Context& context, Args& args);

  Entry function;
  std::string_view name;  // lower case with hyphens: "div-euclid"
  std::string_view title;
  std::string_view docs;
  std::span<const std::string_view> keywords;
  std::string_view file;
  std::string_view ident;  // the prefix of the parameters' keys: "Func::with"
  // TODO: the function's own scope comes with scopes.
  Lazy<std::vector<NativeParamInfo>> params;
  Lazy<CastInfo> returns;
  bool contextual = false;
};

// TODO: element, closure, plugin and pre-applied functions come with function values.
class Func {
 public:
  enum class Kind : uint8_t { Native };

  static Func native(const NativeFuncData& data, Span span = Span::detached()) { return Func(&data, span); }

  Kind kind() const { return Kind::Native; }
  const NativeFuncData* native_data() const { return m_native; }
  std::optional<std::string_view> name() const { return m_native->name; }
  std::optional<std::string_view> docs() const { return m_native->docs; }

  Span span() const { return m_span; }
  // The function, given `span` when its own is detached.
  Func spanned(Span span) && {
    if (m_span.is_detached()) m_span = span;
    return std::move(*this);
  }

  // Identity of the function; spans do not matter.
  friend bool operator==(const Func& a, const Func& b) { return a.m_native == b.m_native; }

 private:
  Func(const NativeFuncData* native, Span span) : m_native(native), m_span(span) {}

  const NativeFuncData* m_native;
  Span m_span;
};

static_assert(sizeof(Func) <= 24);

}  // namespace runel
