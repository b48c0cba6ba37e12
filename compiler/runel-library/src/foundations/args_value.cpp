// The arguments value of the language: reading single items, filtering and mapping, and the bodies
// of the type's constructor and methods.
#include "runel/library/foundations/args.h"

#include <string>

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/repr.h"
#include "runel/library/gen/foundations/args.gen.h"

namespace runel {

CastInfo Reflect<ArgumentKey>::input() { return CastInfo::type(types::int_) + CastInfo::type(types::str); }

// A value is moved only in a branch that returns, so the error at the end still sees it intact. An
// integer becomes a position and a value that casts to Str becomes a name; ArgumentKey holds one
// of the two, which `Args::at` relies on.
HintedResult<ArgumentKey> FromValue<ArgumentKey>::from_value(Value v) {
  if (v.kind() == ValueKind::Int) {
    int64_t index = RUNEL_TRY(runel::from_value<int64_t>(std::move(v)));
    return ArgumentKey(index);
  }
  if (Reflect<Str>::castable(v)) {
    Str name = RUNEL_TRY(runel::from_value<Str>(std::move(v)));
    return ArgumentKey(std::move(name));
  }
  return Err(Reflect<ArgumentKey>::input().error(v));
}

namespace {

// The result points into the list itself, so it holds only while the list is left unchanged; null
// means that no item has the name. Positional items are skipped.
const Value* find_named(const SharedVec<Arg>& items, std::string_view name) {
  // The last of several items with the name counts, as in `to_named`.
  for (size_t i = items.size(); i-- > 0;) {
    if (items[i].name && items[i].name->view() == name) return &items[i].value.v;
  }
  return nullptr;
}

// Counts positional items only, negative indices from the end. For the items `1, a: 2, 3` the
// count is 2, so index -1 gives magnitude 1 and wanted 1, and the walk passes over `a` to return
// 3. Index 2 or -3 yields null.
const Value* find_positional_at(const SharedVec<Arg>& items, int64_t index) {
  size_t count = 0;
  for (const Arg& arg : items) count += arg.name ? 0 : 1;
  // Counted in unsigned arithmetic, so that the smallest integer cannot overflow on negation.
  uint64_t magnitude = index < 0 ? uint64_t{0} - static_cast<uint64_t>(index) : static_cast<uint64_t>(index);
  if (index < 0 && magnitude > count) return nullptr;
  uint64_t wanted = index < 0 ? count - magnitude : magnitude;
  if (wanted >= count) return nullptr;
  for (const Arg& arg : items) {
    if (arg.name) continue;
    if (wanted-- == 0) return &arg.value.v;
  }
  return nullptr;
}

SharedString no_named_argument(std::string_view name) {
  return SharedString("no named argument " + repr::repr_str(name).str());
}

}  // namespace

// The alternative held by the key picks the lookup. The found value is copied out, so the
// arguments stay complete, and the default counts only when nothing was found.
MessageResult<Value> Args::at(const ArgumentKey& key, std::optional<Value> default_) const {
  const Str* name = std::get_if<Str>(&key);
  const Value* found = name ? find_named(m_items, name->view()) : find_positional_at(m_items, std::get<int64_t>(key));
  if (found) return *found;
  if (default_) return std::move(*default_);
  return Err(missing_argument_no_default(key));
}

MessageResult<Value> Args::field(std::string_view name) const {
  if (const Value* found = find_named(m_items, name)) return *found;
  return Err(no_named_argument(name));
}

// The test sees only the bare value, but what is kept is the whole argument, so names, spans and
// order survive.
SourceResult<Args> Args::filter(Engine& engine, Context& context, const Func& test) const {
  SharedVec<Arg> kept;
  for (const Arg& arg : m_items) {
    Value result = RUNEL_TRY(array::call_func(test, engine, context, arg.value.v));
    HintedResult<bool> keep = runel::from_value<bool>(std::move(result));
    // The failed cast has no source position yet, so it gets that of the test function. Returning
    // here also drops what was kept so far.
    if (keep.is_err()) return Err(keep.error().into_diagnostics(test.span()));
    if (*keep) kept.push(arg);
  }
  return Args(Span::detached(), std::move(kept));
}

// Each argument keeps its name and its own span, and the number and order stay the same. The new
// value gets a detached span because it was computed and stands nowhere in the source.
SourceResult<Args> Args::map(Engine& engine, Context& context, const Func& mapper) const {
  SharedVec<Arg> mapped;
  mapped.reserve(m_items.size());
  for (const Arg& arg : m_items) {
    Value result = RUNEL_TRY(array::call_func(mapper, engine, context, arg.value.v));
    mapped.push(Arg{arg.name, Spanned<Value>(std::move(result), Span::detached()), arg.span});
  }
  return Args(Span::detached(), std::move(mapped));
}

namespace args {

Args construct(Args& args) {
  // Nothing stays behind, so the call's own finish has nothing to reject.
  Args built(args.span(), std::move(args.items_mut()));
  // A fresh list makes `args` empty whatever state the move left behind.
  args.items_mut() = SharedVec<Arg>();
  return built;
}

size_t len(Args self_) { return self_.len(); }

MessageResult<Value> at(Args self_, ArgumentKey key, std::optional<Value> default_) {
  return self_.at(key, std::move(default_));
}

Array to_pos(Args self_) { return self_.to_pos(); }

Dict to_named(Args self_) { return self_.to_named(); }

SourceResult<Args> filter(Engine& engine, Context& context, Args self_, Func test) {
  return self_.filter(engine, context, test);
}

SourceResult<Args> map(Engine& engine, Context& context, Args self_, Func mapper) {
  return self_.map(engine, context, mapper);
}

}  // namespace args

}  // namespace runel
