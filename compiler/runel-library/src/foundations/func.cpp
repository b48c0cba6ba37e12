/*
 * A Func value holds one of five forms: native function, element, closure, plugin function, or
 * another Func with pre-applied arguments. call_impl dispatches on that form, while name, docs,
 * scope and params first unwrap pre-applied layers through innermost; element, eq and repr look at
 * the outer form. params returns a FuncParams iterator, which turns native tables or closure
 * syntax into ParamInfo items on demand. Native data is held by plain pointer, whereas closures,
 * plugin functions and pre-applied layers sit behind an Arc. The functions in the func namespace
 * adapt with and where_ to callers that pass an Args list.
 */
#include "runel/library/foundations/func.h"

#include <string>
#include <utility>

#include "runel/library/engine/engine.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/selector.h"
#include "runel/library/foundations/symbol.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/foundations/value_debug.h"
#include "runel/library/foundations/value_hash.h"
#include "runel/library/gen/foundations/func.gen.h"
#include "runel/timing/timing.h"
#include "runel/utils/fatal.h"

namespace runel {

// ParamInfo

ParamInfo ParamInfo::native(const NativeParamInfo& info) { return ParamInfo(&info); }
ParamInfo ParamInfo::closure(ClosureParam param) { return ParamInfo(std::move(param)); }
ParamInfo ParamInfo::plugin_param() { return ParamInfo(PluginParam{}); }
ParamInfo::ParamInfo(const ParamInfo& other) = default;
ParamInfo::ParamInfo(ParamInfo&& other) noexcept = default;
ParamInfo& ParamInfo::operator=(const ParamInfo& other) = default;
ParamInfo& ParamInfo::operator=(ParamInfo&& other) noexcept = default;
ParamInfo::~ParamInfo() = default;

const NativeParamInfo* ParamInfo::native_info() const {
  // The variant stores a pointer, so get_if yields a pointer to that pointer; null here means that
  // another alternative is active.
  const NativeParamInfo* const* info = std::get_if<const NativeParamInfo*>(&m_repr);
  return info ? *info : nullptr;
}

std::optional<std::string_view> ParamInfo::name() const {
  switch (kind()) {
    case Kind::Native: return native_info()->name;
    case Kind::Closure: {
      const ClosureParam& param = *closure_param();
      if (!param.name) return std::nullopt;
      return param.name->view();
    }
    case Kind::PluginParam: return std::nullopt;
  }
  return std::nullopt;
}

// FuncParams

FuncParams FuncParams::slice(std::span<const NativeParamInfo> infos) {
  FuncParams params(Kind::Slice);
  params.m_slice = infos;
  return params;
}

FuncParams FuncParams::plugin() { return FuncParams(Kind::Plugin); }

// The result borrows from the closure: m_defaults points at closure.defaults, so the closure has
// to outlive the iterator.
FuncParams FuncParams::closure(const Closure& closure) {
  FuncParams params(Kind::Closure);
  params.m_defaults = &closure.defaults;
  // With no closure syntax to walk, m_pos and m_end stay as the constructor left them and only
  // m_defaults is set.
  if (closure.node.kind != ClosureNode::Kind::Closure) return params;
  std::optional<ast::Closure> syntax = ast::Closure::from_untyped(closure.node.node);
  if (!syntax) return params;
  ast::AstChildren<ast::Param> children = syntax->params().children();
  params.m_pos = children.begin();
  params.m_end = children.end();
  return params;
}

namespace {

// The name of a positional parameter: only a plain identifier gives one.
std::optional<SharedString> positional_name(const ast::Pattern& pattern) {
  if (pattern.kind() != ast::Pattern::Kind::Normal) return std::nullopt;
  std::optional<ast::Expr> expr = pattern.normal();
  if (!expr) return std::nullopt;
  std::optional<ast::Ident> ident = expr->cast<ast::Ident>();
  if (!ident) return std::nullopt;
  return ident->get();
}

}  // namespace

// Yields one parameter per call and nullopt once exhausted. m_index has a different role in each
// kind: the next row for a slice, a done flag for a plugin, and the number of defaults consumed
// for a closure.
std::optional<ParamInfo> FuncParams::next() {
  switch (m_kind) {
    case Kind::Slice:
      if (m_index >= m_slice.size()) return std::nullopt;
      return ParamInfo::native(m_slice[m_index++]);
    case Kind::Plugin:
      if (m_index > 0) return std::nullopt;
      m_index = 1;
      return ParamInfo::plugin_param();
    case Kind::Closure: break;
  }
  // Only closures get here, since the other two kinds return inside the switch.
  if (m_pos == m_end) return std::nullopt;
  ast::Param param = *m_pos;
  ++m_pos;
  ClosureParam out{.kind = ClosureParam::Kind::Positional, .name = std::nullopt, .default_ = Value(), .span = param.span()};
  switch (param.kind()) {
    case ast::Param::Kind::Pos:
      // A destructuring pattern still produces a positional entry, just without a name, so the
      // count of parameters stays right.
      out.name = positional_name(*param.pos());
      break;
    case ast::Param::Kind::Named:
      out.kind = ClosureParam::Kind::Named;
      out.name = param.named()->name().get();
      // The evaluator stores exactly one default per named parameter.
      if (m_index >= m_defaults->size()) fatal("internal error: closure has fewer defaults than named parameters");
      // Only named parameters advance m_index. For the parameters a, b: 1, c: 2, ..rest, b reads
      // default 0 and c reads default 1, wherever the positional ones stand.
      out.default_ = (*m_defaults)[m_index++];
      break;
    case ast::Param::Kind::Spread:
      out.kind = ClosureParam::Kind::Sink;
      // A sink may be anonymous; its name then remains empty.
      if (std::optional<ast::Ident> ident = param.spread()->sink_ident()) out.name = ident->get();
      break;
  }
  return ParamInfo::closure(std::move(out));
}

// Drains the iterator, so it returns just what next() has not yet handed out, and a second call
// gives an empty vector.
std::vector<ParamInfo> FuncParams::collect() {
  std::vector<ParamInfo> out;
  while (std::optional<ParamInfo> item = next()) out.push_back(std::move(*item));
  return out;
}

// Func

Func Func::native(const NativeFuncData& data, Span span) { return Func(&data, span); }
Func Func::from(Element element, Span span) { return Func(element, span); }

// There is no source position to attach, so the span is detached; call_impl checks for a detached
// span when it merges pre-applied arguments.
Func Func::from(Closure closure) { return Func(Arc<ClosureRecord>::make(std::move(closure)), Span::detached()); }

Func Func::from(PluginFunc func) { return Func(Arc<PluginFunc>::make(std::move(func)), Span::detached()); }

const NativeFuncData* Func::native_data() const {
  const NativeFuncData* const* data = std::get_if<const NativeFuncData*>(&m_repr);
  return data ? *data : nullptr;
}

std::optional<Element> Func::element() const {
  const Element* element = std::get_if<Element>(&m_repr);
  if (!element) return std::nullopt;
  return *element;
}

// The pointer is borrowed from the Arc held by this Func, so it must not be kept beyond the Func's
// life unless something else shares the record.
const ClosureRecord* Func::closure() const {
  const Arc<ClosureRecord>* record = std::get_if<Arc<ClosureRecord>>(&m_repr);
  return record ? &record->get() : nullptr;
}

const PluginFunc* Func::plugin_func() const {
  const Arc<PluginFunc>* record = std::get_if<Arc<PluginFunc>>(&m_repr);
  return record ? &record->get() : nullptr;
}

const Func::With* Func::with_parts() const {
  const Arc<With>* record = std::get_if<Arc<With>>(&m_repr);
  return record ? &record->get() : nullptr;
}

namespace {

// The function that pre-applied arguments wrap, however deeply.
const Func& innermost(const Func& func) {
  // Walks by pointer and copies no Func; the result refers into the chain owned by the argument
  // and lives only as long as that does.
  const Func* current = &func;
  while (const Func::With* with = current->with_parts()) current = &with->func;
  return *current;
}

}  // namespace

std::optional<std::string_view> Func::name() const {
  const Func& func = innermost(*this);
  switch (func.kind()) {
    case Kind::Native: return func.native_data()->name;
    case Kind::Element: return func.element()->name();
    case Kind::Closure: return func.closure()->closure.name();
    case Kind::PluginFunc: return func.plugin_func()->name.view();
    // innermost stops at the first function without a With layer, so this case only completes the
    // switch.
    case Kind::With: break;
  }
  return std::nullopt;
}

std::optional<std::string_view> Func::docs() const {
  const Func& func = innermost(*this);
  switch (func.kind()) {
    case Kind::Native: return func.native_data()->docs;
    case Kind::Element: return func.element()->docs();
    default: return std::nullopt;
  }
}

const Scope* Func::scope() const {
  const Func& func = innermost(*this);
  switch (func.kind()) {
    case Kind::Native: return &func.native_data()->scope.get();
    case Kind::Element: return &func.element()->scope();
    default: return nullptr;
  }
}

// Pre-applied arguments do not shorten the list: the parameters are those of the innermost
// function, including ones that with() has already filled.
FuncParams Func::params() const {
  const Func& func = innermost(*this);
  switch (func.kind()) {
    case Kind::Native: return FuncParams::slice(func.native_data()->params.get());
    case Kind::Element: return FuncParams::slice(func.element()->params());
    case Kind::Closure: return FuncParams::closure(func.closure()->closure);
    case Kind::PluginFunc: return FuncParams::plugin();
    case Kind::With: break;
  }
  return FuncParams::slice({});
}

// Linear search that returns the first match. Parameters without a name, such as destructured or
// plugin ones, can never match.
std::optional<ParamInfo> Func::param(std::string_view name) const {
  FuncParams params = this->params();
  while (std::optional<ParamInfo> item = params.next()) {
    std::optional<std::string_view> item_name = item->name();
    if (item_name && *item_name == name) return item;
  }
  return std::nullopt;
}

// Runs the function according to its outer form. Arguments are taken by value, because each branch
// consumes them and then has finish() check the remainder, or passes them on whole.
SourceResult<Value> Func::call_impl(Engine& engine, Context& context, Args args) const {
  // Closed when this returns, so it also covers argument checking and any nested call.
  TimingScope timing("func call", m_span.raw());

  switch (kind()) {
    case Kind::Native: {
      Value output = RUNEL_TRY(native_data()->function(engine, context, args));
      // finish() has to come after the call: the function removes the arguments it understands
      // from args, and only then is what remains known to be unexpected.
      RUNEL_TRY(std::move(args).finish());
      return output;
    }
    case Kind::Element: {
      Content content = RUNEL_TRY(element()->vtable().construct(engine, args));
      RUNEL_TRY(std::move(args).finish());
      return Value(std::move(content));
    }
    case Kind::Closure: {
      const Arc<ClosureRecord>& record = std::get<Arc<ClosureRecord>>(m_repr);
      return engine.routines.eval_closure(*this, record.get(), engine.routines, engine.world, engine.library,
                                          engine.introspector, engine.trace_target, engine.sink, engine.route,
                                          context, std::move(args));
    }
    case Kind::PluginFunc: {
      // Plugin inputs are taken as Bytes before the call, so a failed conversion returns before
      // the plugin runs.
      std::vector<Bytes> inputs = RUNEL_TRY(args.take_all<Bytes>());
      MessageResult<Bytes> output = plugin_func()->call(std::move(inputs));
      // The plugin reports a bare message; the span of the arguments gives the diagnostic its
      // position.
      if (output.is_err()) return Err(Diagnostics{CompilerDiagnostic::error_at(args.span(), output.release_error())});
      RUNEL_TRY(std::move(args).finish());
      return Value(output.release_value());
    }
    case Kind::With: {
      const With& with = *with_parts();
      SharedVec<Arg> items;
      items.reserve(with.args.items().size() + args.items().size());
      // Pre-applied items go in front, and nested layers unwrap from the outside in. For
      // f.with(1).with(2) called with 3, the outer layer builds 2, 3 and the recursive call then
      // builds 1, 2, 3. The stored items are copied because the same With may be called again.
      for (const Arg& arg : with.args.items()) items.push(arg);
      for (Arg& arg : args.items_mut().make_mut()) items.push(std::move(arg));
      args.items_mut() = std::move(items);
      // A call without a position of its own borrows that of the wrapped function, so errors about
      // its arguments can still point somewhere.
      if (args.span().is_detached()) args.set_span(with.func.span());
      return with.func.call_impl(engine, context, std::move(args));
    }
  }
  fatal("internal error: function of unknown variant");
}

std::string block_debug(const Func& func) { return debug_text(Value(func)); }

// Wraps a copy of this function rather than changing it, and keeps its span. Applying with()
// repeatedly therefore nests layers instead of merging argument lists.
Func Func::with(Args args) const { return Func(Arc<With>::make(With{*this, std::move(args)}), m_span); }

// Builds a selector for this element narrowed by field values. An empty dict gives an empty
// filter, and the first unknown field name ends the loop with an error.
MessageResult<Selector> Func::where_(const Dict& fields) const {
  // element() does not unwrap, so an element function with pre-applied arguments is refused here
  // as well.
  std::optional<Element> element = this->element();
  if (!element) return Err(SharedString("`where()` can only be called on element functions"));
  FieldFilters filter;
  for (const auto& [key, value] : fields) {
    // The label is no entry of any field table; it has its own id.
    std::optional<uint8_t> id =
        key.view() == "label" ? std::optional<uint8_t>(ContentVtable::kLabelField) : element->field_id(key.view());
    if (!id) {
      return Err(SharedString(std::string("element `") + std::string(element->name()) + "` does not have field `" +
                              key.str() + "`"));
    }
    filter.push(FieldFilter{*id, value});
  }
  return Selector::elem(*element, std::move(filter));
}

// Equality ignores the span, so the same function obtained at two places compares equal.
bool Func::eq(const Func& other) const {
  if (m_repr.index() != other.m_repr.index()) return false;
  switch (kind()) {
    case Kind::Native: return native_data() == other.native_data();
    case Kind::Element: return element() == other.element();
    case Kind::Closure: {
      const ClosureRecord* a = closure();
      const ClosureRecord* b = other.closure();
      // Identical records are settled by address, which avoids hashing; separate records count as
      // equal when their hashes agree.
      return a == b || closure_hash(*a) == closure_hash(*b);
    }
    case Kind::PluginFunc: {
      const PluginFunc* a = plugin_func();
      const PluginFunc* b = other.plugin_func();
      return a->plugin.eq(b->plugin) && a->name.view() == b->name.view();
    }
    case Kind::With: {
      const With* a = with_parts();
      const With* b = other.with_parts();
      // Recurses through the layers, so both chains need the same depth and equal arguments at
      // each level.
      return a == b || (a->func.eq(b->func) && a->args == b->args);
    }
  }
  return false;
}

// Unlike name(), this does not look through pre-applied arguments: a With layer prints the same
// generic form as an unnamed closure.
SharedString Func::repr() const {
  switch (kind()) {
    case Kind::Native: return SharedString(native_data()->name);
    case Kind::Element: return SharedString(element()->name());
    case Kind::Closure:
      if (std::optional<std::string_view> name = closure()->closure.name()) return SharedString(*name);
      break;
    case Kind::PluginFunc: return plugin_func()->name;
    case Kind::With: break;
  }
  return "(..) => ..";
}

// Casts

Value IntoValue<Func>::into_value(Func v) { return Value(std::move(v)); }

// Besides functions, symbols and types are accepted where they can supply a function; if they
// cannot, their own message is passed on instead of the generic type error.
HintedResult<Func> FromValue<Func>::from_value(Value v) {
  switch (v.kind()) {
    case ValueKind::Func: return std::move(v).take<Func>();
    case ValueKind::Symbol: {
      MessageResult<Func> func = v.as<Symbol>().func();
      if (func.is_err()) return Err(HintedString(func.release_error()));
      return func.release_value();
    }
    case ValueKind::Type: {
      MessageResult<Func> func = v.as<Type>().constructor();
      if (func.is_err()) return Err(HintedString(func.release_error()));
      return func.release_value();
    }
    default: return Err(Reflect<Func>::input().error(v));
  }
}

// The methods of the function type.

namespace func {

SourceResult<Value> with(Args& args) {
  // self has to be taken out first, or the function would end up among its own pre-applied
  // arguments.
  Func self = RUNEL_TRY(args.expect_positional<Func>("self"));
  // Everything left is pre-applied, so the call's own finish finds nothing.
  Args applied(args.span(), std::move(args.items_mut()));
  // Assigning a fresh list makes args definitely empty instead of relying on its moved-from state.
  args.items_mut() = SharedVec<Arg>();
  return Value(self.with(std::move(applied)));
}

SourceResult<Value> where_(Args& args) {
  Func self = RUNEL_TRY(args.expect_positional<Func>("self"));
  // The named arguments are copied into a dict before the list is rebuilt below without them.
  Dict fields = args.to_named();
  // Positional items stay, so that the call rejects them as unexpected.
  SharedVec<Arg> positional;
  for (const Arg& arg : args.items()) {
    if (!arg.name) positional.push(arg);
  }
  args.items_mut() = std::move(positional);
  MessageResult<Selector> selector = self.where_(fields);
  if (selector.is_err()) return Err(Diagnostics{CompilerDiagnostic::error_at(args.span(), selector.release_error())});
  return into_value(selector.release_value());
}

}  // namespace func

// The table has static storage, so the returned span stays valid for the whole run.
std::span<const NativeFuncData* const> func_methods() {
  static const NativeFuncData* const methods[] = {&kFuncWith, &kFuncWhere};
  return methods;
}

}  // namespace runel
