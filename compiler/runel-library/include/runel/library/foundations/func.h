// Func: the language's function value, and the one entry through which every call passes.
//
// A function is one of five variants plus the span it was defined at (the detached span for library
// functions): a native function or an element (a pointer to a static record; copying is free), or a
// closure, a plugin function or a function with pre-applied arguments (a handle onto a shared,
// immutable record; copying costs one atomic increment). Function values are immutable and may be
// copied, compared and called from any thread; the lazily built parts they read (parameter lists,
// scopes) are built once under a once-guard.
//
// ParamInfo and FuncParams describe the parameters of any function. A FuncParams borrows the
// function it came from and must not outlive it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/closure.h"
#include "runel/library/foundations/element.h"
#include "runel/library/foundations/native_func.h"
#include "runel/library/foundations/plugin.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/value.h"
#include "runel/syntax/ast.h"
#include "runel/syntax/span.h"
#include "runel/utils/arc.h"
#include "runel/utils/relocatable.h"
#include "runel/utils/shared_string.h"

namespace runel {

class Context;
class Dict;
class Selector;
struct Engine;

// A parameter of a user-defined function, with the span of its syntax.
struct ClosureParam {
  enum class Kind : uint8_t { Positional, Named, Sink };

  Kind kind;
  // Always present for a named parameter; for the others only when the syntax gives an identifier.
  std::optional<SharedString> name;
  Value default_;  // none but for a named parameter
  Span span;
};

// The single parameter of a plugin function, which has no name.
struct PluginParam {};

class ParamInfo {
 public:
  enum class Kind : uint8_t { Native, Closure, PluginParam };

  static ParamInfo native(const NativeParamInfo& info);
  static ParamInfo closure(ClosureParam param);
  static ParamInfo plugin_param();

  // Out of line, so that the variant's copy, move and destroy code is built in one unit, not in
  // every unit that includes this header.
  ParamInfo(const ParamInfo& other);
  ParamInfo(ParamInfo&& other) noexcept;
  ParamInfo& operator=(const ParamInfo& other);
  ParamInfo& operator=(ParamInfo&& other) noexcept;
  ~ParamInfo();

  Kind kind() const { return static_cast<Kind>(m_repr.index()); }
  const NativeParamInfo* native_info() const;
  const ClosureParam* closure_param() const { return std::get_if<ClosureParam>(&m_repr); }

  // Valid while this item lives.
  std::optional<std::string_view> name() const;

 private:
  template <class T>
  explicit ParamInfo(T repr) : m_repr(std::move(repr)) {}

  std::variant<const NativeParamInfo*, ClosureParam, PluginParam> m_repr;
};

// A single pass over the parameters of a function: `next` until none, or a range-for loop. Items
// are built as they are reached, so walking costs nothing up front.
class FuncParams {
 public:
  class Iterator {
   public:
    using value_type = ParamInfo;
    using difference_type = std::ptrdiff_t;

    const ParamInfo& operator*() const { return *m_current; }
    const ParamInfo* operator->() const { return &*m_current; }
    Iterator& operator++() {
      m_current = m_params->next();
      return *this;
    }
    friend bool operator==(const Iterator& it, std::default_sentinel_t) { return !it.m_current; }

   private:
    friend class FuncParams;
    explicit Iterator(FuncParams& params) : m_params(&params), m_current(params.next()) {}

    FuncParams* m_params;
    std::optional<ParamInfo> m_current;
  };

  static FuncParams slice(std::span<const NativeParamInfo> infos);
  static FuncParams plugin();
  // The parameters of a closure expression; a context expression's closure has none.
  static FuncParams closure(const Closure& closure);

  std::optional<ParamInfo> next();
  Iterator begin() { return Iterator(*this); }
  std::default_sentinel_t end() const { return {}; }
  // The remaining items, in order.
  std::vector<ParamInfo> collect();

 private:
  enum class Kind : uint8_t { Slice, Plugin, Closure };
  explicit FuncParams(Kind kind) : m_kind(kind) {}

  Kind m_kind;
  size_t m_index = 0;  // next slice item, or whether the plugin parameter was given
  std::span<const NativeParamInfo> m_slice;
  ast::AstChildren<ast::Param>::Iterator m_pos;
  ast::AstChildren<ast::Param>::Iterator m_end;
  const std::vector<Value>* m_defaults = nullptr;  // the next one is m_defaults[m_index]
};

class Func {
 public:
  enum class Kind : uint8_t { Native, Element, Closure, PluginFunc, With };

  // The inner function and the arguments applied to it in advance.
  struct With;

  // These and the conversion into a value are out of line: an inline use of a function by value
  // would build the variant's copy, move and destroy code in every unit that includes this header.
  // The copy and move themselves stay inline, for the evaluator's calls.
  static Func native(const NativeFuncData& data, Span span = Span::detached());
  static Func from(Element element, Span span = Span::detached());
  // A new shared record with an empty hash cell; the detached span.
  static Func from(Closure closure);
  static Func from(PluginFunc func);

  Kind kind() const { return static_cast<Kind>(m_repr.index()); }
  // The variant's record, or null (none) when the function is of another variant.
  const NativeFuncData* native_data() const;
  std::optional<Element> element() const;
  const ClosureRecord* closure() const;
  const PluginFunc* plugin_func() const;
  const With* with_parts() const;

  // The rest look through pre-applied arguments to the innermost function. Texts live as long as
  // the function.
  std::optional<std::string_view> name() const;
  std::optional<std::string_view> docs() const;
  // A native function's or element's scope, built on first use; null for the other variants.
  const Scope* scope() const;
  FuncParams params() const;
  // The first parameter of that name; unnamed parameters never match.
  std::optional<ParamInfo> param(std::string_view name) const;

  // Calls the function with `args`, which it consumes. Leftover arguments of a native or element
  // call fail as unexpected; errors of the callee pass through unchanged.
  SourceResult<Value> call_impl(Engine& engine, Context& context, Args args) const;

  // A function that calls this one with `args` before the call's own; it keeps this span.
  Func with(Args args) const;
  // The element selector of this element function whose fields equal `fields`; "label" names the
  // label. Fails for a function of another kind or an unknown field.
  MessageResult<Selector> where_(const Dict& fields) const;

  Span span() const { return m_span; }
  // The function, given `span` when its own is detached. A template only so that its body, which
  // moves the function, is built in the units that call it rather than in every unit; it stays
  // inline for the evaluator's calls.
  template <class = void>
  Func spanned(Span span) && {
    if (m_span.is_detached()) m_span = span;
    return std::move(*this);
  }

  // The language's equality; spans do not matter. Native functions and elements are equal when
  // they share a static record; closures when they share a record or their hashes (syntax with its
  // spans, defaults) are equal, each hash computed once and cached in the record; plugin functions
  // when their plugins and export names are; pre-applied functions when their inner functions and
  // their arguments are. Different variants are never equal.
  bool eq(const Func& other) const;
  friend bool operator==(const Func& a, const Func& b) { return a.eq(b); }

  // The variant's index, then its static record's address, the cached hash of its closure or
  // plugin, or the inner function and the pre-applied arguments. The span is not part of it.
  void hash(StableHasher& h) const;
  void hash(DynHasher& h) const;

  // The source-code form: the name of a native function, an element, a closure bound by `let` or
  // a plugin export; "(..) => .." for anonymous closures and pre-applied functions.
  SharedString repr() const;

 private:
  using Repr = std::variant<const NativeFuncData*, Element, Arc<ClosureRecord>, Arc<PluginFunc>, Arc<With>>;

  template <class T>
  Func(T repr, Span span) : m_repr(std::move(repr)), m_span(span) {}

  Repr m_repr;
  Span m_span;
};

template <>
inline constexpr bool kTriviallyRelocatable<Func> = true;

struct Func::With {
  Func func;
  Args args;
};

static_assert(sizeof(Func) <= Value::kPayloadSize);

// A function, a symbol's function or a type's constructor; every other value fails with the
// function type's cast error.
// "Func(name)", the debug text of a function value.
std::string block_debug(const Func& func);

template <>
struct Reflect<Func> {
  static CastInfo input() { return CastInfo::type(types::function); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) {
    return v.kind() == ValueKind::Func || v.kind() == ValueKind::Symbol || v.kind() == ValueKind::Type;
  }
};
template <>
struct FromValue<Func> {
  static HintedResult<Func> from_value(Value v);
};
template <>
struct IntoValue<Func> {
  static Value into_value(Func v);  // out of line, like Func::native
};

// The methods of the function type (defs/foundations/func.toml): `with`, the receiver with the
// remaining arguments pre-applied, and `where`, the receiver's element selector filtered by the
// named arguments, with positional ones left for the call to reject.
extern const NativeFuncData kFuncWith;
extern const NativeFuncData kFuncWhere;

// The two records, in the order the type's scope lists them.
std::span<const NativeFuncData* const> func_methods();

}  // namespace runel
